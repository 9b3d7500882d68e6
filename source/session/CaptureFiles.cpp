/*
 * Checks a captured take, writes it as a WAV or MIDI file into a private per-user capture folder,
 * and imports it back as the single source of a new session. storeCapture fixes the order: check
 * the take, prepare and check the folder, run the optional hook, pick a fresh name, write through
 * the folder descriptor and hash the written bytes. capturedSession then imports the file by its
 * path and requires the import's hash to equal that one before analysing. Failures surface through
 * require or as std::runtime_error.
 */
#include "session/CaptureFiles.h"

#include "engine/support/SourceFile.h"
#include "folders/FolderFiles.h"
#include "folders/PrivateFolder.h"
#include "folders/UserDataFolder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace quorelle
{
namespace
{
constexpr double minCaptureBpm = 20.0;
constexpr double maxCaptureBpm = 300.0;
constexpr double microsecondsPerMinute = 60000000.0;
constexpr int captureBitsPerSample = 24;
constexpr int midiChannels = 16;
constexpr int midiNotes = 128;

bool isCaptureTempo (double bpm)
{
    return std::isfinite (bpm) && bpm >= minCaptureBpm && bpm <= maxCaptureBpm;
}

double ticksFor (double seconds, double bpm)
{
    // For example 0.5 seconds at 120 bpm is one quarter note, so captureTicksPerQuarter ticks.
    return seconds * bpm * captureTicksPerQuarter / 60.0;
}

juce::MemoryBlock wavBytes (const CaptureRecording& take)
{
    juce::MemoryBlock bytes;
    juce::WavAudioFormat format;
    auto stream = std::make_unique<juce::MemoryOutputStream> (bytes, false);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), take.sampleRate, 1, captureBitsPerSample, {}, 0));
    require (writer != nullptr, "Cannot save WAV capture.");
    // Released only after a writer exists; if creation failed, the unique_ptr still deletes the
    // stream.
    stream.release(); // the writer owns it now

    const float* channels[] = { take.audio.data() };
    require (writer->writeFromFloatArrays (channels, 1, static_cast<int> (take.audio.size())),
             "WAV capture write failed.");
    // The header sizes are written when the writer goes, so this must come before the bytes are
    // returned.
    writer.reset(); // completes the header
    return bytes;
}

juce::MemoryBlock midiBytes (const CaptureRecording& take)
{
    const auto file = buildCaptureMidiFile (take);
    juce::MemoryBlock bytes;
    {
        // The stream sets the block to its final size when it goes.
        juce::MemoryOutputStream stream (bytes, false);
        require (file.writeTo (stream, 1), "Cannot save MIDI capture.");
    }
    return bytes;
}
} // namespace

void checkCaptureRecording (const CaptureRecording& take)
{
    if (take.midiRouting)
        require (! take.midi.empty(), "No routed MIDI was captured.");
    else
        require (! take.audio.empty(), "No audio was captured.");

    require (std::isfinite (take.sampleRate) && take.sampleRate > 0.0, captureRefusedMessage);
    // An audio take may carry bpm 0, meaning no tempo; a MIDI take needs a tempo within 20 to 300.
    require (isCaptureTempo (take.bpm) || (! take.midiRouting && take.bpm == 0.0), captureRefusedMessage);
    if (take.midiRouting)
        require (std::all_of (take.midi.begin(), take.midi.end(),
                              [] (const juce::MidiMessage& m) { return std::isfinite (m.getTimeStamp()); }),
                 captureRefusedMessage);
    else
        require (std::all_of (take.audio.begin(), take.audio.end(), [] (float s) { return std::isfinite (s); }),
                 captureRefusedMessage);
}

CaptureFolder prepareCaptureFolder()
{
    // The take is written here and then read back by its path: a folder that
    // anyone else could swap or read is no place for it.
    const auto place = userDataLocation ("Quorelle", "Captures");
    auto descriptor = preparePrivateFolder (place);
    require (place.base != juce::File() && descriptor, "Cannot create local capture folder.");
    return { place.folder(), std::move (descriptor) };
}

juce::String newCaptureFileName (bool midiRouting)
{
    return "Quorelle_capture_" + juce::Uuid().toString() + (midiRouting ? ".mid" : ".wav");
}

