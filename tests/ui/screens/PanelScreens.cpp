// Pictures of the editor's panels and controls with fixture sessions, for a
// person to look at: clipped text, overlaps, contrast. Each sheet is written at
// the editor's smallest, design and largest scale (960, 1180 and 1770 wide).
//
//     build/tests/ui/quorelle_ui_screens <folder>
//
// Exits non-zero when a picture cannot be written or comes out blank.

#include "engine/Engine.h"
#include "support/ComposerFixtures.h"
#include "ui/cards/RoleCard.h"
#include "ui/drawer/AdvancedDrawer.h"
#include "ui/lanes/EnsembleOverview.h"
#include "ui/sourcepanel/SourcePanel.h"
#include "ui/theme/ButtonIcons.h"
#include "ui/theme/Palette.h"
#include "ui/theme/Theme.h"
#include "ui/theme/UiFont.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <iostream>
#include <memory>

namespace
{

using namespace quorelle;
using namespace quorelle::ui;

// Scale factors relative to the 1180 design width: about 0.814 for 960 and 1.5 for 1770. They pair
// by index with scaleNames.
constexpr float editorScales[] = { 960.0f / 1180.0f, 1.0f, 1770.0f / 1180.0f };
const char* const scaleNames[] = { "960", "1180", "1770" };

// A page in the editor's background colour that holds the components of one sheet.
struct Sheet : juce::Component
{
    // The theme is set on the sheet so its children inherit it. The destructor clears it so the
    // component no longer refers to the theme once it goes away.
    Sheet (Theme& theme, int width, int height)
    {
        setLookAndFeel (&theme);
        setSize (width, height);
    }
    ~Sheet() override { setLookAndFeel (nullptr); }

    // Captions are painted text, not child components, so they cost nothing to move or clear.
    void paint (juce::Graphics& g) override
    {
        g.fillAll (palette::background);
        for (const auto& caption : captions)
        {
            g.setColour (palette::textDim);
            g.setFont (uiFont (10.0f, juce::Font::bold));
            g.drawText (caption.text, caption.area, juce::Justification::centredLeft);
        }
    }

    // Takes ownership, places and shows the component, then returns a reference for further setup.
    // The reference stays valid as owned grows because the vector moves only the unique_ptrs, not
    // the components.
    template <typename C>
    C& add (std::unique_ptr<C> component, juce::Rectangle<int> bounds)
    {
        auto& added = *component;
        added.setBounds (bounds);
        addAndMakeVisible (added);
        owned.push_back (std::move (component));
        return added;
    }

    void caption (juce::String text, juce::Rectangle<int> area) { captions.push_back ({ std::move (text), area }); }

