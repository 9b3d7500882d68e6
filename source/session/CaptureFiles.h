#pragma once

#include "engine/records/SessionState.h"
#include "engine/support/Checks.h"
#include "folders/FileDescriptor.h"
#include "session/SessionEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace quorelle
{

inline const char* const captureRefusedMessage =
    "Capture needs a valid host/manual BPM and continuous finite input. Previous source kept; confirm BPM or record "
    "a shorter take.";

inline constexpr int captureTicksPerQuarter = 960;

// A finished take as the processor hands it over: the mono samples (the take's
// length, for MIDI takes too), the routed MIDI with time stamps in seconds from
// the start of the take, the host sample rate, the capture tempo (0 for an
// audio take without one), the host tempo when recording started (0 when the
// host gave none) and whether it is a MIDI take.
struct CaptureRecording
{
    std::vector<float> audio;
    std::vector<juce::MidiMessage> midi;
    double sampleRate = 0.0;
    double bpm = 0.0;
    double hostBpm = 0.0;
    bool midiRouting = false;
};

// Refuses a take that cannot be stored: no samples ("No audio was captured.")
// or no messages ("No routed MIDI was captured."), then, with the capture
// message, a sample rate that is not a positive number, a capture tempo outside
// 20..300 BPM (an audio take may also have none, 0), a sample that is not a
// finite number in an audio take, or a time stamp that is not one.
void checkCaptureRecording (const CaptureRecording& take);

// The per-user capture folder, created (with 0700 folders) when missing, as
// its path and the descriptor of the folder checked. Every folder below the
// application data folder must be a real directory (not a symlink) of this
// user's, the capture folder itself with mode 0700. Throws "Cannot create
// local capture folder." otherwise.
struct CaptureFolder
{
    juce::File path;
    FileDescriptor descriptor;
};
CaptureFolder prepareCaptureFolder();

// "Quorelle_capture_" + a new random UUID (32 lower-case hex digits) + ".mid"
// for a MIDI take or ".wav" for an audio take.
juce::String newCaptureFileName (bool midiRouting);

// The MIDI take as a one-track file at 960 ticks per quarter: the capture tempo
// at tick 0, every message at the tick its time reaches through the tempo in
// force, and at the end of the take a note-off for every channel and note. The
// end lies at least one tick after the last message, so a note that starts on
// the last tick still has a length.
juce::MidiFile buildCaptureMidiFile (const CaptureRecording& take);

// Writes the take as `name` in the folder of the descriptor, through a
// temporary file beside it, readable by this user alone (mode 0600): a mono
// 24-bit WAV for an audio take, else the type 1 MIDI file above. Returns the
// content hash of the bytes written (as the import computes it). Throws
// "Cannot save WAV capture.", "WAV capture write failed.", "Cannot save MIDI
// capture." or "Cannot commit local capture."; on failure before the rename
// an earlier file of that name is untouched.
juce::String writeCaptureFile (const CaptureRecording& take, int folder, const juce::String& name);

// A take stored in the capture folder: the path sessions refer to it by, and
// the content hash of what was written there.
struct StoredCapture
{
    juce::File file;
    juce::String hash;
};

// Checks the take and stores it as a new file in the capture folder. The file
// is written through the descriptor of the folder checked, so it lands there
// even when a folder on the way is swapped in between; `afterFolderChecked`,
// when set, runs between the check and the write (a seam for tests).
StoredCapture storeCapture (const CaptureRecording& take, const std::function<void()>& afterFolderChecked = {});

// The session a stored take becomes: a fresh state whose only source is the
// imported file (with the host tempo the take was recorded at), analysed with
// the capture tempo as the correction when the host gave none, and with the
// committed centre correction kept only when the committed session had no
// sources. Imports and analyses through `engine`, the import's chunks through
// `parallel`. The import reads the take by its path; bytes other than those
// stored (a folder on the path swapped since) fail with "Cannot commit local
// capture.".
SessionState capturedSession (const SessionState& committed, const StoredCapture& stored, double bpm, double hostBpm,
                              const CancelTest& isCancelled, const SessionEngine& engine,
                              const ParallelFor& parallel = {});

} // namespace quorelle
