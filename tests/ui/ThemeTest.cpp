/*
 * Tests for the Theme look-and-feel: the UI font, the decoded artwork that every Theme shares and
 * its decode when no helper thread can start, the logo, button faces for each state and property,
 * knob and fader filmstrip frame choice, fonts for labels and combo boxes, and the toggle box.
 * Most tests paint into a transparent canvas or snapshot a component, then sample pixels and
 * compare them with palette colours within a per-channel tolerance. The filmstrip tests replace
 * the theme's images with coded strips, so the frame that was drawn can be read back from one
 * pixel's red channel.
 */
#include "UiTestSupport.h"

#include "ui/theme/ButtonIcons.h"
#include "ui/theme/Palette.h"
#include "ui/theme/Theme.h"
#include "ui/theme/ThemeArtwork.h"
#include "ui/theme/UiFont.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>

namespace quorelle::ui
{
namespace
{

using test::canvas;
using test::coloursNear;
using test::snapshot;

// A filmstrip whose frame f is filled with a colour that encodes f, so a
// sampled pixel tells which frame was drawn.
juce::Image codedFilmstrip (int frameWidth, int frameHeight, int frames)
{
    // Frames are stacked vertically, so frame f fills rows f * frameHeight up to (f + 1) *
    // frameHeight - 1 across the full width.
    auto strip = canvas (frameWidth, frameHeight * frames);
    juce::Graphics g (strip);
    for (int f = 0; f < frames; ++f)
    {
        // Red is f and green is 255 - f, so red plus green is 255 in every frame; frame 64 is (64,
        // 191, 40). The uint8 cast keeps f only while frames stays at or below 256, and the tests
        // use at most 150.
        g.setColour (juce::Colour (static_cast<juce::uint8> (f), static_cast<juce::uint8> (255 - f), 40));
        g.fillRect (0, f * frameHeight, frameWidth, frameHeight);
    }
    return strip;
}

// Returns the red channel as the frame index, after checking that red and green add up to 255. A
// transparent pixel or a blend of two frames fails that check and so cannot pass as frame 0.
int frameShownAt (const juce::Image& image, int x, int y)
{
    const auto pixel = image.getPixelAt (x, y);
    EXPECT_EQ (pixel.getRed(), 255 - pixel.getGreen()) << "the pixel is not from a coded frame";
    return pixel.getRed();
}

// Attaches a fresh Theme to a TextButton; the destructor body runs before either member is
// destroyed, so the button is detached from the theme first.
struct ThemedButton
{
    explicit ThemedButton (juce::String text = {})
    {
        button.setButtonText (text);
        button.setLookAndFeel (&theme);
        // The pixel positions in the button tests, such as the centre (60, 16) and the outline row
        // 0, assume this 120 x 32 box.
        button.setBounds (0, 0, 120, 32);
    }
    ~ThemedButton() { button.setLookAndFeel (nullptr); }

