#include "engine/import/SourceImport.h"
#include "engine/analysis/TrackDnaAnalysis.h"
#include "session/SessionEnvelope.h"
#include "session/SessionWriteChecks.h"
#include "support/AudioFixtures.h"
#include "support/FailureText.h"
#include "support/ScratchFolder.h"
#include "support/SessionFixtures.h"
#include "support/SmfBuilder.h"

#include <gtest/gtest.h>

namespace
{
using namespace quorelle;
using namespace quorelle::test;

// A two-track file: a conductor with the given tempo and a 7/8 meter, then a
// bar-long figure repeated for `bars` bars.
Bytes midiFile (std::uint32_t microsecondsPerQuarter, std::uint32_t bars)
{
    TrackBuilder conductor;
    conductor.tempo (0, microsecondsPerQuarter).timeSignature (0, 7, 3);
    TrackBuilder melody;
    for (std::uint32_t bar = 0; bar < bars; ++bar)
        for (std::uint32_t step = 0; step < 7; ++step)
        {
            const auto start = bar * 1680 + step * 240;
            melody.note (start, start + 200, 1, 60 + static_cast<int> ((bar + step * 2) % 12), 90);
        }
    melody.controller (0, 1, 74, 64).pitchBend (240, 1, 9000);
    return SmfBuilder (480).track (conductor).track (melody).bytes();
}

// Sources exactly as the import leaves them, in a session with results made for
// their analysis, survive the envelope field for field and bit for bit.
TEST (ImportedSessionRoundTrip, ImportedMidiAndAudioSurviveTheEnvelope)
{
    ScratchFolder folder;
    const auto midiPath = folder.write ("figure.mid", midiFile (500000, 16));
    const auto audioPath = folder.write ("clicks.wav", wavBytes (clickTrack (120.0, 6.0, 44100.0, 2), 24));

    std::vector<Source> sources { importSource (midiPath, 0.0, {}), importSource (audioPath, 120.0, {}) };
    Random random (4);
    SessionShape shape;
    shape.candidates = 3;
    const auto state = randomSessionWith (random, sources, shape);

    const auto restored = readSessionEnvelope (writeSessionEnvelope (state, { state }, {}));
    EXPECT_EQ (storedFieldDifference (state, restored.state), "");
    ASSERT_EQ (restored.undoHistory.size(), 1u);
    EXPECT_EQ (storedFieldDifference (state, restored.undoHistory[0]), "");
    EXPECT_EQ (restored.state.analysis.hash,
               analyseTrackDna (state.sources, state.tempoOverride, state.tonicOverride).hash);
}

// A MIDI file's own tempo and its length in seconds are not bounded by its
// import, and a second source's tempo events do not have to please the analysis:
// such a session is refused when it is written, never saved unloadable.
TEST (ImportedSessionRoundTrip, ImportsTheReaderWouldRefuseFailWhenWritten)
{
    ScratchFolder folder;
    const auto conductor = importSource (folder.write ("a.mid", midiFile (500000, 4)), 0.0, {});

    const auto fast = importSource (folder.write ("fast.mid", midiFile (150000, 4)), 0.0, {}); // 400 BPM
    ASSERT_EQ (fast.tempo, 400.0);
    SessionState withFastSource;
    withFastSource.sources = { conductor, fast };
    withFastSource.analysis = analyseTrackDna (withFastSource.sources, 0.0, -1);
    EXPECT_EQ (failureText ([&] { writeSessionEnvelope (withFastSource, {}, {}); }), unsavableSourceTempoMessage);

    const auto slow = importSource (folder.write ("slow.mid", midiFile (0xffffff, 200)), 0.0, {}); // 3.6 BPM
    ASSERT_GT (slow.durationSeconds, 3600.0);
    SessionState withSlowSource;
    withSlowSource.sources = { conductor, slow };
    withSlowSource.tempoOverride = 120.0;
    withSlowSource.analysis = analyseTrackDna (withSlowSource.sources, 120.0, -1);
    EXPECT_EQ (failureText ([&] { writeSessionEnvelope (withSlowSource, {}, {}); }), unsavableSourceTempoMessage);
    withSlowSource.sources[1].tempo = 120.0; // the duration alone
    EXPECT_EQ (failureText ([&] { writeSessionEnvelope (withSlowSource, {}, {}); }), unsavableSourceDurationMessage);
}
} // namespace