    struct Caption
    {
        juce::String text;
        juce::Rectangle<int> area;
    };
    std::vector<Caption> captions;
    // owned holds components added through add. cards keeps each RoleCard alive, because addCards
    // adds the card's members to the sheet directly.
    std::vector<std::unique_ptr<juce::Component>> owned;
    std::vector<std::unique_ptr<RoleCard>> cards;
};

// The panel texts as the editor fills them from a session.
void fillSourcePanel (SourcePanel& panel, const SessionState& session)
{
    const auto& dna = session.analysis;
    panel.hasSource = true;
    panel.hasAudio = dna.audioOnly;
    std::copy (dna.overview.begin(), dna.overview.end(), panel.waveform.begin());
    juce::StringArray names;
    for (const auto& source : session.sources)
        names.add (source.name);
    // One source shows its own name; otherwise the count is shown, for example "3 ALIGNED
    // SOURCES".
    panel.headline = session.sources.size() == 1 ? names[0] : juce::String (names.size()) + " ALIGNED SOURCES";
    panel.infoLine = names.joinIntoString ("  /  ") + (dna.audioOnly ? "   [HPSS Audio DNA]" : "   [Exact MIDI DNA]");
    // Below 0.6 confidence the key reads "Uncertain"; the scale name is added only when confident
    // and mode is above 0. The percentage is rounded, so 0.834 shows "83%".
    auto key = dna.tonicConfidence < 0.6 ? juce::String ("Uncertain") : pitchClassName (dna.tonic);
    if (dna.tonicConfidence >= 0.6 && dna.mode > 0)
        key += " " + scaleName (dna.mode);
    panel.keyText = "Key: " + key + " (" + juce::String (juce::roundToInt (dna.tonicConfidence * 100.0)) + "%)";
    // One decimal, plus "?" when tempo confidence is under 0.6. For example, 120 at 0.5 shows
    // "BPM: 120.0?".
    panel.bpmText = "BPM: " + juce::String (dna.bpm, 1) + (dna.bpmConfidence < 0.6 ? "?" : "");
    panel.lengthText = "Length: " + juce::String (dna.bars.size()) + " bars (" + juce::String (dna.meterNumerator) + "/"
                       + juce::String (dna.meterDenominator) + ")";
    panel.moodText = "Mood: " + (dna.moods.empty() ? juce::String ("Follow Source") : dna.moods.front().tag);
}

// hasSource is left as constructed; only the texts are set.
void fillEmptySourcePanel (SourcePanel& panel)
{
    panel.headline = "DROP AUDIO / MIDI / STEMS";
    panel.infoLine = "WAV / AIFF / FLAC / OGG / OPUS / MP3 / M4A / AAC / WMA / MP4 / MIDI";
    panel.keyText = "Key: --";
    panel.bpmText = "BPM: --";
    panel.lengthText = "Length: --";
    panel.moodText = "Mood: Follow Source";
}

// Each name in flags becomes a true component property. A role of 0 or more is stored as the
// roleColour property, and -1 leaves it unset.
std::unique_ptr<juce::TextButton> button (juce::String text, std::initializer_list<const char*> flags = {},
                                          int role = -1)
{
    auto b = std::make_unique<juce::TextButton> (text);
    for (const auto* name : flags)
        b->getProperties().set (name, true);
    if (role >= 0)
        b->getProperties().set ("roleColour", role);
    return b;
}

// The value is set without notification so no listener fires while the sheet is built.
std::unique_ptr<juce::Slider> knob (double value)
{
    auto s = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    s->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 64, 18);
    s->setRange (0.0, 1.0);
    s->setNumDecimalPlacesToDisplay (2);
    s->setValue (value, juce::dontSendNotification);
    return s;
}

// The text box is 44 px wide when placed right and 64 px otherwise. With NoTextBox no style is set
// at all.
std::unique_ptr<juce::Slider> fader (double value, bool filmstrip, juce::Slider::TextEntryBoxPosition box)
{
    auto s = std::make_unique<juce::Slider> (juce::Slider::LinearHorizontal, box);
    if (box != juce::Slider::NoTextBox)
        s->setTextBoxStyle (box, false, box == juce::Slider::TextBoxRight ? 44 : 64, 18);
    s->setRange (0.0, 1.0);
    s->setNumDecimalPlacesToDisplay (2);
    s->setValue (value, juce::dontSendNotification);
    s->getProperties().set ("useFilmstrip", filmstrip);
    return s;
}