    Theme theme;
    juce::TextButton button;
};

// Segoe UI is expected only when the system lists it; otherwise the face must match the default
// sans-serif at the same size. The bold font must resolve to a face whose style name contains
// "bold", at the requested height.
TEST (UiFont, UsesSegoeUiOnlyWhereInstalledAndKeepsBoldAsARealFace)
{
    const auto plain = uiFont (12.0f, juce::Font::plain);
    const auto bold = uiFont (12.0f, juce::Font::bold);
    if (juce::Font::findAllTypefaceNames().contains ("Segoe UI"))
        EXPECT_EQ (plain.getTypefacePtr()->getName(), "Segoe UI");
    else
        EXPECT_EQ (plain.getTypefacePtr()->getName(),
                   juce::Font (juce::Font::getDefaultSansSerifFontName(), 12.0f, juce::Font::plain)
                       .getTypefacePtr()
                       ->getName());
    EXPECT_TRUE (plain.getTypefacePtr()->getName().isNotEmpty());
    EXPECT_TRUE (bold.getTypefacePtr()->getStyle().containsIgnoreCase ("bold")) << bold.getTypefacePtr()->getStyle();
    EXPECT_FLOAT_EQ (bold.getHeight(), 12.0f);
}

// Two Themes must point at the same pixel buffers for the three filmstrip and scale images, while
// each owns a separate logo object.
TEST (ThemeArtwork, ShipsTheImagesAtTheirSizesAndSharesOneDecodedCopy)
{
    Theme first;
    Theme second;
    ASSERT_TRUE (first.knobFilmstrip.isValid());
    // 32000 / 250 gives 128 square knob frames, and 15300 / 150 gives 150 fader frames 102 tall;
    // the coded strips in the knob and fader tests use the same geometry.
    EXPECT_EQ (first.knobFilmstrip.getBounds(), juce::Rectangle<int> (0, 0, 250, 32000));
    EXPECT_EQ (first.faderFilmstrip.getBounds(), juce::Rectangle<int> (0, 0, 522, 15300));
    EXPECT_EQ (first.knobScale.getBounds(), juce::Rectangle<int> (0, 0, 271, 270));
    EXPECT_TRUE (first.knobFilmstrip.hasAlphaChannel());
    ASSERT_NE (first.logo, nullptr);

    // The filmstrips are tens of megabytes decoded: a second editor must not decode them again.
    EXPECT_EQ (first.knobFilmstrip.getPixelData(), second.knobFilmstrip.getPixelData());
    EXPECT_EQ (first.faderFilmstrip.getPixelData(), second.faderFilmstrip.getPixelData());
    EXPECT_EQ (first.knobScale.getPixelData(), second.knobScale.getPixelData());
    // Each Theme has its own logo, so resetting one in the logo test leaves the other intact.
    EXPECT_NE (first.logo.get(), second.logo.get());
}

// Whether two images hold the same pixels, line by line.
bool samePixels (const juce::Image& first, const juce::Image& second)
{
    // A size or format mismatch returns false before any bytes are compared.
    if (first.getBounds() != second.getBounds() || first.getFormat() != second.getFormat())
        return false;
    const juce::Image::BitmapData a (first, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (second, juce::Image::BitmapData::readOnly);
    // Only width times pixelStride bytes are compared on each line, so any padding past the last
    // pixel of a line is ignored.
    for (int y = 0; y < first.getHeight(); ++y)
        if (std::memcmp (a.getLinePointer (y), b.getLinePointer (y),
                         static_cast<std::size_t> (first.getWidth() * a.pixelStride)) != 0)
            return false;
    return true;
}

// With no helper to be had (no thread, or no memory for one), the fader is
// decoded after the knob on the same thread: the same pixels, and nothing
// thrown out of the first editor's constructor.
TEST (ThemeArtwork, DecodesBothFilmstripsInlineWhenNoHelperCanStart)
{
    // The process-wide decoded copy serves as the reference that the inline decode must match
    // pixel for pixel.
    const auto& shared = sharedThemeArtwork();
    for (const bool noMemory : { false, true })
    {
        SCOPED_TRACE (noMemory ? "std::bad_alloc" : "std::system_error");
        int starts = 0;
        // Stands in for a thread starter: it counts each call and fails it, either with
        // std::bad_alloc or with a system_error carrying EAGAIN, so both failure kinds are
        // covered.
        const auto refusing = [&starts, noMemory] (std::function<void()>) -> std::thread
        {
            ++starts;
            if (noMemory)
                throw std::bad_alloc();
            throw std::system_error (EAGAIN, std::generic_category(), "no thread to start");
        };
        ThemeArtwork artwork;
        EXPECT_NO_THROW (artwork = decodeThemeArtwork (refusing));
        // Exactly one start attempt is expected, so a refused helper is not retried before the
        // inline decode.
        EXPECT_EQ (starts, 1);
        EXPECT_TRUE (samePixels (artwork.faderFilmstrip, shared.faderFilmstrip));
        EXPECT_TRUE (samePixels (artwork.knobFilmstrip, shared.knobFilmstrip));
        EXPECT_TRUE (samePixels (artwork.knobScale, shared.knobScale));
    }
}

TEST (ThemeArtwork, TheLogoDrawsWhiteLettersAndAnOrangeMark)
{
    Theme theme;
    auto image = canvas (188, 26);
    {
        juce::Graphics g (image);
        theme.drawLogo (g, { 0.0f, 0.0f, 188.0f, 26.0f }, 1.0f);
    }
    bool white = false, orange = false;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            white = white || coloursNear (pixel, juce::Colours::white, 8);
            // The orange is given as opaque ARGB; a tolerance of 8 per channel allows for
            // antialiased edges of the mark.
            orange = orange || coloursNear (pixel, juce::Colour (0xfff76307), 8);
        }
    EXPECT_TRUE (white);
    EXPECT_TRUE (orange);

    // With the logo gone, drawLogo must paint nothing, so a pixel at mid-height stays fully
    // transparent.
    theme.logo.reset();
    auto empty = canvas (188, 26);
    {
        juce::Graphics g (empty);
        theme.drawLogo (g, { 0.0f, 0.0f, 188.0f, 26.0f }, 1.0f);
    }
    EXPECT_EQ (empty.getPixelAt (10, 13).getAlpha(), 0);
}

TEST (ThemeButtons, PrimaryFaceRunsFromTheAccentAtTheTopAndLightsWhenHovered)
{
    struct Case
    {
        bool highlighted;
        juce::Colour top;
    };
    for (const auto& c : { Case { false, palette::accent }, Case { true, palette::accentHover } })
    {
        ThemedButton themed;
        // The "primary" property selects the accent face; the red passed as background colour must
        // not show, because the expected colours come only from the palette.
        themed.button.getProperties().set ("primary", true);
        auto image = canvas (120, 32);
        {
            juce::Graphics g (image);
            themed.theme.drawButtonBackground (g, themed.button, juce::Colours::red, c.highlighted, false);
        }
        // Pixel row 3 is 3 units into the 31-unit gradient from the top colour to the accent darkened by 0.14.
        const auto expected = c.top.interpolatedWith (palette::accent.darker (0.14f), 3.0f / 31.0f);
        // A default tolerance of 3 per channel applies to the interpolated gradient colour at x
        // 60, row 3.
        EXPECT_TRUE (coloursNear (image.getPixelAt (60, 3), expected)) << "highlighted " << c.highlighted;
        // Row 30 lies near the gradient's bottom, so it is checked against the darkened accent
        // itself with a looser tolerance of 6.
        EXPECT_TRUE (coloursNear (image.getPixelAt (60, 30), palette::accent.darker (0.14f), 6));
    }
}

// A disabled button is drawn at reduced opacity: about 0.32 for a primary button and 0.35 for a
// plain one, read from the alpha of the centre pixel.
TEST (ThemeButtons, DisabledButtonsFadeToTheirShare)
{
    struct Case
    {
        bool primary;
        float alpha;
    };
    for (const auto& c : { Case { true, 0.32f }, Case { false, 0.35f } })
    {
        ThemedButton themed;
        themed.button.getProperties().set ("primary", c.primary);
        themed.button.setEnabled (false);
        const auto image = snapshot (themed.button);
        const auto centre = image.getPixelAt (60, 16);
        EXPECT_NEAR (centre.getFloatAlpha(), c.alpha, 0.015f) << "primary " << c.primary;
        if (! c.primary)
        {
            // Only the plain button is checked for colour: with its alpha removed, the centre is
            // the surface colour.
            EXPECT_TRUE (coloursNear (centre.withAlpha (1.0f), palette::surface, 4));
        }
    }
}

// The roleColour property picks the toggled colour: -1 and 0 give the accent, 1 gives roleV2, and
// 2, 3 and even 99 give roleV3. The face is that colour at about 0.2 alpha.
TEST (ThemeButtons, ToggledButtonsTakeTheirRoleColour)
{
    struct Case
    {
        int roleProperty;
        juce::Colour colour;
    };
    const Case cases[] = { { -1, palette::accent }, { 0, palette::accent }, { 1, palette::roleV2 },
                           { 2, palette::roleV3 },  { 3, palette::roleV3 }, { 99, palette::roleV3 } };
    for (const auto& c : cases)
    {
        ThemedButton themed;
        themed.button.getProperties().set ("roleColour", c.roleProperty);
        themed.button.setToggleState (true, juce::dontSendNotification);
        const auto image = snapshot (themed.button);
        const auto face = image.getPixelAt (60, 16);
        EXPECT_NEAR (face.getFloatAlpha(), 0.2f, 0.015f) << "roleColour " << c.roleProperty;
        EXPECT_TRUE (coloursNear (face.withAlpha (1.0f), c.colour, 6)) << "roleColour " << c.roleProperty;
        // The outline is the full role colour.
        EXPECT_TRUE (coloursNear (image.getPixelAt (60, 0).withAlpha (1.0f), c.colour, 12)) << "roleColour " << c.roleProperty;
    }
}

// Without a toggle, a role button shows the plain surface; setting accentOutline tints its face
// with the role colour at about 0.11 alpha, here roleV2 for role 1.
TEST (ThemeButtons, AnUntoggledRoleButtonWithoutAccentOutlineStaysOnTheSurface)
{
    ThemedButton themed;
    themed.button.getProperties().set ("roleColour", 1);
    EXPECT_TRUE (coloursNear (snapshot (themed.button).getPixelAt (60, 16), palette::surface, 2));

    themed.button.getProperties().set ("accentOutline", true);
    const auto tinted = snapshot (themed.button).getPixelAt (60, 16);
    EXPECT_NEAR (tinted.getFloatAlpha(), 0.11f, 0.015f);
    EXPECT_TRUE (coloursNear (tinted.withAlpha (1.0f), palette::roleV2, 10));
}

TEST (ThemeButtons, PlayGlyphTurnsIntoStopWhenToggledAndCentresWithoutText)
{
    for (const bool on : { false, true })
    {
        ThemedButton themed;
        themed.button.setSize (40, 24);
        // setIcon is expected to set the accessible title as well, which the next check reads
        // back.
        setIcon (themed.button, icon::playStop, "Play or stop ensemble");
        themed.button.setToggleState (on, juce::dontSendNotification);
        EXPECT_EQ (themed.button.getTitle(), "Play or stop ensemble");
        const auto image = snapshot (themed.button);
        // Glyph box at (13, 5): the triangle's middle is lit either way; its
        // upper-right corner only by the stop square.
        EXPECT_GT (image.getPixelAt (13 + 6, 5 + 7).getRed(), 200) << "on " << on;
        // The pixel at (24, 8) is lit only by the stop square, so its brightness must follow the
        // toggle state exactly.
        EXPECT_EQ (image.getPixelAt (13 + 11, 5 + 3).getRed() > 200, on) << "on " << on;
    }
}

TEST (ThemeButtons, AGlyphWithTextStandsAtTheLeftAndTheTextKeepsClearOfIt)
{
    // Icon id 5 draws no glyph, yet the text must still start to the right of the glyph box, so
    // the layout is checked for both ids.
    for (const int iconId : { icon::exportMidi, 5 })
    {
        // Thirty W's are wider than the text area, so any drawing at columns 25 or 117 would show
        // that the text leaked past its box.
        ThemedButton themed ("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
        themed.button.getProperties().set ("icon", iconId);
        const auto image = snapshot (themed.button);
        // Between the glyph box (9..23) and the text area (27..115) nothing is drawn.
        for (int y = 4; y < 28; ++y)
        {
            EXPECT_LT (image.getPixelAt (25, y).getRed(), 60) << "icon " << iconId << " y " << y;
            EXPECT_LT (image.getPixelAt (117, y).getRed(), 60) << "icon " << iconId << " y " << y;
        }
        bool glyph = false, text = false;
        for (int y = 4; y < 28; ++y)
        {
            for (int x = 9; x <= 23; ++x)
                glyph = glyph || image.getPixelAt (x, y).getRed() > 150;
            text = text || image.getPixelAt (60, y).getRed() > 150;
        }
        // The glyph box must be lit only for the exportMidi icon.
        EXPECT_EQ (glyph, iconId == icon::exportMidi);
        EXPECT_TRUE (text);
    }
}

// knobScale is cleared so that only the filmstrip frame is drawn over the middle of the square.
TEST (ThemeKnob, ShowsTheFilmstripFrameOfItsPosition)
{
    Theme theme;
    // 128 frames, so the frame is position times 127: 0.25 gives 31.75, shown as 32, and 0.51
    // gives 64.77, shown as 65. Positions above 1 or below 0 are clamped to the last or first
    // frame.
    theme.knobFilmstrip = codedFilmstrip (250, 250, 128);
    theme.knobScale = {};
    juce::Slider slider;
    struct Case
    {
        float position;
        int frame;
    };
    // JUCE rounds halves to even: 63.5 shows frame 64, 0.5 x 127 exactly.
    const Case cases[] = { { 0.0f, 0 },   { 0.25f, 32 },   { 0.5f, 64 },  { 0.51f, 65 },
                           { 1.0f, 127 }, { 1.4f, 127 },   { -0.3f, 0 } };
    for (const auto& c : cases)
    {
        auto image = canvas (100, 100);
        {
            juce::Graphics g (image);
            // The rotary range runs from 1.2 pi to 2.8 pi radians, with its midpoint at 2 pi.
            theme.drawRotarySlider (g, 0, 0, 100, 100, c.position, juce::MathConstants<float>::pi * 1.2f,
                                    juce::MathConstants<float>::pi * 2.8f, slider);
        }
        EXPECT_EQ (frameShownAt (image, 50, 50), c.frame) << "position " << c.position;
        // The knob covers the middle 72 % of the square; outside it only the arcs are drawn.
        EXPECT_EQ (image.getPixelAt (50, 12).getAlpha(), 0);
        EXPECT_EQ (frameShownAt (image, 50, 16), c.frame);
    }
}

// With both images cleared, only the arcs and the thumb remain, and the knob's centre stays
// transparent.
TEST (ThemeKnob, WithoutArtworkStillDrawsTheValueArcAndThumb)
{
    Theme theme;
    theme.knobFilmstrip = {};
    theme.knobScale = {};
    juce::Slider slider;
    auto image = canvas (100, 100);
    {
        juce::Graphics g (image);
        // At 0.5 the value arc ends at twelve o'clock, where the thumb sits.
        theme.drawRotarySlider (g, 0, 0, 100, 100, 0.5f, juce::MathConstants<float>::pi * 1.2f,
                                juce::MathConstants<float>::pi * 2.8f, slider);
    }
    // At 0.5 the angle is 2 pi, straight up, so the thumb is sampled near the top edge at (50, 4)
    // in the hover accent.
    EXPECT_TRUE (coloursNear (image.getPixelAt (50, 4), palette::accentHover, 20));
    EXPECT_EQ (image.getPixelAt (50, 50).getAlpha(), 0);
}

TEST (ThemeFader, ShowsTheFilmstripFrameOfItsValue)
{
    Theme theme;
    // 150 frames of 522 x 102, matching the geometry of the shipped fader strip.
    theme.faderFilmstrip = codedFilmstrip (522, 102, 150);
    juce::Slider fader (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    fader.setRange (0.0, 1.0);
    // Without this property the plain fader is drawn; the fallback test covers that case.
    fader.getProperties().set ("useFilmstrip", true);
    struct Case
    {
        double value;
        int frame;
    };
    // The frame is value times 149: 0.2 gives 29.8, shown as 30, and 0.5 gives 74.5, shown as 74,
    // the same half-to-even rounding as the knob.
    for (const auto& c : { Case { 0.0, 0 }, Case { 0.2, 30 }, Case { 0.5, 74 }, Case { 1.0, 149 } })
    {
        fader.setValue (c.value, juce::dontSendNotification);
        auto image = canvas (200, 60);
        {
            juce::Graphics g (image);
            theme.drawLinearSlider (g, 0, 0, 200, 60, 0.0f, 0.0f, 0.0f, juce::Slider::LinearHorizontal, fader);
        }
        // 102 x 200 / 522 = 39 units tall, centred: rows 10 to 49.
        EXPECT_EQ (frameShownAt (image, 100, 30), c.frame) << "value " << c.value;
        // Rows 5 and 55 lie outside the 39-unit strip drawn at rows 10 to 49, so nothing may be
        // drawn there.
        EXPECT_EQ (image.getPixelAt (100, 5).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (100, 55).getAlpha(), 0);
    }
}

TEST (ThemeFader, FallsBackToThePlainFaderWithoutImageFlagOrWidth)
{
    struct Case
    {
        const char* name;
        bool image;
        bool flag;
    };
    // Either a missing image or an unset useFilmstrip flag must each alone fall back to the plain
    // track and thumb.
    for (const auto& c : { Case { "image missing", false, true }, Case { "flag unset", true, false } })
    {
        Theme theme;
        if (! c.image)
            theme.faderFilmstrip = {};
        juce::Slider fader (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
        fader.setRange (0.0, 1.0);
        fader.setValue (0.5, juce::dontSendNotification);
        fader.getProperties().set ("useFilmstrip", c.flag);
        auto image = canvas (200, 40);
        {
            juce::Graphics g (image);
            theme.drawLinearSlider (g, 0, 0, 200, 40, 0.0f, 0.0f, 0.0f, juce::Slider::LinearHorizontal, fader);
        }
        // Track from x 6 over 188 units at y 20; filled in the accent up to the thumb at 100.
        EXPECT_TRUE (coloursNear (image.getPixelAt (40, 20), palette::accent)) << c.name;
        EXPECT_TRUE (coloursNear (image.getPixelAt (160, 20), palette::outline.brighter (0.15f))) << c.name;
        // The value is 0.5, so the thumb sits at 6 + 188 / 2 = 100.
        EXPECT_TRUE (coloursNear (image.getPixelAt (100, 20), palette::accentHover)) << c.name;
        // Row 26 lies below the thin track, so it stays transparent under the filled part.
        EXPECT_EQ (image.getPixelAt (40, 26).getAlpha(), 0) << c.name;
    }

    // The third fallback case keeps the shipped image and the flag, but gives the slider zero
    // width.
    Theme theme;
    juce::Slider fader (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    fader.getProperties().set ("useFilmstrip", true);
    auto image = canvas (40, 40);
    {
        juce::Graphics g (image);
        theme.drawLinearSlider (g, 10, 0, 0, 40, 0.0f, 0.0f, 0.0f, juce::Slider::LinearHorizontal, fader);
    }
    // No width: the plain fader, its thumb at the track's start 6 units in.
    EXPECT_TRUE (coloursNear (image.getPixelAt (16, 20), palette::accentHover));
    // With zero width nothing extends to x 30, which stays transparent.
    EXPECT_EQ (image.getPixelAt (30, 20).getAlpha(), 0);
}

// A label with no font of its own gets the 12-point plain UI font; a label given a font keeps it;
// combo boxes use 12.5 points.
TEST (ThemeFonts, LabelsKeepTheFontTheyAreGivenAndOthersTakeTheThemes)
{
    Theme theme;
    juce::Label plain;
    EXPECT_EQ (theme.getLabelFont (plain), uiFont (12.0f, juce::Font::plain));
    juce::Label name;
    name.setFont (uiFont (13.0f, juce::Font::bold));
    EXPECT_EQ (theme.getLabelFont (name), uiFont (13.0f, juce::Font::bold));
    juce::ComboBox box;
    EXPECT_EQ (theme.getComboBoxFont (box), uiFont (12.5f, juce::Font::plain));
}

TEST (ThemeToggle, TheBoxFillsWithTheAccentWhenOn)
{
    Theme theme;
    juce::ToggleButton toggle ("Perfect loop");
    toggle.setLookAndFeel (&theme);
    toggle.setBounds (0, 0, 150, 26);
    // The box is sampled at (9, 13): it is empty while the toggle is off and filled with the
    // accent once it is on.
    EXPECT_EQ (snapshot (toggle).getPixelAt (9, 13).getAlpha(), 0);
    toggle.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (coloursNear (snapshot (toggle).getPixelAt (9, 13), palette::accent));
    // Detaches the theme before the local Theme is destroyed, as ThemedButton does in its
    // destructor.
    toggle.setLookAndFeel (nullptr);
}

} // namespace
} // namespace quorelle::ui