juce::MidiFile buildCaptureMidiFile (const CaptureRecording& take)
{
    juce::MidiMessageSequence track;
    // For example 120 bpm gives 500,000 microseconds per quarter.
    auto tempo = juce::MidiMessage::tempoMetaEvent (static_cast<int> (microsecondsPerMinute / take.bpm));
    tempo.setTimeStamp (0.0);
    track.addEvent (tempo);

    double bpm = take.bpm;
    double previousSeconds = 0.0;
    double tick = 0.0;
    double lastTick = 0.0;
    // Timestamps are seconds from the start of the take; each gap is converted at the tempo in
    // force, so a tempo event changes only the gaps after it.
    for (auto message : take.midi)
    {
        const auto seconds = message.getTimeStamp();
        tick += ticksFor (seconds - previousSeconds, bpm);
        message.setTimeStamp (tick);
        lastTick = std::max (lastTick, tick);
        // A zero tempo would divide by zero, so such an event leaves bpm as it was.
        if (message.isTempoMetaEvent() && message.getTempoSecondsPerQuarterNote() > 0.0)
            bpm = 60.0 / message.getTempoSecondsPerQuarterNote();
        previousSeconds = seconds;
        track.addEvent (message);
    }

    // Zero for a take without audio, in which case the end comes from the last message.
    const auto takeSeconds = static_cast<double> (take.audio.size()) / take.sampleRate;
    // The file writer rounds ticks; one whole tick past the last message's
    // rounded tick keeps a note that starts there from closing on its start.
    const auto endTick = std::max (tick + ticksFor (takeSeconds - previousSeconds, bpm), std::ceil (lastTick) + 1.0);
    // A note-off for every channel and note at the end leaves no note hanging; updateMatchedPairs
    // then links each note-on to its off.
    for (int channel = 1; channel <= midiChannels; ++channel)
        for (int note = 0; note < midiNotes; ++note)
        {
            auto off = juce::MidiMessage::noteOff (channel, note, static_cast<juce::uint8> (0));
            off.setTimeStamp (endTick);
            track.addEvent (off);
        }
    track.updateMatchedPairs();

    juce::MidiFile file;
    file.setTicksPerQuarterNote (captureTicksPerQuarter);
    file.addTrack (track);
    return file;
}

juce::String writeCaptureFile (const CaptureRecording& take, int folder, const juce::String& name)
{
    // The bytes are built before any file is opened, so a failure to serialise writes nothing.
    const auto bytes = take.midiRouting ? midiBytes (take) : wavBytes (take);
    const char* const cannotSave = take.midiRouting ? "Cannot save MIDI capture." : "Cannot save WAV capture.";
    const char* const writeFailed = take.midiRouting ? "Cannot save MIDI capture." : "WAV capture write failed.";
    // A take is the user's own recording: nobody else may read it.
    switch (replaceFileIn (folder, name, bytes.getData(), bytes.getSize(), ReplacementAccess::ownerOnly))
    {
    case ReplacementOutcome::replaced:
        // The hash is of exactly the bytes written, for the check after import.
        return contentHash (bytes);
    case ReplacementOutcome::cannotOpen:
        throw std::runtime_error (cannotSave);
    case ReplacementOutcome::writeFailed:
    case ReplacementOutcome::flushFailed:
        throw std::runtime_error (writeFailed);
    case ReplacementOutcome::renameFailed:
    // A rename or folder sync failure falls through to the commit error below.
    case ReplacementOutcome::folderSyncFailed:
        break;
    }
    throw std::runtime_error ("Cannot commit local capture.");
}

StoredCapture storeCapture (const CaptureRecording& take, const std::function<void()>& afterFolderChecked)
{
    checkCaptureRecording (take);
    const auto folder = prepareCaptureFolder();
    // Runs between the folder check and the first use of the folder.
    if (afterFolderChecked)
        afterFolderChecked();
    const auto name = newCaptureFileName (take.midiRouting);
    const auto hash = writeCaptureFile (take, folder.descriptor.get(), name);
    // The path is joined from the folder path; the hash goes with it for the import check.
    return { folder.path.getChildFile (name), hash };
}

SessionState capturedSession (const SessionState& committed, const StoredCapture& stored, double bpm, double hostBpm,
                              const CancelTest& isCancelled, const SessionEngine& engine, const ParallelFor& parallel)
{
    SessionState next;
    // A host tempo of at least 20 means no override (0); otherwise the capture tempo, e.g. hostBpm
    // 0 and bpm 120 give 120.
    next.tempoOverride = hostBpm >= minCaptureBpm ? 0.0 : bpm;
    // The committed tonic override is kept only when the committed session had no sources;
    // otherwise -1.
    next.tonicOverride = committed.sources.empty() ? committed.tonicOverride : -1;

    auto source = engine.importSource (stored.file, bpm, isCancelled, parallel);
    // The import opens the take by its path again and hashes the very bytes it
    // reads: a folder on that path swapped since the write shows here as other
    // bytes and is refused; the take stays where it was written.
    require (source.hash == stored.hash, "Cannot commit local capture.");
    source.hostTempo = hostBpm;
    // The new state holds only the captured source; committed sources are not carried over.
    next.sources.push_back (std::move (source));
    next.analysis = engine.analyse (next.sources, next.tempoOverride, next.tonicOverride);
    return next;
}

} // namespace quorelle
