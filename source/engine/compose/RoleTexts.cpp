/*
 * Maps an effective architecture and an ensemble logic to fixed texts for the three roles, and
 * builds the plan's rationale sentence. Names branch on the architecture first and then on the
 * logic. Descriptions branch on the logic and look at the architecture only under Layer. The
 * rationale starts from who chose the architecture and then appends the logic, the feel and the
 * scale from the plan.
 */
#include "engine/compose/RoleTexts.h"

#include "engine/records/DisplayNames.h"
#include "engine/records/Enumerations.h"

namespace quorelle
{

// Only Pad and Line are matched by value. Pad under Counterpoint or Interlock, and Line under
// Layer or Interlock, reach their block's final return.
RoleTexts roleNames (int architecture, int ensembleLogic)
{
    if (architecture == CreateMode::Pad)
    {
        if (ensembleLogic == EnsembleLogic::Layer)
            return { "Harmonic core", "Chord body", "Atmospheric shimmer" };
        if (ensembleLogic == EnsembleLogic::CallAndResponse)
            return { "Harmonic call", "Choral response", "Swell bridge" };
        return { "Harmonic core", "Voice motion", "Atmospheric colour" };
    }
    if (architecture == CreateMode::Line)
    {
        if (ensembleLogic == EnsembleLogic::CallAndResponse)
            return { "Call melody", "Answer phrase", "Turnaround accent" };
        if (ensembleLogic == EnsembleLogic::Counterpoint)
            return { "Cantus line", "Counter-melody", "Upper counterpoint" };
        return { "Motif carrier", "Answer voice", "Counterpoint" };
    }
    // Arp, and any architecture value that is neither Pad nor Line, lands here.
    switch (ensembleLogic)
    {
    case EnsembleLogic::Counterpoint:
        return { "Bass-mid ostinato", "Contrary arp", "Harmonic shimmer" };
    case EnsembleLogic::CallAndResponse:
        return { "Call motif", "Response arpeggio", "Phrase accent" };
    case EnsembleLogic::Layer:
        return { "Pulse anchor", "Harmonic layer", "Upper sparkle" };
    // Interlock and any logic value outside the named cases share these names.
    default:
        return { "Pulse anchor", "Interlock complement", "Polyrhythmic colour" };
    }
}

RoleTexts roleDescriptions (int architecture, int ensembleLogic)
{
    switch (ensembleLogic)
    {
    case EnsembleLogic::Counterpoint:
        return { "Primary tonal anchor establishing harmonic direction.",
                 "Independent counter-line moving in contrary motion.",
                 "Suspended upper tones resolving gently across barlines." };
    case EnsembleLogic::CallAndResponse:
        return { "Antecedent call opening each phrase with rhythmic tension.",
                 "Consequent answer echoing and resolving the call motif.",
                 "Connective bridge & climax highlights at phrase seams." };
    case EnsembleLogic::Layer:
        // Under Layer alone, Pad gets its own texts; Arp and Line share the next return.
        if (architecture == CreateMode::Pad)
            return { "Grounded root/5th harmonic base in unoccupied register.",
                     "Voice-led chord voicings moving smoothly across bars.",
                     "Airy upper extensions (9th/11th) for vertical depth." };
        return { "Main rhythmic foundation carrying the shared motif.",
                 "Synchronized harmonic body reinforcing accents & chords.",
                 "High-register sparkle & accents without crowding lows." };
    // Interlock and any unmatched logic value share these descriptions.
    default:
        return { "Foundation pulse locking to source groove & pocket.",
                 "Hocket complement filling rhythmic spaces between Anchor.",
                 "Sparse polyrhythmic shimmer & phrase-end harmonic colour." };
    }
}

juce::String rationaleText (int mode, int architecture, const CompositionPlan& plan)
{
    juce::String text;
    // Any mode other than AutoCompanion credits the user, whichever architecture is in effect.
    if (mode != CreateMode::AutoCompanion)
        text = "User-selected joint role architecture.";
    else if (architecture == CreateMode::Pad)
        text = "Auto chose Pad for sustained harmonic space.";
    else if (architecture == CreateMode::Line)
        text = "Auto chose Line for melodic call/answer phrasing.";
    else
        text = "Auto chose Arp for rhythmic groove propulsion.";

    text << " Logic: " << ensembleLogicName (plan.ensembleLogic);
    // A feel of 0 or below adds nothing.
    if (plan.rhythmFeel >= 1)
        text << " / Feel: " << rhythmFeelName (plan.rhythmFeel);
    // A scale is named only when it is Auto with an inferred scale above 0, or manual from 1 up.
    // An Auto scale with nothing inferred adds no scale and leaves the text without a closing full
    // stop.
    if (plan.scale == Scale::Auto && plan.effectiveScale > 0)
        text << " / Inferred scale: " << scaleName (plan.effectiveScale) << ".";
    else if (plan.scale >= 1)
        text << " / Manual scale: " << scaleName (plan.scale) << ".";
    return text;
}

} // namespace quorelle
