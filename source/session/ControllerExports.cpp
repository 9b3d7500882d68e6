/*
 * The export commands and the capture import run as posted tasks that check isNewest before
 * publishing, so a superseded task says nothing. Publishing clears busy, sets the status and bumps
 * the revision under the mutex. The MIDI export reports its outcome through a callback on the
 * message thread, the parts export writes one file per role, the report export writes the
 * reproducibility text, and a finished take is stored and turned into a new session.
 */
#include "session/SessionController.h"

#include "session/CaptureFiles.h"
#include "session/ReproducibilityReport.h"

#include <juce_events/juce_events.h>

namespace quorelle
{
namespace
{
const char* const exportFailedStatus = "Export failed.";
const char* const partsExportedStatus = "Separate MIDI roles exported.";
const char* const reportExportedStatus =
    "Reproducibility metadata exported. Contains local source paths; no raw audio.";
const char* const captureImportedStatus = "Capture imported from routed input. Check analysis, then Generate.";
const char* const noExportFolderMessage = "Choose a writable export folder.";
const char* const noPartsMessage = "Generate before exporting parts.";
} // namespace

void SessionController::exportMidi (const juce::File& file, int role,
                                    std::function<void (const juce::File&, const juce::String&)> done)
{
    post ([this, file, role, done] (std::uint64_t taskGeneration)
          {
              // Stays empty on success; the callback and the status both read it.
              juce::String error;
              try
              {
                  writeMidiFile (*committedWhole, file, role);
              }
              catch (const std::exception& failure)
              {
                  // Only std::exception is caught here; other failures leave the task unreported.
                  error = juce::String::fromUTF8 (failure.what());
              }
              {
                  const std::lock_guard lock (mutex);
                  // A superseded task returns here, so `done` is never called for it.
                  if (! isNewest (taskGeneration))
                      return;
                  busy = false;
                  detail = error;
                  status = error.isEmpty() ? "MIDI exported: " + file.getFileName() : juce::String (exportFailedStatus);
                  // The bumped revision marks that busy, detail and status changed together.
                  ++revision;
              }
              // After the status is published, so the editor never sees the
              // completion before the status it reports.
              if (done)
                  juce::MessageManager::callAsync ([done, file, error] { done (file, error); });
          });
}

void SessionController::exportParts (const juce::File& folder)
{
    post ([this, folder] (std::uint64_t taskGeneration)
          {
              require (folder.isDirectory(), noExportFolderMessage);
              const auto& committed = *committedWhole;
              require (committed.hasResult, noPartsMessage);
              // Clamped so a voice count outside 0..roleCount never indexes past the role slots.
              const int voices = juce::jlimit (0, roleCount, committed.composition.voiceCount);
              for (int role = 0; role < voices; ++role)
              {
                  // Checked before each file, so a superseded export stops between files; files
                  // already written remain.
                  if (! isNewest (taskGeneration))
                      return;
                  // Never over an existing file: "Quorelle_1.mid", then "Quorelle_1(2).mid" and so on.
                  const auto file = folder.getNonexistentChildFile ("Quorelle_" + juce::String (role + 1), ".mid", true);
                  // A write failure ends the task before the status is published.
                  writeMidiFile (committed, file, role);
              }
              const std::lock_guard lock (mutex);
              if (! isNewest (taskGeneration))
                  return;
              busy = false;
              status = partsExportedStatus;
              ++revision;
          });
}

void SessionController::exportReport (const juce::File& file)
{
    post ([this, file] (std::uint64_t taskGeneration)
          {
              // Built before the newest check, so a superseded task still builds the text but
              // never writes the file.
              const auto text = reproducibilityReportText (*committedWhole);
              if (! isNewest (taskGeneration))
                  return;
              writeReportFile (text, file);
              const std::lock_guard lock (mutex);
              if (! isNewest (taskGeneration))
                  return;
              busy = false;
              status = reportExportedStatus;
              ++revision;
          });
}

// Runs on the caller's thread only to pack the take; storing, importing and analysing happen in
// the posted task.
void SessionController::recorded (std::vector<float> audio, std::vector<juce::MidiMessage> midi, double sampleRate,
                                  double bpm, double hostBpm, bool midiRouting)
{
    CaptureRecording take;
    take.audio = std::move (audio);
    take.midi = std::move (midi);
    take.sampleRate = sampleRate;
    take.bpm = bpm;
    take.hostBpm = hostBpm;
    take.midiRouting = midiRouting;

    // The take is shared, not copied, by the task's function object.
    post ([this, shared = std::make_shared<const CaptureRecording> (std::move (take))] (std::uint64_t taskGeneration)
          {
              // Checks the take and writes it to the capture folder; a refused take fails the task
              // before any session is built.
              const auto stored = storeCapture (*shared);
              // The new session comes from the committed one plus the stored file, analysed on the
              // analysis pool and cancelled through this task's generation.
              auto next = capturedSession (*committedWhole, stored, shared->bpm, shared->hostBpm,
                                           cancelTestFor (taskGeneration), engine, analysisPool.parallelFor());
              // The stored file is written before this check, and this task does not remove it
              // when superseded.
              if (isNewest (taskGeneration))
                  commit (std::move (next), captureImportedStatus, true);
          });
}

} // namespace quorelle