// All positions are fixed in design pixels. The three role rows sit 385 px apart, the same spacing
// addCards uses for the cards.
void buildControls (Sheet& sheet)
{
    sheet.caption ("BUTTONS", { 20, 10, 300, 14 });
    sheet.add (button ("GENERATE", { "primary" }), { 20, 30, 170, 40 });
    auto& disabledPrimary = sheet.add (button ("NEW IDEA", { "primary" }), { 200, 30, 130, 40 });
    disabledPrimary.setEnabled (false);
    sheet.add (button ("Auto Companion", { "pill" }), { 340, 34, 120, 30 });
    auto& on = sheet.add (button ("Layer", { "pill" }), { 470, 34, 100, 30 });
    on.setToggleState (true, juce::dontSendNotification);
    auto& offPill = sheet.add (button ("Undo", {}), { 580, 34, 70, 30 });
    offPill.setEnabled (false);
    // Each row toggles a different button on (lock on row 0, play on row 1, mute on row 2), so
    // each role colour is seen in both states.
    for (int r = 0; r < 3; ++r)
    {
        const auto x = 20 + 385 * r;
        auto& play = sheet.add (button ({}, {}, r), { x, 90, 30, 26 });
        setIcon (play, icon::playStop, "Play");
        play.setToggleState (r == 1, juce::dontSendNotification);
        auto& mute = sheet.add (button ("M", {}, r), { x + 36, 90, 30, 26 });
        mute.setToggleState (r == 2, juce::dontSendNotification);
        sheet.add (button ("S", {}, r), { x + 72, 90, 30, 26 });
        auto& lock = sheet.add (button ({}, {}, r), { x + 108, 90, 30, 26 });
        setIcon (lock, icon::lock, "Lock");
        lock.setToggleState (r == 0, juce::dontSendNotification);
        auto& vary = sheet.add (button ({}, {}, r), { x + 144, 90, 30, 26 });
        setIcon (vary, icon::vary, "Vary");
        auto& exportButton = sheet.add (button ({}, {}, r), { x + 180, 90, 30, 26 });
        setIcon (exportButton, icon::exportMidi, "Export");
        auto drag = std::make_unique<DragButton> ("DRAG MIDI");
        drag->getProperties().set ("accentOutline", true);
        drag->getProperties().set ("roleColour", r);
        sheet.add (std::move (drag), { x + 216, 90, 130, 26 });
    }
    auto& audition = sheet.add (button ("AUDITION", {}), { 20, 130, 130, 28 });
    setIcon (audition, icon::playStop, "Audition source audio");
    auto& exportAll = sheet.add (button ("EXPORT MIDI", { "accentOutline" }), { 160, 130, 150, 28 });
    setIcon (exportAll, icon::exportMidi, "Export MIDI");

    sheet.caption ("TOGGLES AND MENUS", { 20, 176, 300, 14 });
    auto& loop = sheet.add (std::make_unique<juce::ToggleButton> ("Perfect loop"), { 20, 196, 150, 26 });
    loop.setToggleState (true, juce::dontSendNotification);
    sheet.add (std::make_unique<juce::ToggleButton> ("CC74 filter"), { 180, 196, 150, 26 });
    auto& off = sheet.add (std::make_unique<juce::ToggleButton> ("Structure"), { 340, 196, 150, 26 });
    off.setEnabled (false);
    auto combo = std::make_unique<juce::ComboBox>();
    combo->addItem ("Follow Source", 1);
    combo->setSelectedId (1, juce::dontSendNotification);
    sheet.add (std::move (combo), { 500, 195, 134, 28 });
    auto label = std::make_unique<juce::Label> (juce::String(), "Centre override");
    label->setColour (juce::Label::textColourId, palette::textDim);
    sheet.add (std::move (label), { 650, 198, 160, 22 });

    sheet.caption ("KNOBS AND FADERS", { 20, 240, 300, 14 });
    // Both ends, a quarter and the middle of the 0 to 1 range.
    const double values[] = { 0.0, 0.25, 0.5, 1.0 };
    for (int k = 0; k < 4; ++k)
        sheet.add (knob (values[k]), { 20 + 110 * k, 260, 98, 110 });
    sheet.add (fader (0.7, true, juce::Slider::TextBoxBelow), { 470, 270, 240, 44 });
    sheet.add (fader (0.3, true, juce::Slider::TextBoxBelow), { 470, 320, 240, 44 });
    sheet.add (fader (0.55, false, juce::Slider::TextBoxRight), { 730, 280, 240, 24 });
    sheet.add (fader (0.65, false, juce::Slider::NoTextBox), { 730, 320, 140, 24 });
}

