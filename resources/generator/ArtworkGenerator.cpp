// Draws the editor's raster artwork: the knob filmstrip, the horizontal fader
// filmstrip and the knob scale. The PNGs it writes are committed under
// resources/artwork; run it again after changing the drawing:
//
//     build/resources/quorelle_artwork_generator resources/artwork
//
// The look follows the editor's palette: dark flat faces, hairline outlines and
// the orange accent for the value. Everything is vector drawing, so every frame
// is crisp at any size the editor scales it to.

#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <functional>
#include <iostream>

namespace
{

// The same tones as the editor's palette, plus the shades the artwork needs.
const juce::Colour accent { 0xfff8701c };
const juce::Colour accentHover { 0xffff8a3d };
const juce::Colour faceTop { 0xff2a2d35 };
const juce::Colour faceBottom { 0xff17191e };
const juce::Colour capTop { 0xff1f2228 };
const juce::Colour capBottom { 0xff121418 };
const juce::Colour rim { 0xff363a45 };
const juce::Colour knurl { 0xff30343d };
const juce::Colour groove { 0xff08090c };
const juce::Colour grooveEdge { 0xff262932 };

constexpr int knobFrameSize = 250;
constexpr int knobFrames = 128;
constexpr int faderFrameWidth = 522;
constexpr int faderFrameHeight = 102;
constexpr int faderFrames = 150;
constexpr int scaleWidth = 271;
constexpr int scaleHeight = 270;

// JUCE's default rotary range, which the editor's knobs keep: 7 o'clock to 5 o'clock.
constexpr float knobStartAngle = juce::MathConstants<float>::pi * 1.2f;
constexpr float knobEndAngle = juce::MathConstants<float>::pi * 2.8f;

juce::Point<float> onCircle (juce::Point<float> centre, float radius, float angle)
{
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

void strokeRadial (juce::Graphics& g, juce::Point<float> centre, float inner, float outer, float angle,
                   float thickness)
{
    juce::Path line;
    line.startNewSubPath (onCircle (centre, inner, angle));
    line.lineTo (onCircle (centre, outer, angle));
    g.strokePath (line, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void fillCircle (juce::Graphics& g, juce::Point<float> centre, float radius)
{
    g.fillEllipse (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius);
}

// One knob position: a dark body with a knurled rim that turns with the value,
// a recessed cap and an orange pointer.
void drawKnobFrame (juce::Graphics& g, juce::Rectangle<float> box, float proportion)
{
    const auto centre = box.getCentre();
    const auto angle = knobStartAngle + proportion * (knobEndAngle - knobStartAngle);

    g.setColour (juce::Colours::black.withAlpha (0.45f));
    fillCircle (g, centre.translated (0.0f, 3.0f), 121.0f);

    g.setGradientFill (juce::ColourGradient::vertical (faceTop, box.getY() + 6.0f, faceBottom, box.getBottom() - 6.0f));
    fillCircle (g, centre, 118.0f);
    g.setColour (rim);
    g.drawEllipse (centre.x - 117.0f, centre.y - 117.0f, 234.0f, 234.0f, 2.0f);

    g.setColour (knurl);
    constexpr int ridges = 40;
    for (int i = 0; i < ridges; ++i)
        strokeRadial (g, centre, 100.0f, 111.0f, angle + juce::MathConstants<float>::twoPi * (float) i / ridges, 3.0f);

    g.setGradientFill (juce::ColourGradient::vertical (capTop, centre.y - 92.0f, capBottom, centre.y + 92.0f));
    fillCircle (g, centre, 92.0f);
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    g.drawEllipse (centre.x - 91.0f, centre.y - 91.0f, 182.0f, 182.0f, 1.5f);

    g.setColour (accent);
    strokeRadial (g, centre, 38.0f, 84.0f, angle, 13.0f);
    g.setColour (accentHover);
    strokeRadial (g, centre, 44.0f, 78.0f, angle, 4.0f);

    g.setColour (juce::Colour (0xff0c0d10));
    fillCircle (g, centre, 9.0f);
}

// One fader position: a recessed groove filled in orange up to a flat cap. The
// editor stretches the frame to the fader's width and may squash it in height,
// so the cap is a rounded block rather than a circle.
void drawFaderFrame (juce::Graphics& g, juce::Rectangle<float> box, float proportion)
{
    constexpr float trackLeft = 26.0f, trackRight = 496.0f, capWidth = 36.0f;
    const auto midY = box.getCentreY();
    const auto capX = trackLeft + proportion * (trackRight - trackLeft - capWidth);
    const auto capCentre = capX + capWidth * 0.5f;

    g.setColour (grooveEdge);
    // Quarter marks: few enough to stay marks, not dots, when the frame is drawn small.
    for (int i = 0; i <= 4; ++i)
    {
        const auto x = trackLeft + capWidth * 0.5f + (trackRight - trackLeft - capWidth) * (float) i / 4.0f;
        const auto reach = i % 2 == 0 ? 16.0f : 11.0f;
        g.fillRect (x - 1.5f, box.getY() + 8.0f, 3.0f, reach);
        g.fillRect (x - 1.5f, box.getBottom() - 8.0f - reach, 3.0f, reach);
    }

    const juce::Rectangle<float> track (trackLeft, midY - 6.0f, trackRight - trackLeft, 12.0f);
    g.setColour (groove);
    g.fillRoundedRectangle (track, 6.0f);
    g.setColour (grooveEdge);
    g.drawRoundedRectangle (track.reduced (0.5f), 6.0f, 1.5f);
    g.setColour (accent);
    g.fillRoundedRectangle (track.withRight (capCentre).reduced (2.0f), 4.0f);

    const juce::Rectangle<float> cap (capX, box.getY() + 12.0f, capWidth, box.getHeight() - 24.0f);
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillRoundedRectangle (cap.translated (0.0f, 3.0f), 7.0f);
    g.setGradientFill (juce::ColourGradient::vertical (faceTop, cap.getY(), faceBottom, cap.getBottom()));
    g.fillRoundedRectangle (cap, 7.0f);
    g.setColour (rim);
    g.drawRoundedRectangle (cap.reduced (0.75f), 7.0f, 1.5f);
    g.setColour (accent);
    g.fillRoundedRectangle (cap.withSizeKeepingCentre (5.0f, cap.getHeight() - 22.0f), 2.5f);
}

// White ticks on transparency around the knob's travel; the editor draws them
// faintly under the knob, between the knob and its value arc.
void drawKnobScale (juce::Graphics& g)
{
    const juce::Point<float> centre { scaleWidth * 0.5f, scaleHeight * 0.5f };
    g.setColour (juce::Colours::white);
    constexpr int steps = 40;
    for (int i = 0; i <= steps; ++i)
    {
        const auto angle = knobStartAngle + (knobEndAngle - knobStartAngle) * (float) i / steps;
        if (i % 4 == 0)
            strokeRadial (g, centre, 101.0f, 114.0f, angle, 3.2f);
        else
        {
            g.setColour (juce::Colours::white.withAlpha (0.55f));
            strokeRadial (g, centre, 104.0f, 110.0f, angle, 1.8f);
            g.setColour (juce::Colours::white);
        }
    }
}

juce::Image filmstrip (int frameWidth, int frameHeight, int frames,
                       const std::function<void (juce::Graphics&, juce::Rectangle<float>, float)>& drawFrame)
{
    juce::Image strip (juce::Image::ARGB, frameWidth, frameHeight * frames, true, juce::SoftwareImageType());
    juce::Graphics g (strip);
    for (int f = 0; f < frames; ++f)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (0, f * frameHeight, frameWidth, frameHeight);
        drawFrame (g,
                   juce::Rectangle<float> (0.0f, (float) (f * frameHeight), (float) frameWidth, (float) frameHeight),
                   (float) f / (float) (frames - 1));
    }
    return strip;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    if (! out.openedOk() || ! png.writeImageToStream (image, out))
        return false;
    out.flush();
    return out.getStatus().wasOk();
}

} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: quorelle_artwork_generator <output folder>\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    juce::Image scale (juce::Image::ARGB, scaleWidth, scaleHeight, true, juce::SoftwareImageType());
    {
        juce::Graphics g (scale);
        drawKnobScale (g);
    }

    const bool written
        = writePng (filmstrip (knobFrameSize, knobFrameSize, knobFrames, drawKnobFrame), folder.getChildFile ("big_knob.png"))
          && writePng (filmstrip (faderFrameWidth, faderFrameHeight, faderFrames, drawFaderFrame),
                       folder.getChildFile ("fader_horizontal.png"))
          && writePng (scale, folder.getChildFile ("big_knob_scale_white.png"));
    if (! written)
    {
        std::cerr << "cannot write the artwork into " << folder.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
