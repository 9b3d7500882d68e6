/*
 * Builds the session report as juce::var trees of DynamicObjects. The analysis summary comes from
 * the state's TrackDna and sources, and the composition summary from only the first voiceCount
 * roles. A wrapper holds both beside the engine version and the stored session JSON. Small helpers
 * turn 64-bit ticks and doubles into vars, map containers to var arrays, and derive the onset
 * grid, the bar-numbered phrases, the normalised tonic candidates and the per-phrase plan. The
 * text goes through writeJsonText with CR LF line ends. Writing the file goes through
 * replaceFileContent, which must report a full replacement.
 */
#include "session/ReproducibilityReport.h"

#include "engine/features/SourceOnsets.h"
#include "engine/records/DisplayNames.h"
#include "engine/support/Checks.h"
#include "engine/timeline/Timebase.h"
#include "engine/timeline/Timeline.h"
#include "session/CheckedFileReplacement.h"
#include "session/JsonTextWriter.h"
#include "session/SessionJsonWriter.h"

#include <algorithm>
#include <vector>

namespace quorelle
{
namespace
{
// Written as schema_version into both the track_dna and the composition objects.
constexpr int reportSchemaVersion = 1;
// Peak threshold handed to onsetPeaksOf for the audio onsets listed in onset_grid.
constexpr float reportedOnsetThreshold = 0.08f;

using Object = juce::DynamicObject;

juce::var integer (std::int64_t value)
{
    // The cast selects var's 64-bit integer constructor for tick values.
    return juce::var (static_cast<juce::int64> (value));
}

juce::var real (double value)
{
    return juce::var (value);
}

template <typename Values, typename Convert>
juce::var arrayOf (const Values& values, Convert convert)
{
    juce::Array<juce::var> array;
    for (const auto& value : values)
        array.add (convert (value));
    return array;
}

// Every note start of every source on the shared timeline, then the peaks of
// each audio source's onset curve placed after its offset, ascending, once each.
std::vector<std::int64_t> onsetGrid (const SessionState& state)
{
    std::vector<std::int64_t> ticks;
    for (const auto& source : state.sources)
        for (const auto& note : source.notes)
            ticks.push_back (source.offset + note.start);

    const auto& analysis = state.analysis;
    for (const auto& source : state.sources)
        for (const auto& peak : onsetPeaksOf (source, reportedOnsetThreshold))
            ticks.push_back (ticksAfterSeconds (peak.seconds, source.offset, analysis.tempoMap, analysis.bpm));
    // Sorting and then unique drops duplicates, so notes on tick 480 in two sources, or a note and
    // an audio peak on the same tick, appear once.
    std::sort (ticks.begin(), ticks.end());
    ticks.erase (std::unique (ticks.begin(), ticks.end()), ticks.end());
    return ticks;
}

// Index of the last bar starting at or before `tick`; 0 when none does.
std::size_t barAt (const std::vector<Bar>& bars, std::int64_t tick)
{
    // upper_bound finds the first bar starting after tick, and the bar before it holds tick. With
    // bar starts 0, 1920, 3840, tick 2000 gives after at index 2 and a result of 1. Tick -5 gives
    // begin and a result of 0.
    const auto after =
        std::upper_bound (bars.begin(), bars.end(), tick, [] (std::int64_t t, const Bar& bar) { return t < bar.start; });
    return after == bars.begin() ? 0 : static_cast<std::size_t> (after - bars.begin()) - 1;
}

juce::var phrases (const TrackDna& analysis)
{
    juce::Array<juce::var> list;
    const auto& starts = analysis.phraseStarts;
    // Each adjacent pair of phrase starts makes one phrase, so n starts give n-1 phrases and a
    // single start gives none.
    for (std::size_t i = 0; i + 1 < starts.size(); ++i)
    {
        const auto from = barAt (analysis.bars, starts[i]);
        // A phrase ends one tick before the next start, so a next start on a bar line does not put
        // that bar into this phrase. max keeps the tick from going below 0.
        const auto to = barAt (analysis.bars, std::max<std::int64_t> (starts[i + 1] - 1, 0));
        // An analysis without bars still reports its phrases, with no salience.
        const double salience = from < analysis.bars.size() ? analysis.bars[from].salience : 0.0;
        auto* phrase = new Object();
        // Bars are reported 1-based, so an analysis without bars gives from_bar and to_bar of 1.
        phrase->setProperty ("from_bar", integer (static_cast<std::int64_t> (from) + 1));
        phrase->setProperty ("to_bar", integer (static_cast<std::int64_t> (to) + 1));
        phrase->setProperty ("salience", real (salience));
        list.add (juce::var (phrase));
    }
    return list;
}

juce::var tonicCandidates (const TrackDna& analysis)
{
    // Scores are divided by their sum to give probabilities; a sum of zero or less gives 0 for
    // every pitch class. tonicScores is read at indices 0 to 11.
    double sum = 0.0;
    for (const auto score : analysis.tonicScores)
        sum += score;
    juce::Array<juce::var> list;
    for (int pitchClass = 0; pitchClass < 12; ++pitchClass)
    {
        auto* candidate = new Object();
        candidate->setProperty ("pitch_class", pitchClass);
        candidate->setProperty (
            "probability", real (sum > 0.0 ? analysis.tonicScores[static_cast<std::size_t> (pitchClass)] / sum : 0.0));
        list.add (juce::var (candidate));
    }
    return list;
}

juce::var warnings (const SessionState& state)
{
    juce::Array<juce::var> list;
    for (const auto& warning : state.analysis.warnings)
        list.add (warning);
    // Only an override in 0 to 11 adds the confirmation warning; any other value adds nothing.
    if (state.tonicOverride >= 0 && state.tonicOverride <= 11)
        list.add ("Pitch centre manually confirmed by user: " + pitchClassName (state.tonicOverride));
    return list;
}

juce::var phrasePlan (const Composition& composition)
{
    const auto& plan = composition.plan;
    juce::Array<juce::var> list;
    // phrases holds boundary ticks, so each adjacent pair becomes one entry. Boundaries 0, 7680
    // and 15360 give two entries: 0 to 7680 and 7680 to 15360.
    for (std::size_t i = 1; i < plan.phrases.size(); ++i)
    {
        auto* entry = new Object();
        entry->setProperty ("start_tick", integer (plan.phrases[i - 1]));
        entry->setProperty ("end_tick", integer (plan.phrases[i]));
        // tension_tick is added only when the plan has a tension at index i-1. rationale and
        // scale_choice are plan-wide values repeated on every entry.
        if (plan.tensions.size() >= i)
            entry->setProperty ("tension_tick", integer (plan.tensions[i - 1]));
        entry->setProperty ("rationale", plan.rationale);
        entry->setProperty ("scale_choice", plan.scale);
        list.add (juce::var (entry));
    }
    return list;
}

// One object per role: its name, the composition id, the locked flag, and every note and control
// event, with ticks written as 64-bit integers.
juce::var outputTrack (const Role& role, const juce::String& compositionId)
{
    auto* track = new Object();
    track->setProperty ("role", role.name);
    track->setProperty ("composition_id", compositionId);
    track->setProperty ("locked", role.locked);
    track->setProperty ("notes", arrayOf (role.notes, [] (const Note& note) {
                            auto* object = new Object();
                            object->setProperty ("start", integer (note.start));
                            object->setProperty ("end", integer (note.end));
                            object->setProperty ("pitch", note.pitch);
                            object->setProperty ("velocity", note.velocity);
                            object->setProperty ("channel", note.channel);
                            return juce::var (object);
                        }));
    track->setProperty ("controls", arrayOf (role.controls, [] (const ControlEvent& control) {
                            auto* object = new Object();
                            object->setProperty ("tick", integer (control.tick));
                            object->setProperty ("channel", control.channel);
                            object->setProperty ("controller", control.controller);
                            object->setProperty ("value", control.value);
                            return juce::var (object);
                        }));
    return juce::var (track);
}
} // namespace

juce::var writeTrackDnaReport (const SessionState& state)
{
    const auto& analysis = state.analysis;
    auto* report = new Object();
    // Wrapping the new object in a var at once gives it to the reference-counted var, which
    // releases it if a later step throws.
    juce::var result (report);
    report->setProperty ("schema_version", reportSchemaVersion);
    report->setProperty ("source_hash", analysis.hash);
    report->setProperty ("duration_ticks", integer (analysis.length));
    report->setProperty ("ppq", static_cast<int> (ticksPerQuarter));
    report->setProperty ("tempo", real (analysis.bpm));
    // meter is a two-element array, numerator first, then denominator.
    report->setProperty ("meter", juce::Array<juce::var> { analysis.meterNumerator, analysis.meterDenominator });
    report->setProperty ("tonic_candidates", tonicCandidates (analysis));
    report->setProperty ("onset_grid", arrayOf (onsetGrid (state), integer));
    report->setProperty ("phrases", phrases (analysis));

    auto* confidence = new Object();
    confidence->setProperty ("tempo", real (analysis.bpmConfidence));
    confidence->setProperty ("tonic", real (analysis.tonicConfidence));
    confidence->setProperty ("groove", real (analysis.grooveConfidence));
    confidence->setProperty ("mood", real (analysis.moodConfidence));
    report->setProperty ("confidence", juce::var (confidence));

    report->setProperty ("mood_hypotheses", arrayOf (analysis.moods, [] (const MoodTag& mood) {
                             auto* object = new Object();
                             object->setProperty ("tag", mood.tag);
                             object->setProperty ("confidence", real (mood.score));
                             object->setProperty ("origin", mood.origin);
                             return juce::var (object);
                         }));
    report->setProperty ("warnings", warnings (state));
    return result;
}

juce::var writeCompositionReport (const SessionState& state)
{
    require (state.hasResult, "No composition to report.");
    const auto& composition = state.composition;
    // voiceCount is clamped to 0 to roleCount before roles are sliced, so a negative or oversized
    // count cannot read past the roles. voice_count below still reports the unclamped value.
    const auto voices = static_cast<std::size_t> (juce::jlimit (0, roleCount, composition.voiceCount));
    const std::vector<Role> roles (composition.roles.begin(), composition.roles.begin() + static_cast<long> (voices));

    auto* report = new Object();
    juce::var result (report);
    report->setProperty ("schema_version", reportSchemaVersion);
    report->setProperty ("composition_id", composition.id);
    report->setProperty ("source_hash", composition.sourceHash);
    report->setProperty ("duration_ticks", integer (composition.length));
    report->setProperty ("ppq", static_cast<int> (ticksPerQuarter));
    report->setProperty ("voice_count", composition.voiceCount);
    // family is 0-based and the reported id is 1-based, so family 0 becomes architecture_1.
    report->setProperty ("family_id", "architecture_" + juce::String (composition.family + 1));
    report->setProperty ("seed", integer (static_cast<std::int64_t> (composition.seed)));
    report->setProperty ("roles", arrayOf (roles, [] (const Role& role) { return juce::var (role.name); }));
    report->setProperty ("phrase_plan", phrasePlan (composition));
    report->setProperty ("output_tracks",
                         arrayOf (roles, [&composition] (const Role& role) { return outputTrack (role, composition.id); }));
    return result;
}

juce::var buildReproducibilityReport (const SessionState& state)
{
    auto* report = new Object();
    juce::var result (report);
    report->setProperty ("engine_version", writtenEngineVersion);
    report->setProperty ("session", sessionToJson (state));
    // track_dna is written only when there are sources, and composition only when hasResult is
    // set, so writeCompositionReport's require does not throw from here.
    if (! state.sources.empty())
        report->setProperty ("track_dna", writeTrackDnaReport (state));
    if (state.hasResult)
        report->setProperty ("composition", writeCompositionReport (state));
    return result;
}

std::string reproducibilityReportText (const SessionState& state)
{
    return writeJsonText (buildReproducibilityReport (state), "\r\n");
}

void writeReportFile (const std::string& text, const juce::File& destination)
{
    // Any outcome other than ReplacementOutcome::replaced throws reportWriteFailedMessage.
    require (replaceFileContent (destination, text.data(), text.size()) == ReplacementOutcome::replaced,
             reportWriteFailedMessage);
}

} // namespace quorelle