// Paints a header strip over the top 52 px. main moves the controls down by 60 px to clear it.
struct LogoSheet : Sheet
{
    using Sheet::Sheet;
    void paint (juce::Graphics& g) override
    {
        Sheet::paint (g);
        // The reference cast throws if the look and feel is not a Theme; the Sheet constructor
        // sets one.
        auto& theme = dynamic_cast<Theme&> (getLookAndFeel());
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff13151a), 0.0f, palette::background, 54.0f));
        g.fillRect (0, 0, getWidth(), 52);
        theme.drawLogo (g, { 20.0f, 12.0f, 188.0f, 26.0f }, 1.0f);
        g.setColour (palette::outline.brighter (0.25f));
        g.fillRect (218, 15, 1, 22);
        g.setColour (palette::text);
        g.setFont (uiFont (16.0f, juce::Font::bold));
        g.drawText ("QUORELLE", 230, 14, 112, 24, juce::Justification::centredLeft);
        g.setColour (palette::textDim);
        g.setFont (uiFont (10.5f, juce::Font::plain));
        g.drawText ("INTELLIGENT MIDI INSTRUMENT", 344, 16, 240, 20, juce::Justification::centredLeft);
        g.setColour (palette::accent.withAlpha (0.75f));
        g.fillRect (16, 52, getWidth() - 32, 1);
    }
};

// One badge per role index, 0 to 2.
const char* const badges[] = { "ANCHOR", "SUPPORT", "ACCENT" };

// The role cards' inner parts as the editor places them, without its card frames.
void addCards (Sheet& sheet, const Composition& composition, const TrackDna& dna, int voices, int top)
{
    for (int r = 0; r < roleCount; ++r)
    {
        const auto x = 32 + 385 * r;
        auto card = std::make_unique<RoleCard>();
        const auto has = r < voices;
        const auto& role = composition.roles[static_cast<std::size_t> (r)];
        card->nameLabel.setText ("V" + juce::String (r + 1) + "  " + (has ? role.name : "Complementary Part " + juce::String (r + 1)),
                                 juce::dontSendNotification);
        card->nameLabel.setFont (uiFont (13.0f, juce::Font::bold));
        card->nameLabel.setColour (juce::Label::textColourId, roleColour (r));
        card->badgeLabel.setFont (uiFont (10.0f, juce::Font::bold));
        card->badgeLabel.setText (badges[r], juce::dontSendNotification);
        card->badgeLabel.setJustificationType (juce::Justification::centred);
        card->badgeLabel.setColour (juce::Label::textColourId, roleColour (r));
        card->descriptionLabel.setText (has ? role.description : juce::String ("Select more outputs to compose this part."),
                                        juce::dontSendNotification);
        card->descriptionLabel.setColour (juce::Label::textColourId, palette::textDim);
        card->descriptionLabel.setFont (uiFont (10.8f, juce::Font::plain));
        card->descriptionLabel.setJustificationType (juce::Justification::topLeft);
        card->lane.roleIndex = r;
        card->lane.active = has;
        card->lane.bars = &dna.bars;
        if (has)
        {
            card->lane.notes = role.notes;
            card->lane.lengthTicks = composition.length;
        }
        // The rects pair by index with parts: name, badge, description and lane. The lane fills
        // top+27 to top+95 and the description starts below it at top+99.
        const juce::Rectangle<int> bounds[] = { { x, top, 200, 22 },       { x + 208, top + 1, 138, 20 },
                                                { x, top + 99, 346, 28 }, { x, top + 27, 346, 68 } };
        juce::Component* parts[] = { &card->nameLabel, &card->badgeLabel, &card->descriptionLabel, &card->lane };
        for (int i = 0; i < 4; ++i)
        {
            parts[i]->setBounds (bounds[i]);
            sheet.addAndMakeVisible (parts[i]);
        }
        juce::TextButton* buttons[] = { &card->playButton, &card->muteButton, &card->soloButton, &card->lockButton,
                                        &card->varyButton, &card->exportRoleButton };
        // A glyph of 0 leaves that button without an icon.
        const int glyphs[] = { icon::playStop, 0, 0, icon::lock, icon::vary, icon::exportMidi };
        for (int i = 0; i < 6; ++i)
        {
            if (glyphs[i] != 0)
                setIcon (*buttons[i], glyphs[i], "role");
            buttons[i]->getProperties().set ("roleColour", r);
            buttons[i]->setEnabled (has);
            // Buttons step 34 px from the card's left edge (0, 34 … 170), leaving room for the
            // drag button at x+216.
            buttons[i]->setBounds (x + 34 * i, top + 131, 30, 24);
            sheet.addAndMakeVisible (buttons[i]);
        }
        card->dragButton.getProperties().set ("accentOutline", true);
        card->dragButton.getProperties().set ("roleColour", r);
        card->dragButton.setEnabled (has);
        card->dragButton.setBounds (x + 216, top + 131, 130, 24);
        sheet.addAndMakeVisible (card->dragButton);
        // The card is kept only to own the parts now shown on the sheet.
        sheet.cards.push_back (std::move (card));
    }
}

