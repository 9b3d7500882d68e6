/*
 * Runs the whole analysis as a fixed sequence of stages, each filling part of one shared TrackDna.
 * The conductor source sets the session tempo and the merged tempo map first. A TempoPrefixTable
 * built from them is then passed to both source alignment and bar evidence. Pitch evidence
 * gathered into an AnalysisEvidence feeds the key centre, registers, note flow, cycle and moods.
 * The order matters because later stages read fields that earlier ones wrote.
 */
#include "engine/analysis/TrackDnaAnalysis.h"

#include "engine/analysis/AnalysisEvidence.h"
#include "engine/analysis/Architecture.h"
#include "engine/analysis/BarEvidence.h"
#include "engine/analysis/BarGrid.h"
#include "engine/analysis/BarSummary.h"
#include "engine/support/Checks.h"
#include "engine/analysis/Cycle.h"
#include "engine/analysis/Groove.h"
#include "engine/analysis/KeyCentre.h"
#include "engine/analysis/Moods.h"
#include "engine/analysis/PitchEvidence.h"
#include "engine/analysis/SourceAlignment.h"
#include "engine/timeline/TempoMap.h"
#include "engine/timeline/TempoPrefixTable.h"

namespace quorelle
{

TrackDna analyseTrackDna (const std::vector<Source>& sources, double tempoOverride, int tonicOverride)
{
    require (! sources.empty(), noSourcesMessage);

    TrackDna dna;
    const auto& conductor = conductorOf (sources);
    const auto tempo = sessionTempo (conductor, tempoOverride);
    dna.bpm = tempo.bpm;
    dna.bpmConfidence = tempo.confidence;
    dna.tempoMap = mergedTempoMap (conductor, tempoOverride);
    // Built from dna.tempoMap and dna.bpm, so it has to come after both are set.
    const TempoPrefixTable timeline (dna.tempoMap, dna.bpm);

    alignSources (sources, tempoOverride, timeline, dna);
    AnalysisEvidence evidence;
    gatherPitchEvidence (sources, dna, evidence);

    findKeyCentre (evidence, tonicOverride, dna);

    // Follows alignSources, which fills the dna.length the grid spans.
    buildBarGrid (dna.tempoMap, dna.length, dna);
    gatherBarEvidence (sources, timeline, dna, evidence);
    summariseBars (dna);
    measureSwing (dna);
    chooseFreeRegisters (evidence, dna);
    // Sorting after the register choice gives note flow and the cycle search the combined notes
    // ordered by start, then pitch.
    sortByStartThenPitch (evidence.combinedNotes);
    measureNoteFlow (evidence, dna);
    findCycle (evidence.combinedNotes, dna);
    dna.architecture = chooseArchitecture (dna.density, dna.meanDuration, ! evidence.combinedNotes.empty(),
                                           dna.audioOnly, dna.tonicConfidence);
    estimateMoods (evidence, dna);
    appendClosingNotes (sources.size(), dna);
    return dna;
}

TrackDna analyse (const std::vector<Source>& sources, double tempoOverride, int tonicOverride)
{
    return analyseTrackDna (sources, tempoOverride, tonicOverride);
}

} // namespace quorelle
