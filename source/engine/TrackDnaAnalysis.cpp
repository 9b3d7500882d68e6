/*
 * Runs the whole analysis of a set of sources into one TrackDna as a fixed pipeline whose stages
 * read what earlier stages wrote. The tempo and merged tempo map come from the conductor source,
 * and the prefix table built from them places every source on the shared tick timeline. The key
 * centre is found from pitch evidence before any bar exists. One AnalysisEvidence carries running
 * sums between stages and is dropped when the call returns.
 */
#include "engine/TrackDnaAnalysis.h"

#include "engine/AnalysisEvidence.h"
#include "engine/Architecture.h"
#include "engine/BarEvidence.h"
#include "engine/BarGrid.h"
#include "engine/BarSummary.h"
#include "engine/Checks.h"
#include "engine/Cycle.h"
#include "engine/Groove.h"
#include "engine/KeyCentre.h"
#include "engine/Moods.h"
#include "engine/PitchEvidence.h"
#include "engine/SourceAlignment.h"
#include "engine/TempoMap.h"
#include "engine/TempoPrefixTable.h"

namespace quorelle
{

TrackDna analyseTrackDna (const std::vector<Source>& sources, double tempoOverride, int tonicOverride)
{
    // An empty list throws before any stage runs.
    require (! sources.empty(), noSourcesMessage);

    TrackDna dna;
    const auto& conductor = conductorOf (sources);
    const auto tempo = sessionTempo (conductor, tempoOverride);
    dna.bpm = tempo.bpm;
    dna.bpmConfidence = tempo.confidence;
    dna.tempoMap = mergedTempoMap (conductor, tempoOverride);
    const TempoPrefixTable timeline (dna.tempoMap, dna.bpm);

    alignSources (sources, tempoOverride, timeline, dna);
    AnalysisEvidence evidence;
    gatherPitchEvidence (sources, dna, evidence);

    findKeyCentre (evidence, tonicOverride, dna);

    buildBarGrid (dna.tempoMap, dna.length, dna);
    gatherBarEvidence (sources, timeline, dna, evidence);
    summariseBars (dna);
    measureSwing (dna);
    chooseFreeRegisters (evidence, dna);
    // findCycle keeps the first note of each start tick on the main channel, which after this sort
    // is the lowest pitch there.
    sortByStartThenPitch (evidence.combinedNotes);
    measureNoteFlow (evidence, dna);
    findCycle (evidence.combinedNotes, dna);
    dna.architecture = chooseArchitecture (dna.density, dna.meanDuration, ! evidence.combinedNotes.empty(),
                                           dna.audioOnly, dna.tonicConfidence);
    estimateMoods (evidence, dna);
    appendClosingNotes (sources.size(), dna);
    return dna;
}

// A plain alias of analyseTrackDna.
TrackDna analyse (const std::vector<Source>& sources, double tempoOverride, int tonicOverride)
{
    return analyseTrackDna (sources, tempoOverride, tonicOverride);
}

} // namespace quorelle