// Composes on a copy, so the caller's session is left unchanged; the copy gets three voices with
// Interlock logic.
Composition composeThree (const SessionState& session)
{
    Intent intent;
    intent.voices = 3;
    intent.ensembleLogic = EnsembleLogic::Interlock;
    auto state = session;
    state.intent = intent;
    return compose (state, intent, Operation::Generate, {}, -1);
}

// Samples every third pixel in both directions and calls the image blank when every sample equals
// the top-left pixel.
bool isBlank (const juce::Image& image)
{
    const auto first = image.getPixelAt (0, 0);
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            if (image.getPixelAt (x, y) != first)
                return false;
    return true;
}

// Writes three PNGs named name-960, name-1180 and name-1770. The result is false if any of them
// fails, but all three are still attempted.
bool writeSheet (juce::Component& sheet, const juce::File& folder, const juce::String& name)
{
    // Children added after the sheet took the theme have not heard of it yet;
    // the editor's children hear of it when the editor sets its look and feel.
    sheet.sendLookAndFeelChange();
    bool ok = true;
    for (int s = 0; s < 3; ++s)
    {
        // The snapshot scales the whole sheet, so a 1180 by 300 sheet at 1.5 gives a 1770 by 450
        // image.
        const auto image = sheet.createComponentSnapshot (sheet.getLocalBounds(), true, editorScales[s]);
        const auto file = folder.getChildFile (name + "-" + scaleNames[s] + ".png");
        // A JUCE FileOutputStream appends to an existing file, so the old picture is deleted
        // first.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        const auto written = out.openedOk() && png.writeImageToStream (image, out);
        // Flushing before reading the status lets a failed write show up in getStatus.
        out.flush();
        if (! written || ! out.getStatus().wasOk() || isBlank (image))
        {
            std::cerr << "bad picture " << file.getFullPathName() << "\n";
            ok = false;
        }
    }
    return ok;
}

} // namespace

