/*
 * Builds, once, the table of texts for the editor's controls. Each entry pairs a control's member
 * name with an id, an optional third text and a tooltip. buildTexts lists the header and source
 * row, the pill groups, the remaining pickers and buttons, the three role cards, and then the
 * sliders, toggles, buttons and drawer fields, in that order. controlTexts caches the table in a
 * function-local static, and controlText finds one entry by member name.
 */
#include "ui/editor/ControlTexts.h"

#include "ui/editor/EditorLayout.h"

#include <stdexcept>

namespace quorelle::ui
{
namespace
{

// Roles count from 0 in code but are shown from 1, so role 0 reads "V1".
juce::String roleName (int role)
{
    return "V" + juce::String (role + 1);
}

void addCardTexts (std::vector<ControlText>& texts, int role)
{
    const auto vn = roleName (role);
    // Names come from cardControlName, so a lookup matches whatever name that function gives the
    // card's member.
    const auto member = [role] (const char* name) { return cardControlName (role, name); };
    // Ids keep the zero-based role: role 2's lock button gets "role.2.lock", while its text says
    // "Lock V3".
    const auto id = [role] (const char* action) { return "role." + juce::String (role) + "." + action; };
    texts.push_back (
        { member ("muteButton"), id ("mute"), {}, "Mute this role in preview (export remains complete)." });
    texts.push_back ({ member ("soloButton"), id ("solo"), {}, "Solo this role in preview." });
    texts.push_back ({ member ("lockButton"), id ("lock"), "Lock " + vn,
                       "Freeze exact MIDI of this role; other roles adapt around it." });
    texts.push_back ({ member ("varyButton"), id ("refresh"), "Create a variation of " + vn,
                       "Variate only this unlocked role while keeping other roles fixed." });
    texts.push_back ({ member ("playButton"), id ("play"), "Play or stop " + vn,
                       "Play or stop only " + vn + " without changing the preview mix." });
    texts.push_back ({ member ("exportRoleButton"), id ("export"), "Export MIDI for " + vn,
                       "Export this role as an individual SMF Type 1 MIDI file." });
    texts.push_back ({ member ("dragButton"), id ("drag"), {}, "Drag this role's MIDI directly into your DAW." });
}

// Adds one entry per pill, named by indexedControlName, with the id prefix plus the index; every
// pill in the group shares one tooltip. For example, "voices.pill." with a count of 3 gives the
// ids "voices.pill.0" to "voices.pill.2".
void addPills (std::vector<ControlText>& texts, const char* member, const char* id, int count, const char* tooltip)
{
    for (int i = 0; i < count; ++i)
    {
        const auto index = juce::String (i);
        texts.push_back ({ indexedControlName (member, i), juce::String (id) + index, {}, tooltip });
    }
}

std::vector<ControlText> buildTexts()
{
    std::vector<ControlText> texts {
        // Header and source row. On Linux the compressed formats are decoded by
        // FFmpeg, so the tooltip names that instead of a system decoder.
        { "chooseButton",
          "source.choose",
          {},
          "Import a WAV, AIFF, FLAC, Ogg Vorbis, Opus, MP3 or MIDI file. M4A, AAC, WMA and MP4 are decoded through "
          "FFmpeg." },
        { "captureButton",
          "source.capture",
          {},
          "Capture routed Sidechain Audio or MIDI into Quorelle (up to 30 seconds). Press again to stop." },
        { "sourcePlayButton", "source.play", "Audition source audio",
          "Audition the loaded audio sample directly inside Quorelle." },
        { "helpButton", "help", {}, "Open Guide, Controls, Recipes and About. Escape closes help." },
        { "settingsButton", "settings", {}, "UI scale, help and support info." },
        { "undoButton", "history.undo", {}, "Undo the last source import, correction, composition or lock change." },
        { "redoButton", "history.redo", {}, "Redo the next session step." },
        { "workspaceButton",
          "workspace",
          {},
          "Manage multiple sources, relink files, recall saved ideas, MIDI channels & CC expression." },
        { "generateButton",
          "composition.generate",
          {},
          "Compose 1, 2 or 3 complementary MIDI voices from one shared musical plan." },
        { "cancelButton", "operation.cancel", {}, "Cancel current analysis/generation and keep previous state." },
    };

    addPills (texts, "modePills", "mode.pill.", 4, "Select musical function of the ensemble: Auto, Arp, Pad or Line.");
    addPills (texts, "voicePills", "voices.pill.", 3,
              "Compose 1, 2 or 3 complementary MIDI tracks from one shared plan.");
    // The logic pills are added with empty tooltips, and the last four entries are then
    // overwritten from logicPillTooltip. This relies on addPills having appended exactly four
    // entries just before.
    addPills (texts, "logicPills", "logic.pill.", 4, "");
    for (int i = 0; i < 4; ++i)
        texts[texts.size() - 4 + static_cast<std::size_t> (i)].tooltip = logicPillTooltip (i);
    addPills (texts, "moodPills", "mood.pill.", 5, "Creative mood direction blended with your source DNA.");

    // Several pickers and sliders here get an empty id and an empty third text, only a tooltip.
    texts.insert (
        texts.end(),
        {
            { "moodBlendSlider",
              {},
              {},
              "Mood Blend: 0% stays strictly close to Source DNA; 100% applies full Mood Palette character." },
            { "feelBox",
              {},
              {},
              "Rhythmic engine architecture: Follow Source groove, Bjorklund Euclidean, 3:4 Polyrhythm, Syncopated "
              "16th or Triplet." },
            { "scaleBox",
              {},
              {},
              "Scale constraint: Auto uses detected key/mode or open intervals; choose any scale to guide "
              "composition." },
            { "ensembleButton", "preview.play", "Play or stop ensemble",
              "Play or stop the ensemble mix. Host Sync follows the DAW while its transport runs." },
            { "variateButton",
              "composition.variate",
              {},
              "Keep the current architectural idea and vary unlocked roles within Deviation." },
            { "newIdeaButton",
              "composition.newIdea",
              {},
              "Explore a genuinely different phrase, rhythm and register architecture fitting the source." },
        });

    // Roles 0 to 2, seven entries each, appended in role order after the pickers.
    for (int role = 0; role < 3; ++role)
        addCardTexts (texts, role);

    // The macro sliders' names are written out as literals with the index in brackets, and their
    // third text repeats the id.
    texts.insert (
        texts.end(),
        {
            { "macroSliders[0]", "variation.distance", "variation.distance",
              "Deviation: How far Variate moves within the existing musical idea." },
            { "macroSliders[1]", "density.bias", "density.bias", "Density: Event budget and rhythmic breathing room." },
            { "macroSliders[2]", "groove.adherence", "groove.adherence",
              "Groove: How tightly generated roles follow the source onset pocket & kick." },
            { "macroSliders[3]", "preview.level", "preview.level",
              "Preview Level: Volume of Quorelle's internal 3-timbre preview synth." },
            { "tensionSlider",
              {},
              {},
              "Tension: Controls harmonic richness (0% = open 5ths/triads, 50% = 7ths/sus, 100% = "
              "9ths/11ths/colour)." },
            { "motionSlider",
              {},
              {},
              "Motion: Phrase velocity arcs, subtle swing/microtiming, and CC1/CC11/CC74 sweep depth." },
            { "identityToggle", {}, {}, "Keep source motif contour in generated compositions." },
            { "hostSyncToggle", {}, {}, "Sync preview playback to DAW transport; disable for free-running audition." },
            { "advancedButton",
              "advanced",
              {},
              "Open source corrections (Key, BPM, Seed, Capture Routing, Offsets) and Variation Dimensions." },
            { "detailsButton",
              "details",
              {},
              "Inspect full TrackDNA telemetry, HPSS/key confidence, joint scores and MIDI event table." },
            { "exportPartsButton",
              "export.parts",
              {},
              "Export each active MIDI role as a separate file into a chosen folder." },
            { "dragAllButton",
              "drag.all",
              {},
              "Drag a combined multi-track SMF Type 1 MIDI file directly into your DAW." },
            { "exportButton",
              "export.all",
              {},
              "Save a combined Type 1 MIDI file with conductor tempo/meter map and all roles." },
            // The drawer.
            { "centreBox", {}, {}, "Override detected pitch centre without assuming a scale." },
            { "bpmEditor", {}, {}, "Use 0 for automatic source/host BPM, or enter 20-300 BPM." },
            { "seedEditor", {}, {}, "Deterministic seed: same source + settings + seed reproduces identical MIDI." },
            { "offsetsEditor", {}, {}, "Comma-separated nonnegative start offsets in beats for each imported source." },
            { "applyButton", "source.corrections", {}, "Apply Key, BPM, Seed and Source Offsets (undoable)." },
            { "doneButton", "advanced.close", {}, "Close Corrections & Variation panel." },
        });
    return texts;
}

} // namespace

// Any pill outside 0 to 3 gets an empty string instead of an index past the four tooltips.
juce::String logicPillTooltip (int pill)
{
    static const char* const tooltips[] = {
        "Layer: Vertically separated harmonic stacking and rich voice-led chords.",
        "Interlock: Hocket / Kotekan complementarity - V2 fills V1's rhythmic gaps, V3 adds polyrhythmic accents.",
        "Counterpoint: Independent rhythmic voices with contrary motion and barline suspensions.",
        "Call & Response: Antiphonal phrasing where V1 opens each phrase and V2 answers & resolves.",
    };
    return juce::isPositiveAndBelow (pill, 4) ? juce::String (tooltips[pill]) : juce::String();
}

// The static is built on the first call; C++ runs that initialisation once even when first calls
// overlap, and every later call returns the same vector.
const std::vector<ControlText>& controlTexts()
{
    static const auto texts = buildTexts();
    return texts;
}

// A linear search by member name in which the first match wins. An unknown name throws
// std::logic_error with the control's name in its message.
const ControlText& controlText (const juce::String& control)
{
    for (const auto& text : controlTexts())
        if (text.control == control)
            return text;
    throw std::logic_error (("no control texts for " + control).toStdString());
}

} // namespace quorelle::ui
