/*
 * Drives the controller's source commands (import, append, remove, move, corrections and relink)
 * and checks the status text, the state snapshot and how many files `standIn` decoded. Most cases
 * run a command through `settle` and read the returned status and state, or through
 * `expectRefused` with the exact refusal text. `totalImports` sums `standIn`'s import counts per
 * file name, so a refusal can be shown to come before any file is read. The last case switches to
 * the real engine to time a stop posted right after an import of a FIFO or a device.
 */
#include "ControllerFixture.h"

#include "session/SessionEnvelope.h"

#include <cmath>
#include <limits>
#include <sys/stat.h>

namespace quorelle::test
{
namespace
{
// Adds to the controller fixture only a way to count every decode `standIn` has recorded.
class SourceCommandsTest : public ControllerTest
{
protected:
    // Sums the count of every file name in `standIn.imports`, so a zero or unchanged total proves
    // no file was decoded.
    int totalImports()
    {
        // The map is read under `standIn`'s own mutex, the same lock its `importsOf` side is used
        // with, so the sum never sees a half-updated map.
        const std::lock_guard lock (standIn.mutex);
        int total = 0;
        for (const auto& [name, count] : standIn.imports)
            total += count;
        return total;
    }
};

// A plain import after a generate replaces the whole source set and clears the result, the
// candidates and the selection.
TEST_F (SourceCommandsTest, ImportReplacesTheSourcesAndDropsTheResult)
{
    importCount (2);
    generateOnce();
    // `importCount (3)` names its files s0.mid to s2.mid, so the third source is s2.mid; the
    // selection falls back to -1 because no candidate is left.
    const auto taken = importCount (3);
    EXPECT_EQ (taken.status, "Source analyzed. Check centre and BPM, then Generate.");
    ASSERT_EQ (taken.state->sources.size(), 3u);
    EXPECT_EQ (taken.state->sources[2].name, "s2.mid");
    EXPECT_FALSE (taken.state->hasResult);
    EXPECT_TRUE (taken.state->candidates.empty());
    EXPECT_EQ (taken.state->selectedCandidate, -1);
    EXPECT_EQ (controller().progress.load(), 1.0f);
}

// The limit counts the sources already loaded plus the new ones: 17 fresh files are refused, and
// so are 14 loaded plus 3 appended, which also makes 17.
TEST_F (SourceCommandsTest, MoreThanSixteenSourcesAreRefusedBeforeAnyFileIsRead)
{
    expectRefused ([&] (SessionController& c) { c.importFiles (sourceFiles (17), 0.0, false); },
                   "Source limit is 16 files.");
    // Nothing was decoded, so the limit is checked before the first file is opened.
    EXPECT_EQ (totalImports(), 0);

    importCount (14);
    const auto imported = totalImports();
    expectRefused ([&] (SessionController& c) { c.importFiles (sourceFiles (3, "more"), 0.0, true); },
                   "Source limit is 16 files.");
    EXPECT_EQ (totalImports(), imported);

    // An empty file list gets its own message rather than the limit's.
    expectRefused ([&] (SessionController& c) { c.importFiles ({}, 0.0, false); }, "Choose one or more source files.");
}

// 15 loaded plus 1 appended is exactly 16, the largest set the limit allows.
TEST_F (SourceCommandsTest, AppendingKeepsTheSourcesAndTheProgressEndsAtOne)
{
    importCount (15);
    std::vector<float> seen;
    // The hook runs while `standIn` decodes more0.mid, so it samples the progress in the middle of
    // the command.
    standIn.importHooks["more0.mid"] = [&] (const CancelTest&) { seen.push_back (controller().progress.load()); };
    const auto taken = settle ([&] (SessionController& c) { c.importFiles (sourceFiles (1, "more"), 0.0, true); });
    ASSERT_EQ (taken.state->sources.size(), 16u);
    EXPECT_EQ (taken.state->sources[15].name, "more0.mid");
    EXPECT_EQ (seen, std::vector<float> { 1.0f }); // the previous command's value until this one writes
    EXPECT_EQ (controller().progress.load(), 1.0f);
}

// Walks the three cases of the import rules for the key and tempo overrides: before any source,
// after a fresh import and on an append.
TEST_F (SourceCommandsTest, OverridesCarryAsTheImportRulesSay)
{
    // Before any source: both overrides carry into a fresh import.
    settle ([] (SessionController& c) { c.corrections (5, 98.0, 7, {}); });
    // With no sources yet, the corrections' tonic 5 and tempo 98 carry into the import, but the
    // seed 7 does not, since the state is new.
    auto taken = importCount (1);
    EXPECT_EQ (taken.state->tonicOverride, 5);
    EXPECT_EQ (taken.state->tempoOverride, 98.0);
    EXPECT_EQ (taken.state->seed, 1u); // a fresh state

    // With sources loaded, a fresh import resets the key and keeps the tempo.
    taken = importCount (2);
    EXPECT_EQ (taken.state->tonicOverride, -1);
    EXPECT_EQ (taken.state->tempoOverride, 98.0);

    // An append keeps the key override that a fresh import would reset.
    settle ([] (SessionController& c) { c.corrections (3, 0.0, 1, {}); });
    taken = settle ([&] (SessionController& c) { c.importFiles (sourceFiles (1, "more"), 0.0, true); });
    EXPECT_EQ (taken.state->tonicOverride, 3);
}

// The host tempo is taken as given when in range; 300.5 is stored as 0, not clamped to 300.
TEST_F (SourceCommandsTest, HostTempoIsKeptOnlyWithinItsRange)
{
    auto taken = settle ([&] (SessionController& c) { c.importFiles (sourceFiles (1), 128.0, false); });
    EXPECT_EQ (taken.state->sources[0].hostTempo, 128.0);
    taken = settle ([&] (SessionController& c) { c.importFiles (sourceFiles (1), 300.5, false); });
    EXPECT_EQ (taken.state->sources[0].hostTempo, 0.0);
}

// With three sources, only indices 0 to 2 are valid: 3 and -1 are refused for removal, and a move
// to 3 is refused.
TEST_F (SourceCommandsTest, RemoveAndMoveRefuseStaleIndicesAndDropTheResult)
{
    importCount (3);
    generateOnce();
    expectRefused ([] (SessionController& c) { c.removeSource (3); }, "Source index is no longer valid.");
    expectRefused ([] (SessionController& c) { c.removeSource (-1); }, "Source index is no longer valid.");
    expectRefused ([] (SessionController& c) { c.moveSource (0, 3); }, "Invalid source order.");

    // A move onto the same index still counts as a change and drops the result.
    auto taken = settle ([] (SessionController& c) { c.moveSource (0, 0); });
    EXPECT_EQ (taken.status, "Source order changed. Check conductor and regenerate.");
    EXPECT_FALSE (taken.state->hasResult);

    // Moving index 2 to 1 swaps s1.mid and s2.mid.
    taken = settle ([] (SessionController& c) { c.moveSource (2, 1); });
    EXPECT_EQ (taken.state->sources[1].name, "s2.mid");
    EXPECT_EQ (taken.state->sources[2].name, "s1.mid");

    taken = settle ([] (SessionController& c) { c.removeSource (0); });
    EXPECT_EQ (taken.status, "Source removed. Generate for the updated source set.");
    EXPECT_EQ (taken.state->sources.size(), 2u);
    settle ([] (SessionController& c) { c.removeSource (0); });
    // The third removal empties the set; an empty set reports its sources as available and resets
    // the analysis to a default `TrackDna`.
    taken = settle ([] (SessionController& c) { c.removeSource (0); });
    EXPECT_TRUE (taken.state->sources.empty());
    EXPECT_TRUE (taken.state->sourcesAvailable);
    EXPECT_EQ (taken.state->analysis.hash, TrackDna {}.hash);
    EXPECT_EQ (taken.state->analysis.bpm, TrackDna {}.bpm);
}

// Each field is checked at both sides of its range: BPM 19.9, 300.1 and NaN, tonic 12 and -2, a
// 19-digit seed, and offsets 983040 and -1 are all refused.
TEST_F (SourceCommandsTest, CorrectionsRefuseValuesOutsideTheirRanges)
{
    importCount (2);
    const char* const rangeMessage = "Key must be Auto or a pitch class; BPM must be Auto (0) or 20-300.";
    const struct
    {
        int tonic;
        double bpm;
        std::uint64_t seed;
        std::vector<std::int64_t> offsets;
        const char* message;
    } refused[] = {
        { -1, 19.9, 1, {}, rangeMessage },
        { -1, 300.1, 1, {}, rangeMessage },
        { -1, std::numeric_limits<double>::quiet_NaN(), 1, {}, rangeMessage },
        { 12, 0.0, 1, {}, rangeMessage },
        { -2, 120.0, 1, {}, rangeMessage },
        { -1, 0.0, 1000000000000000000ull, {}, "Seed must be a whole number of at most 18 digits." },
        { -1, 0.0, 1, { 0, 983040 }, "Source offset is outside the region limit." },
        { -1, 0.0, 1, { -1 }, "Source offset is outside the region limit." },
    };
    // Every refusal goes through the same call with only one field out of range, so each message
    // is shown to belong to that field.
    for (const auto& c : refused)
        expectRefused ([&] (SessionController& s) { s.corrections (c.tonic, c.bpm, c.seed, c.offsets); }, c.message);

    // The largest accepted values: tonic 11, BPM 300, an 18-digit seed and offset 983039.
    const auto taken = settle (
        [] (SessionController& c) {
            c.corrections (11, 300.0, 999999999999999999ull, { 983039, 5, 77 });
        });
    EXPECT_EQ (taken.status, "Corrections applied. Generate for the updated source.");
    EXPECT_EQ (taken.state->sources[0].offset, 983039);
    EXPECT_EQ (taken.state->sources[1].offset, 5); // the third offset has no source
    EXPECT_EQ (taken.state->tonicOverride, 11);
    EXPECT_EQ (taken.state->tempoOverride, 300.0);
    EXPECT_EQ (taken.state->seed, 999999999999999999ull);

    const auto kept = settle ([] (SessionController& c) { c.corrections (-1, 0.0, 2, { 10 }); });
    EXPECT_EQ (kept.state->sources[1].offset, 5); // sources beyond the offsets keep theirs
}

// Relink accepts only a file with the original content: other content is refused before it is
// decoded, and a copy of the original keeps the result.
TEST_F (SourceCommandsTest, RelinkRefusesOtherContentBeforeDecodingAndKeepsTheResult)
{
    const auto original = sourceFile ("take.mid");
    settle ([&] (SessionController& c) { c.importFiles ({ original.getFullPathName() }, 0.0, false); });
    generateOnce();
    // The decode count of other.mid is taken before the attempt, so an unchanged count proves it
    // was never decoded.
    const auto imported = standIn.importsOf ("other.mid");

    const auto other = sourceFile ("other.mid");
    expectRefused ([&] (SessionController& c) { c.relinkSource (0, other); },
                   "Relink requires the original content hash. Use Replace to analyze different music.");
    EXPECT_EQ (standIn.importsOf ("other.mid"), imported); // never decoded
    // Index 1 does not exist with one source.
    expectRefused ([&] (SessionController& c) { c.relinkSource (1, original); }, "Invalid relink source.");

    // A byte copy of the original has the same content, so it passes the hash check under a new
    // path.
    const auto moved = folder.path().getChildFile ("moved.mid");
    ASSERT_TRUE (original.copyFileTo (moved));
    const auto before = controller().snapshot();
    const auto taken = settle ([&] (SessionController& c) { c.relinkSource (0, moved); });
    EXPECT_EQ (taken.status, "Original source relinked. Existing MIDI preserved.");
    EXPECT_EQ (taken.state->sources[0].path, moved.getFullPathName());
    EXPECT_TRUE (taken.state->hasResult);
    // The composition id and the single candidate survive, so the relink did not regenerate.
    EXPECT_EQ (taken.state->composition.id, before.state->composition.id);
    EXPECT_EQ (taken.state->candidates.size(), 1u);
    EXPECT_TRUE (taken.state->sourcesAvailable);
}

// A FIFO, /dev/zero and a folder are all refused with one message, and none reaches `standIn`'s
// decoder.
TEST_F (SourceCommandsTest, SourcesThatAreNotRegularFilesAreRefusedUnopened)
{
    const auto fifo = folder.path().getChildFile ("pipe.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    for (const auto& path : { fifo.getFullPathName(), juce::String ("/dev/zero"), folder.path().getFullPathName() })
        expectRefused ([&] (SessionController& c) { c.importFiles ({ path }, 0.0, false); }, "Cannot open source.");
    EXPECT_EQ (totalImports(), 0);
}

// With the real engine: a FIFO (which a plain open would wait on forever) and
// /dev/zero (which never ends) are refused at once, and stop posted right after
// such an import returns promptly.
TEST_F (SourceCommandsTest, StopDuringAnImportOfAFifoOrADeviceReturnsPromptly)
{
    useRealEngine();
    const auto fifo = folder.path().getChildFile ("pipe.mid");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    for (const auto& path : { fifo.getFullPathName(), juce::String ("/dev/zero") })
    {
        made.reset();
        const auto refused = settle ([&] (SessionController& c) { c.importFiles ({ path }, 0.0, false); });
        EXPECT_EQ (refused.detail, "Cannot open source.") << path;

        // The import is posted and stop called at once, so the timing covers a stop that meets the
        // import still running.
        controller().importFiles ({ path }, 0.0, false);
        const auto start = std::chrono::steady_clock::now();
        controller().stop();
        const auto took = std::chrono::steady_clock::now() - start;
        // A limit for a stop that waits on the file instead of cancelling,
        // loose enough for the sanitizers on a busy machine.
        EXPECT_LT (took, std::chrono::seconds (5)) << path;
        // Neither the refused import nor the stopped one added a source.
        EXPECT_TRUE (controller().snapshot().state->sources.empty());
    }
}

} // namespace
} // namespace quorelle::test