int main (int argc, char* argv[])
{
    // Exit code 2 means a usage error; 1 means a picture or the folder failed.
    if (argc != 2)
    {
        std::cerr << "usage: quorelle_ui_screens <folder>\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    // The run stops if the output folder cannot be made.
    if (! folder.createDirectory())
        return 1;

    // The theme is declared before every sheet, so it outlives all of them.
    Theme theme;
    bool ok = true;

    {
        // Built at 400 high with the plain control layout, then shifted and resized below.
        LogoSheet sheet (theme, 1180, 400);
        buildControls (sheet);
        // Every control moves down 60 px, so the captions are redone at shifted spots: 10 to 70,
        // 176 to 236, 240 to 300.
        for (auto* child : sheet.getChildren())
            child->setTopLeftPosition (child->getX(), child->getY() + 60);
        sheet.captions.clear();
        sheet.caption ("BUTTONS", { 20, 70, 300, 14 });
        sheet.caption ("TOGGLES AND MENUS", { 20, 236, 300, 14 });
        sheet.caption ("KNOBS AND FADERS", { 20, 300, 300, 14 });
        // 440 fits the shifted knobs, whose bottom is now 260 + 110 + 60 = 430.
        sheet.setSize (1180, 440);
        // writeSheet is on the left of &&, so it still runs after an earlier failure.
        ok = writeSheet (sheet, folder, "controls") && ok;
    }

    {
        // The artwork up close, at three times the design size.
        Sheet sheet (theme, 400, 130);
        sheet.add (knob (0.0), { 10, 10, 98, 110 });
        sheet.add (knob (0.62), { 120, 10, 98, 110 });
        sheet.add (fader (0.4, true, juce::Slider::TextBoxBelow), { 230, 30, 160, 44 });
        // Same reason as in writeSheet: the children added here have not yet heard of the theme.
        sheet.sendLookAndFeelChange();
        // A single picture at scale 3, not the three editor scales.
        const auto image = sheet.createComponentSnapshot (sheet.getLocalBounds(), true, 3.0f);
        const auto file = folder.getChildFile ("artwork-closeup.png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        ok = out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out) && ok;
    }

    // The MIDI session's composition feeds every role sheet below.
    const auto midi = test::analysedMidiLoop();
    auto audioSession = test::analysedAudioLoop();
    const auto composition = composeThree (midi);

    {
        Sheet sheet (theme, 1180, 560);
        sheet.caption ("EMPTY", { 20, 4, 300, 14 });
        fillEmptySourcePanel (sheet.add (std::make_unique<SourcePanel>(), { 20, 20, 1140, 120 }));
        sheet.caption ("MIDI SOURCE ANALYSED", { 20, 144, 300, 14 });
        fillSourcePanel (sheet.add (std::make_unique<SourcePanel>(), { 20, 160, 1140, 120 }), midi);
        sheet.caption ("AUDIO SOURCE PLAYING, BUSY", { 20, 284, 300, 14 });
        auto& audio = sheet.add (std::make_unique<SourcePanel>(), { 20, 300, 1140, 120 });
        fillSourcePanel (audio, audioSession);
        // Forced on so the audio look shows regardless of the fixture's flag.
        audio.hasAudio = true;
        // The fixture's frames carry no level overview: draw a decaying pulse per beat.
        for (std::size_t i = 0; i < audio.waveform.size(); ++i)
            audio.waveform[i] = 0.25f + 0.7f * std::exp (-0.35f * static_cast<float> (i % 16));
        audio.playPosition = 0.4f;
        audio.busy = true;
        sheet.caption ("FILES DRAGGED OVER", { 20, 424, 300, 14 });
        auto& hover = sheet.add (std::make_unique<SourcePanel>(), { 20, 440, 1140, 120 });
        fillEmptySourcePanel (hover);
        hover.dragHover = true;
        ok = writeSheet (sheet, folder, "source-panel") && ok;
    }

    // Three voices show all cards filled, one voice shows two placeholder cards, and zero voices
    // shows an empty overview with only bar lines.
    for (const int voices : { 3, 1, 0 })
    {
        Sheet sheet (theme, 1180, 300);
        auto& overview = sheet.add (std::make_unique<EnsembleOverview>(), { 308, 20, 840, 88 });
        overview.bars = &midi.analysis.bars;
        if (voices > 0)
        {
            overview.voiceCount = voices;
            overview.lengthTicks = composition.length;
            overview.phraseStarts = composition.plan.phrases;
            for (int r = 0; r < voices; ++r)
                overview.roleNotes[static_cast<std::size_t> (r)] = composition.roles[static_cast<std::size_t> (r)].notes;
            overview.playPosition = 0.3f;
        }
        // Cards start at 130, below the overview, which ends at 108.
        addCards (sheet, composition, midi.analysis, voices, 130);
        ok = writeSheet (sheet, folder, "roles-" + juce::String (voices) + "-voices") && ok;
    }

    {
        Sheet sheet (theme, 1180, 820);
        fillSourcePanel (sheet.add (std::make_unique<SourcePanel>(), { 20, 62, 1140, 120 }), midi);
        // Added last, the drawer is drawn over the whole sheet, including the source panel under
        // it.
        sheet.add (std::make_unique<AdvancedDrawer>(), { 0, 0, 1180, 820 });
        ok = writeSheet (sheet, folder, "advanced-drawer") && ok;
    }

    std::cout << "pictures in " << folder.getFullPathName() << "\n";
    return ok ? 0 : 1;
}
