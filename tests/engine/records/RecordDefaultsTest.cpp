/*
 * Pins the default values of the records a SessionState holds, from the track analysis and source
 * records to the composition, its plan and the user intent. Changing any default fails one of
 * these expectations. allZero checks fixed-size numeric arrays in one call.
 */
#include "engine/records/SessionState.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quorelle
{
namespace
{
// True when every element equals zero. An empty container also passes, because std::all_of holds
// on an empty range.
template <typename Array>
bool allZero (const Array& values)
{
    return std::all_of (values.begin(), values.end(), [] (auto v) { return v == 0; });
}

TEST (RecordDefaults, TrackDna)
{
    const TrackDna dna;
    EXPECT_TRUE (dna.hash.isEmpty());
    EXPECT_EQ (dna.length, 0);
    EXPECT_EQ (dna.bpm, 0.0);
    EXPECT_EQ (dna.tonic, -1);
    EXPECT_EQ (dna.meterNumerator, 4);
    EXPECT_EQ (dna.meterDenominator, 4);
    EXPECT_EQ (dna.mode, 0);
    EXPECT_EQ (dna.swing, 0.5);
    EXPECT_EQ (dna.harmonicRatio, 0.5);
    EXPECT_EQ (dna.freeRegisters, (std::array<int, 3> { 48, 60, 72 }));
    EXPECT_EQ (dna.loopTicks, 1440);
    EXPECT_EQ (dna.architecture, CreateMode::Arp);
    // Eight cycle steps, 720 ticks apart, run from 0 to 5040; 720 is half the default loopTicks of
    // 1440.
    EXPECT_EQ (dna.cycleSteps, (std::array<std::int64_t, 8> { 0, 720, 1440, 2160, 2880, 3600, 4320, 5040 }));
    EXPECT_TRUE (dna.audioOnly);
    EXPECT_FALSE (dna.tempoConflict);
    EXPECT_TRUE (dna.bars.empty() && dna.harmony.empty() && dna.phraseStarts.empty() && dna.moods.empty());
    EXPECT_TRUE (dna.warnings.isEmpty() && dna.tempoMap.empty() && dna.cycleRoots.empty());
    // Each of these arrays starts zeroed rather than left uninitialized.
    EXPECT_TRUE (allZero (dna.pitchClassWeights) && allZero (dna.onsetProfile) && allZero (dna.overview));

    const Bar bar;
    EXPECT_EQ (bar.weight, 1.0f);
    EXPECT_EQ (bar.energy, 0.0f);
    EXPECT_EQ (BarHarmony().root, -1);
}

// A default Source has its path, name, hash and kind empty and no audio data. Its
// previewSampleRate is already 22050, while sampleRate stays 0.
TEST (RecordDefaults, SourceKeepsAudioFieldsEmpty)
{
    const Source source;
    EXPECT_TRUE (source.path.isEmpty() && source.name.isEmpty() && source.hash.isEmpty() && source.kind.isEmpty());
    EXPECT_EQ (source.offset, 0);
    EXPECT_EQ (source.length, 0);
    EXPECT_TRUE (source.available);
    EXPECT_EQ (source.harmonicRatio, 0.5);
    EXPECT_EQ (source.previewSampleRate, 22050.0);
    EXPECT_EQ (source.sampleRate, 0.0);
    EXPECT_EQ (source.channels, 0);
    EXPECT_EQ (source.energy, 0.0);
    EXPECT_EQ (source.estimatedTempo, 0.0);
    EXPECT_FALSE (source.hasTempoMeta);
    EXPECT_TRUE (source.features.empty() && source.previewSamples.empty() && source.notes.empty());
    EXPECT_TRUE (allZero (source.pitches) && allZero (source.onsets) && allZero (source.waveform));

    const FeatureFrame frame;
    EXPECT_EQ (frame.time, 0.0);
    EXPECT_TRUE (allZero (frame.chroma) && allZero (frame.bassChroma) && allZero (frame.registerBands));
}

TEST (RecordDefaults, SessionStateAndItsComposition)
{
    const SessionState session;
    EXPECT_TRUE (session.sources.empty());
    EXPECT_FALSE (session.hasResult);
    // The session seed and the composition seed both start at 1.
    EXPECT_EQ (session.seed, 1u);
    EXPECT_EQ (session.tonicOverride, -1);
    EXPECT_EQ (session.tempoOverride, 0.0);
    EXPECT_TRUE (session.sourcesAvailable);
    EXPECT_TRUE (session.candidates.empty());
    EXPECT_EQ (session.selectedCandidate, -1);
    EXPECT_EQ (session.analysis.tonic, -1);

    const auto& composition = session.composition;
    EXPECT_TRUE (composition.id.isEmpty());
    EXPECT_EQ (composition.seed, 1u);
    EXPECT_EQ (composition.voiceCount, 1);
    EXPECT_EQ (composition.family, 0);
    EXPECT_TRUE (allZero (composition.metrics));
    for (const auto& role : composition.roles)
    {
        EXPECT_TRUE (role.name.isEmpty() && role.notes.empty() && role.controls.empty());
        // No role starts locked, muted or soloed.
        EXPECT_FALSE (role.locked || role.muted || role.solo);
    }

    const auto& plan = composition.plan;
    EXPECT_EQ (plan.registerBase, 48);
    EXPECT_EQ (plan.gatePermille, 600);
    // The plan's channel defaults are 1, 2 and 3, the same as Intent's defaults below.
    EXPECT_EQ (plan.channels, (std::array<int, 3> { 1, 2, 3 }));
    EXPECT_EQ (plan.effectiveMode, CreateMode::Arp);
    EXPECT_EQ (plan.ensembleLogic, EnsembleLogic::Interlock);
    EXPECT_EQ (plan.rhythmFeel, RhythmFeel::FollowSource);
    EXPECT_EQ (plan.scale, Scale::Auto);
    EXPECT_EQ (plan.effectiveScale, Scale::Auto);
    EXPECT_FLOAT_EQ (plan.tension, 0.45f);
    EXPECT_FLOAT_EQ (plan.motion, 0.55f);
    EXPECT_TRUE (allZero (plan.motif) && allZero (plan.rhythm) && plan.phrases.empty() && plan.tensions.empty());
}

TEST (RecordDefaults, Intent)
{
    const Intent intent;
    // The intent's mode defaults to AutoCompanion, while the plan's effectiveMode above defaults
    // to Arp.
    EXPECT_EQ (intent.mode, CreateMode::AutoCompanion);
    EXPECT_EQ (intent.voices, 1);
    EXPECT_EQ (intent.mood, MoodProfile::FollowSource);
    EXPECT_FLOAT_EQ (intent.distance, 0.25f);
    EXPECT_FLOAT_EQ (intent.density, 0.5f);
    EXPECT_FLOAT_EQ (intent.groove, 0.85f);
    EXPECT_TRUE (intent.identity);
    EXPECT_EQ (intent.dimensions, (std::array<bool, 4> { true, true, true, false }));
    EXPECT_EQ (intent.expression, (std::array<bool, 3> { false, false, false }));
    EXPECT_EQ (intent.channels, (std::array<int, 3> { 1, 2, 3 }));
    EXPECT_TRUE (intent.perfectLoop);
    EXPECT_EQ (intent.scale, Scale::Auto);
    EXPECT_EQ (intent.ensembleLogic, EnsembleLogic::Interlock);
    EXPECT_EQ (intent.rhythmFeel, RhythmFeel::FollowSource);
    EXPECT_FLOAT_EQ (intent.tension, 0.45f);
    EXPECT_FLOAT_EQ (intent.motion, 0.55f);
    EXPECT_FLOAT_EQ (intent.moodBlend, 0.65f);
    // Pins the integer value of Operation::NewIdea at 2, so any reordering of the enumerators
    // fails here.
    EXPECT_EQ (static_cast<int> (Operation::NewIdea), 2);
}
} // namespace
} // namespace quorelle
