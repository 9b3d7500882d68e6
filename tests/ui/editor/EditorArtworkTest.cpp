#include "EditorFixture.h"

#include "ui/theme/Palette.h"

#include <gtest/gtest.h>

namespace quorelle::test
{
namespace
{

void setVoiceChoice (QuorelleProcessor& processor, int index)
{
    auto* parameter = processor.parameters.getParameter ("generate.voice_count");
    ASSERT_NE (parameter, nullptr);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (static_cast<float> (index)));
}

// A point inside card r below its buttons, where only the card frame is painted.
juce::Colour cardFace (QuorelleEditor& editor, int card)
{
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    return image.getPixelAt (30 + 385 * card, 613);
}

SessionSnapshot resultWithVoices (QuorelleProcessor& processor, int voices)
{
    SessionState state;
    state.hasResult = true;
    state.composition.voiceCount = voices;
    state.composition.length = 3840;
    SessionSnapshot snapshot;
    snapshot.state = std::make_shared<const SessionState> (state);
    snapshot.revision = processor.controller.currentRevision();
    return snapshot;
}

TEST (EditorArtwork, CardsBeyondTheRequestedOutputsAreDimmedUntilAResultSaysOtherwise)
{
    EditorFixture fixture;
    auto& editor = *fixture.editor;
    const auto panel = quorelle::ui::palette::panel;
    const auto dimmed = quorelle::ui::palette::background.interpolatedWith (panel, 0.6f);

    setVoiceChoice (fixture.processor, 0);
    EXPECT_EQ (cardFace (editor, 0), panel);
    for (const int card : { 1, 2 })
    {
        const auto face = cardFace (editor, card);
        EXPECT_NEAR (face.getRed(), dimmed.getRed(), 1) << card;
        EXPECT_NEAR (face.getBlue(), dimmed.getBlue(), 1) << card;
        EXPECT_LT (face.getBrightness(), panel.getBrightness()) << card;
    }

    setVoiceChoice (fixture.processor, 2);
    for (const int card : { 0, 1, 2 })
        EXPECT_EQ (cardFace (editor, card), panel) << card;

    // A shown result of two roles decides, whatever the parameter asks for.
    editor.showSnapshot (resultWithVoices (fixture.processor, 2), 0);
    EXPECT_EQ (cardFace (editor, 1), panel);
    EXPECT_LT (cardFace (editor, 2).getBrightness(), panel.getBrightness());
}

TEST (EditorArtwork, TheWholeArtworkScalesWithTheWindow)
{
    // The accent rule under the header lies at y 52 of the canvas: at 1770 it
    // sits at 78 (52 x 1.5) and the pixel above the rule is header gradient.
    EditorFixture fixture (1770);
    auto& editor = *fixture.editor;
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    const auto rule = image.getPixelAt (600, 78);
    EXPECT_GT (rule.getRed(), 150) << "the accent rule";
    EXPECT_LT (image.getPixelAt (600, 84).getRed(), 40) << "below the rule";
}

} // namespace
} // namespace quorelle::test
