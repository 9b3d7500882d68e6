/*
 * Walks every control in the editor's content and checks its title and tooltip against a table
 * keyed by component id, plus a list of tooltips carried by controls that have no id. Further
 * tests check that the macro sliders and two toggles follow their parameters, and that the
 * corrections drawer's fields start with the right texts and limit what is typed. walk visits
 * descendants depth-first, each parent before its children. The table test records every id and
 * id-less tooltip it meets, so it can report duplicates during the walk and missing entries at the
 * end.
 */
#include "EditorFixture.h"

#include <gtest/gtest.h>

#include <map>

namespace quorelle::test
{
namespace
{

struct Expected
{
    // The accessible title and the tooltip expected for one control.
    juce::String title, tooltip;
};

// Every control with a component id, as the window must show it.
std::map<juce::String, Expected> expectedControls()
{
    // Twenty-four fixed ids; the four macro sliders use their own id as their title.
    std::map<juce::String, Expected> table {
        { "source.choose",
          { "CHOOSE FILES", "Import a WAV, AIFF, FLAC, Ogg Vorbis, Opus, MP3 or MIDI file. M4A, AAC, WMA and MP4 are "
                            "decoded through FFmpeg." } },
        { "source.capture",
          { "CAPTURE",
            "Capture routed Sidechain Audio or MIDI into Quorelle (up to 30 seconds). Press again to stop." } },
        { "source.play", { "Audition source audio", "Audition the loaded audio sample directly inside Quorelle." } },
        { "help", { "?", "Open Guide, Controls, Recipes and About. Escape closes help." } },
        { "settings", { "SET", "UI scale, help and support info." } },
        { "history.undo", { "UNDO", "Undo the last source import, correction, composition or lock change." } },
        { "history.redo", { "REDO", "Redo the next session step." } },
        { "workspace",
          { "SOURCES / IDEAS",
            "Manage multiple sources, relink files, recall saved ideas, MIDI channels & CC expression." } },
        { "composition.generate",
          { "GENERATE", "Compose 1, 2 or 3 complementary MIDI voices from one shared musical plan." } },
        { "operation.cancel", { "CANCEL", "Cancel current analysis/generation and keep previous state." } },
        { "preview.play",
          { "Play or stop ensemble",
            "Play or stop the ensemble mix. Host Sync follows the DAW while its transport runs." } },
        { "composition.variate",
          { "VARIATE", "Keep the current architectural idea and vary unlocked roles within Deviation." } },
        { "composition.newIdea",
          { "NEW IDEA",
            "Explore a genuinely different phrase, rhythm and register architecture fitting the source." } },
        { "variation.distance",
          { "variation.distance", "Deviation: How far Variate moves within the existing musical idea." } },
        { "density.bias", { "density.bias", "Density: Event budget and rhythmic breathing room." } },
        { "groove.adherence",
          { "groove.adherence", "Groove: How tightly generated roles follow the source onset pocket & kick." } },
        { "preview.level",
          { "preview.level", "Preview Level: Volume of Quorelle's internal 3-timbre preview synth." } },
        { "advanced",
          { "ADVANCED",
            "Open source corrections (Key, BPM, Seed, Capture Routing, Offsets) and Variation Dimensions." } },
        { "details",
          { "DETAILS", "Inspect full TrackDNA telemetry, HPSS/key confidence, joint scores and MIDI event table." } },
        { "export.parts", { "EXPORT PARTS", "Export each active MIDI role as a separate file into a chosen folder." } },
        { "drag.all", { "DRAG ALL", "Drag a combined multi-track SMF Type 1 MIDI file directly into your DAW." } },
        { "export.all",
          { "EXPORT MIDI", "Save a combined Type 1 MIDI file with conductor tempo/meter map and all roles." } },
        { "source.corrections", { "APPLY CORRECTIONS", "Apply Key, BPM, Seed and Source Offsets (undoable)." } },
        { "advanced.close", { "DONE", "Close Corrections & Variation panel." } },
    };

    // Ids mode.pill.0 to mode.pill.3 share one tooltip and are titled by mode name in this order.
    const char* const modes[] = { "Auto", "Arp", "Pad", "Line" };
    for (int i = 0; i < 4; ++i)
        table["mode.pill." + juce::String (i)] = { modes[i],
                                                   "Select musical function of the ensemble: Auto, Arp, Pad or Line." };
    // The voice pills are titled 1, 2 and 3 while their ids run from 0 to 2.
    for (int i = 0; i < 3; ++i)
        table["voices.pill." + juce::String (i)] = {
            juce::String (i + 1), "Compose 1, 2 or 3 complementary MIDI tracks from one shared plan."
        };
    // Unlike the other pill groups, each logic pill has its own tooltip; array index i becomes
    // logic.pill.i.
    const Expected logic[] = {
        { "Layer", "Layer: Vertically separated harmonic stacking and rich voice-led chords." },
        { "Interlock",
          "Interlock: Hocket / Kotekan complementarity - V2 fills V1's rhythmic gaps, V3 adds polyrhythmic accents." },
        { "Counterpoint", "Counterpoint: Independent rhythmic voices with contrary motion and barline suspensions." },
        { "Call & Response",
          "Call & Response: Antiphonal phrasing where V1 opens each phrase and V2 answers & resolves." },
    };
    for (int i = 0; i < 4; ++i)
        table["logic.pill." + juce::String (i)] = logic[i];
    // Five mood pills, mood.pill.0 to mood.pill.4, sharing one tooltip.
    const char* const moods[] = { "Follow Source", "Deep", "Hypnotic", "Mystic", "Transcendent" };
    for (int i = 0; i < 5; ++i)
        table["mood.pill." + juce::String (i)] = { moods[i], "Creative mood direction blended with your source DNA." };

    // Each of the three roles adds seven ids, role.r.mute to role.r.drag, with titles naming V1 to
    // V3, so the table totals 24 + 4 + 3 + 4 + 5 + 21 = 61 entries.
    for (int r = 0; r < 3; ++r)
    {
        const auto id = "role." + juce::String (r) + ".";
        const auto vn = "V" + juce::String (r + 1);
        table[id + "mute"] = { "M", "Mute this role in preview (export remains complete)." };
        table[id + "solo"] = { "S", "Solo this role in preview." };
        table[id + "lock"] = { "Lock " + vn, "Freeze exact MIDI of this role; other roles adapt around it." };
        table[id + "refresh"] = { "Create a variation of " + vn,
                                  "Variate only this unlocked role while keeping other roles fixed." };
        table[id + "play"] = { "Play or stop " + vn, "Play or stop only " + vn + " without changing the preview mix." };
        table[id + "export"] = { "Export MIDI for " + vn, "Export this role as an individual SMF Type 1 MIDI file." };
        table[id + "drag"] = { "DRAG MIDI", "Drag this role's MIDI directly into your DAW." };
    }
    return table;
}

// The controls without an id that carry a tooltip.
juce::StringArray expectedIdlessTooltips()
{
    // Eleven tooltips; the test requires each to appear exactly once among the controls without an
    // id.
    return {
        "Mood Blend: 0% stays strictly close to Source DNA; 100% applies full Mood Palette character.",
        "Rhythmic engine architecture: Follow Source groove, Bjorklund Euclidean, 3:4 Polyrhythm, Syncopated 16th or "
        "Triplet.",
        "Scale constraint: Auto uses detected key/mode or open intervals; choose any scale to guide composition.",
        "Tension: Controls harmonic richness (0% = open 5ths/triads, 50% = 7ths/sus, 100% = 9ths/11ths/colour).",
        "Motion: Phrase velocity arcs, subtle swing/microtiming, and CC1/CC11/CC74 sweep depth.",
        "Keep source motif contour in generated compositions.",
        "Sync preview playback to DAW transport; disable for free-running audition.",
        "Override detected pitch centre without assuming a scale.",
        "Use 0 for automatic source/host BPM, or enter 20-300 BPM.",
        "Deterministic seed: same source + settings + seed reproduces identical MIDI.",
        "Comma-separated nonnegative start offsets in beats for each imported source.",
    };
}

// Recursive pre-order walk: visit runs on a child before its own children, down to every leaf.
void walk (juce::Component& parent, const std::function<void (juce::Component&)>& visit)
{
    for (auto* child : parent.getChildren())
    {
        visit (*child);
        walk (*child, visit);
    }
}

juce::String tooltipOf (juce::Component& control)
{
    // A component that is not a SettableTooltipClient counts as having an empty tooltip.
    auto* client = dynamic_cast<juce::SettableTooltipClient*> (&control);
    return client != nullptr ? client->getTooltip() : juce::String();
}

TEST (EditorControls, EveryControlCarriesTheIdTitleAndTooltipOfTheTables)
{
    EditorFixture fixture;
    auto expected = expectedControls();
    const auto idless = expectedIdlessTooltips();
    juce::StringArray seenIds, seenIdless;

    walk (fixture.editor->getContent(),
          [&] (juce::Component& control)
          {
              const auto id = control.getComponentID();
              // Id-less controls are matched by tooltip alone, since they have no key in the
              // table.
              if (id.isEmpty())
              {
                  const auto tooltip = tooltipOf (control);
                  // a slider's text box and a combo box's label repeat their owner's tooltip
                  auto* owner = control.getParentComponent();
                  if (owner != nullptr && tooltipOf (*owner) == tooltip)
                      return;
                  // An id-less control without a tooltip, such as a plain container, is skipped.
                  if (tooltip.isNotEmpty())
                  {
                      EXPECT_TRUE (idless.contains (tooltip)) << tooltip;
                      EXPECT_FALSE (seenIdless.contains (tooltip)) << "twice: " << tooltip;
                      seenIdless.add (tooltip);
                  }
                  return;
              }
              const auto entry = expected.find (id);
              // An id that is not in the table fails the test, but the walk goes on to report the
              // remaining controls.
              if (entry == expected.end())
              {
                  ADD_FAILURE() << "unexpected id " << id;
                  return;
              }
              // A second control with the same id is reported, and its texts are still checked.
              EXPECT_FALSE (seenIds.contains (id)) << "twice: " << id;
              seenIds.add (id);
              EXPECT_EQ (control.getTitle(), entry->second.title) << id;
              EXPECT_EQ (tooltipOf (control), entry->second.tooltip) << id;
              // CANCEL shows only while a command runs
              EXPECT_EQ (control.isVisible(), id != "operation.cancel") << id;
          });

    // The table holds 61 ids, so exactly 61 distinct ids must have been seen; the loop below names
    // any that are missing.
    EXPECT_EQ (seenIds.size(), static_cast<int> (expected.size()));
    for (const auto& [id, entry] : expected)
        EXPECT_TRUE (seenIds.contains (id)) << "missing " << id;
    // Both lists are sorted the same way and joined, so equal strings mean the same set of id-less
    // tooltips, whatever the order of the walk.
    seenIdless.sort (false);
    auto wantedIdless = idless;
    wantedIdless.sort (false);
    EXPECT_EQ (seenIdless.joinIntoString ("\n"), wantedIdless.joinIntoString ("\n"));
}

// The slider with each macro's component id must show the denormalised parameter value right after
// the host-side change, within 1e-4.
TEST (EditorControls, TheMacroSlidersAreBoundToTheirParameters)
{
    EditorFixture fixture;
    auto& parameters = fixture.processor.parameters;
    for (const auto* id : { "variation.distance", "density.bias", "groove.adherence", "preview.level" })
    {
        juce::Slider* slider = nullptr;
        walk (fixture.editor->getContent(),
              [&] (juce::Component& control)
              {
                  if (control.getComponentID() == id)
                      slider = dynamic_cast<juce::Slider*> (&control);
              });
        ASSERT_NE (slider, nullptr) << id;
        auto* parameter = parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        // 0.8 is a normalised value; convertFrom0to1 maps it into the parameter's own range before
        // it is compared with the slider.
        parameter->setValueNotifyingHost (0.8f);
        EXPECT_NEAR (slider->getValue(), parameter->convertFrom0to1 (0.8f), 1e-4) << id;
    }
}

TEST (EditorControls, TheTwoTogglesFollowTheirParametersBothWays)
{
    EditorFixture fixture;
    auto& parameters = fixture.processor.parameters;
    struct Pair
    {
        const char* control;
        const char* parameter;
    };
    // These toggles are found by name through findControl and must have empty component ids, so
    // they fall outside the id table.
    for (const auto& pair : { Pair { "identityToggle", "identity.keep" }, Pair { "hostSyncToggle", "preview.sync" } })
    {
        auto* toggle = dynamic_cast<juce::ToggleButton*> (fixture.editor->findControl (pair.control));
        auto* parameter = parameters.getParameter (pair.parameter);
        ASSERT_TRUE (toggle && parameter) << pair.control;
        EXPECT_TRUE (toggle->getComponentID().isEmpty()) << pair.control;
        // The sequence false, true, false makes the toggle change state in both directions, not
        // just hold its starting value.
        for (const bool on : { false, true, false })
        {
            parameter->setValueNotifyingHost (on ? 1.0f : 0.0f);
            EXPECT_EQ (toggle->getToggleState(), on) << pair.control;
        }
        // A synchronous notification makes the toggle's change reach the parameter before the
        // check on the next line.
        toggle->setToggleState (true, juce::sendNotificationSync);
        EXPECT_EQ (parameter->getValue(), 1.0f) << pair.control;
    }
}

TEST (EditorControls, TheDrawerHoldsItsFieldsWithTheirLimitsAndStartTexts)
{
    EditorFixture fixture;
    auto& editor = *fixture.editor;
    auto* bpm = dynamic_cast<juce::TextEditor*> (editor.findControl ("bpmEditor"));
    auto* seed = dynamic_cast<juce::TextEditor*> (editor.findControl ("seedEditor"));
    auto* centre = dynamic_cast<juce::ComboBox*> (editor.findControl ("centreBox"));
    auto* routing = dynamic_cast<juce::ComboBox*> (editor.findControl ("routingBox"));
    ASSERT_TRUE (bpm && seed && centre && routing);
    EXPECT_EQ (bpm->getText(), "0.0"); // the first refresh shows the automatic tempo
    EXPECT_EQ (seed->getText(), "1");
    // Thirteen items: Auto centre followed by the twelve pitch names, ending with B.
    EXPECT_EQ (centre->getNumItems(), 13);
    EXPECT_EQ (centre->getItemText (0), "Auto centre");
    EXPECT_EQ (centre->getItemText (12), "B");
    // Item ids start at 1, so the selected id 1 is Auto centre.
    EXPECT_EQ (centre->getSelectedId(), 1);
    EXPECT_EQ (routing->getItemText (1), "MIDI Input");
    EXPECT_EQ (routing->getSelectedId(), 1);

    bpm->setText ("");
    // The filter keeps only digits and dots, up to seven characters: "120.5x9999" loses the x,
    // giving "120.59999", which is cut to "120.599".
    bpm->insertTextAtCaret ("120.5x9999");
    EXPECT_EQ (bpm->getText(), "120.599") << "seven characters of digits and dots";
    seed->setText ("");
    seed->insertTextAtCaret ("12345678901234.5");
    // Digits only, up to twelve: the sixteen typed characters lose the dot and everything after
    // the twelfth digit.
    EXPECT_EQ (seed->getText(), "123456789012");
}

} // namespace
} // namespace quorelle::test
