/*
 * Builds the plain-text report shown in the workspace's large text area, one public function per
 * tab state. Each function appends its lines to a juce::String and returns it. Tick lengths are
 * shown as beats and confidences as fixed decimals. analysisDetailsText chains the analysis block
 * and its warnings, then, when a composition is given, its summary and optionally its event table.
 * The composition parts read only as many roles as usedRoles allows.
 */
#include "ui/workspace/WorkspaceDetails.h"

#include "ui/workspace/DetailNumbers.h"

#include "engine/compose/CompositionMeasures.h"
#include "engine/records/DisplayNames.h"
#include "engine/timeline/Timebase.h"

#include <algorithm>

namespace quorelle::ui
{
namespace
{
const char* const separator = "  /  ";

// Divides by ticksPerQuarter, so a length of twice ticksPerQuarter ticks reads as 2 beats.
double beats (std::int64_t ticks)
{
    return static_cast<double> (ticks) / static_cast<double> (ticksPerQuarter);
}

juce::String analysisBlock (const TrackDna& a)
{
    // A mode below 1 counts as unconfirmed, so neither a scale name nor a mode confidence is
    // printed; mode 0 gives " (open/unconfirmed)".
    const auto modeText = a.mode < 1 ? juce::String (" (open/unconfirmed)")
                                     : " " + scaleName (a.mode) + " (conf " + fixedText (a.modeConfidence, 2) + ")";
    juce::String text;
    text << "SOURCE TRACKDNA\n"
         << "Centre: " << pitchClassName (a.tonic) << modeText << separator << "tonic conf "
         << fixedText (a.tonicConfidence, 2) << "\n"
         << "BPM: " << fixedText (a.bpm, 2) << separator << "conf " << fixedText (a.bpmConfidence, 2) << "\n"
         << "Groove conf: " << fixedText (a.grooveConfidence, 2) << separator << "Swing: " << percentText (a.swing)
         << "%" << separator << "HPSS Harmonic: " << percentText (a.harmonicRatio) << "%\n"
         << "Bars: " << static_cast<int> (a.bars.size()) << separator
         << "Phrases: " << static_cast<int> (a.phraseStarts.size()) << separator << "Free registers: MIDI "
         << a.freeRegisters[0] << " / " << a.freeRegisters[1] << " / " << a.freeRegisters[2] << "\n"
         << "\n"
         << "MOOD ESTIMATES\n";
    // One line per mood, in the order the analysis stored them: tag, score to two decimals, and
    // where the estimate came from.
    for (const auto& mood : a.moods)
        text << mood.tag << separator << fixedText (mood.score, 2) << separator << mood.origin << "\n";
    return text;
}

// Clamping voiceCount to 0..roleCount keeps both role loops inside the roles array. A count above
// roleCount reads only roleCount roles, and a negative count reads none.
int usedRoles (const Composition& c)
{
    return juce::jlimit (0, roleCount, c.voiceCount);
}

juce::String compositionSummary (const Composition& c)
{
    juce::String text;
    // Family is shown one-based as "Arch", so family 0 prints "Arch 1", matching the idea rows.
    text << "JOINT COMPOSITION\n"
         << c.id << "\n"
         << "Seed " << juce::String (c.seed) << separator << "Arch " << (c.family + 1) << separator
         << "Logic: " << ensembleLogicName (c.plan.ensembleLogic) << separator
         << "Feel: " << rhythmFeelName (c.plan.rhythmFeel) << "\n"
         << c.plan.rationale << "\n"
         << "Source-fit " << fixedText (c.metrics[Measure::sourceFit], 3) << separator << "Interlock "
         << fixedText (c.metrics[Measure::interlock], 3) << separator << "Voice-lead "
         << fixedText (c.metrics[Measure::voiceLeading], 3) << separator << "Collision "
         << fixedText (c.metrics[Measure::collision], 3) << "\n";
    for (int i = 0; i < usedRoles (c); ++i)
    {
        const auto& role = c.roles[static_cast<std::size_t> (i)];
        // Voices are numbered from 1 ("V1"), and a locked role gets a trailing "LOCKED" marker.
        text << "\nV" << (i + 1) << " " << role.name << separator << static_cast<int> (role.notes.size())
             << " notes" << separator << static_cast<int> (role.controls.size()) << " CC"
             << (role.locked ? "  /  LOCKED" : "");
    }
    return text;
}

juce::String eventTable (const Composition& c)
{
    juce::String text;
    text << "EVENT TABLE - first " << eventTableNotesPerRole << " notes per role (full data in Export Metadata)\n"
         << "role\tstart\tend\tpitch\tvelocity\tchannel\n";
    for (int i = 0; i < usedRoles (c); ++i)
    {
        const auto& notes = c.roles[static_cast<std::size_t> (i)].notes;
        // Caps each role at eventTableNotesPerRole notes: a role with 300 notes shows its first
        // 256, and one with 10 shows all 10. Rows are tab-separated, with the role number
        // one-based and the raw tick values.
        const auto shown = std::min (notes.size(), static_cast<std::size_t> (eventTableNotesPerRole));
        for (std::size_t n = 0; n < shown; ++n)
        {
            const auto& note = notes[n];
            text << (i + 1) << "\t" << note.start << "\t" << note.end << "\t" << note.pitch << "\t" << note.velocity
                 << "\t" << note.channel << "\n";
        }
    }
    return text;
}
} // namespace

juce::String noSourceDetailsText()
{
    return "No sources yet. Drop any audio format (WAV, AIFF, FLAC, OGG, OPUS, MP3, M4A, AAC, WMA, MP4) or MIDI file "
           "into the main Source Deck.";
}

juce::String sourceDetailsText (const Source& s)
{
    juce::String text;
    // The length is converted from ticks to beats with two decimals, after the name and path on
    // their own lines.
    text << s.name << "\n" << s.path << "\n\n" << s.kind << separator << fixedText (beats (s.length), 2) << " beats";
    // Sample rate and harmonic ratio only make sense for audio, so other source kinds omit them.
    if (s.kind == audioSourceKind)
        text << separator << plainText (s.sampleRate) << " Hz" << separator << "HPSS harmonic "
             << percentText (s.harmonicRatio) << "%";
    text << "\n"
         << "SHA256: " << s.hash << "\n"
         << (s.available ? "Source available" : "Source missing / changed; saved MIDI preserved") << "\n"
         << "\n"
         << "Add: analyze more aligned stems (WAV, AIFF, FLAC, OGG, OPUS, MP3, M4A, AAC, WMA, MP4, MIDI). Remove and "
            "reorder invalidate the current result and are undoable.";
    return text;
}

juce::String offsetBeatsText (const Source& source)
{
    // Three decimals here, against two elsewhere, so the offset field keeps finer positions when
    // it is read back.
    return fixedText (beats (source.offset), 3);
}

juce::String optionsDetailsText()
{
    return "These options apply on the next Generate. Each role uses a separate melodic MIDI channel (channel 10 "
           "reserved for drums).\n"
           "Scale Override: Auto uses detected key/mode when confident or source evidence when open; manual scales "
           "constrain all unlocked roles.\n"
           "Expression CC1 (Mod), CC11 (Expression) and CC74 (Brightness) follow actual phrase tension/resolution "
           "arcs when enabled.\n"
           "Preview Balance mixes V1 Anchor, V2 Support and V3 Accent inside Quorelle's 3-timbre preview synth "
           "without altering exported MIDI.";
}

juce::String analysisDetailsText (const TrackDna& analysis, const Composition* composition, bool withEventTable)
{
    auto text = analysisBlock (analysis);
    // Warnings follow the analysis whether or not a composition exists, so they also appear before
    // anything has been generated.
    for (const auto& warning : analysis.warnings)
        text << "\n- " << warning;
    if (composition == nullptr)
        return text;
    text << "\n\n" << compositionSummary (*composition);
    // The event table is added only on request, after the summary, and only when a composition was
    // passed.
    if (withEventTable)
        text << "\n\n" << eventTable (*composition);
    return text;
}

} // namespace quorelle::ui
