// The OPTIONS tab writes the processor's option settings at once, and an
// update brings the controls back in line without writing anything back.

#include "WorkspaceFixture.h"

#include "ui/workspace/OffsetEntry.h"

#include <gtest/gtest.h>

namespace quorelle::test
{
namespace
{

// What typing into a level slider's text box does.
void typeLevel (juce::Slider& slider, const juce::String& text)
{
    // Uses the slider's own text-to-value conversion and notifies synchronously, so onValueChange
    // has written the setting before the call returns.
    slider.setValue (slider.getValueFromText (text), juce::sendNotificationSync);
}

TEST (WorkspaceOptions, LevelSlidersReadPercentAndStoreTheirRole)
{
    WorkspaceFixture fixture;
    auto& w = fixture.workspace;
    auto& levels = fixture.processor.settings.roleLevel;

    struct Case
    {
        const char* typed;
        float stored;
    };
    // Text is read as a percent and stored as a fraction: 7.5 becomes 0.075 and 50 % becomes 0.5,
    // while 120 is stored as 1.0.
    for (const auto& c : { Case { "7.5", 0.075f }, Case { "120", 1.0f }, Case { "50 %", 0.5f }, Case { "0", 0.0f } })
    {
        SCOPED_TRACE (c.typed);
        typeLevel (w.levelSliders[1], c.typed);
        EXPECT_FLOAT_EQ (levels[1].load(), c.stored);
    }
    // Only role 1 was touched, so the others keep 1.0.
    EXPECT_FLOAT_EQ (levels[0].load(), 1.0f);
    EXPECT_FLOAT_EQ (levels[2].load(), 1.0f);
    EXPECT_EQ (w.levelSliders[0].getTextFromValue (0.75), "75 %");
    EXPECT_EQ (w.levelSliders[2].getTitle(), "Role 3 preview level");
}

TEST (WorkspaceOptions, ChannelBoxesOfferEveryMelodicChannelAndStoreTheChoiceAtOnce)
{
    WorkspaceFixture fixture;
    auto& box = fixture.workspace.channelBoxes[1];
    // There are fifteen rows, channels 1 to 16 without 10, and each row's text is its id.
    ASSERT_EQ (box.getNumItems(), 15);
    for (int i = 0; i < box.getNumItems(); ++i)
    {
        EXPECT_NE (box.getItemId (i), 10);
        EXPECT_EQ (box.getItemText (i), juce::String (box.getItemId (i)));
    }
    EXPECT_EQ (box.getSelectedId(), 2);

    // A synchronous change stores channel 16 for role 1 at once, while role 0 stays on channel 1.
    box.setSelectedId (16, juce::sendNotificationSync);
    EXPECT_EQ (fixture.processor.settings.channel[1].load(), 16);
    EXPECT_EQ (fixture.processor.settings.channel[0].load(), 1);
    EXPECT_EQ (box.getTitle(), "Role 2 MIDI channel");
}

TEST (WorkspaceOptions, ScaleBoxAndExpressionTogglesStoreTheirSetting)
{
    WorkspaceFixture fixture;
    auto& w = fixture.workspace;
    auto& settings = fixture.processor.settings;
    ASSERT_EQ (w.scaleBox.getNumItems(), 10);
    EXPECT_EQ (w.scaleBox.getItemText (2), "Natural Minor");
    EXPECT_EQ (w.scaleBox.getItemText (9), "Open 5ths");

    // Ids are one-based and scaleChoice is zero-based, so id 3 stores 2 and id 1 stores 0.
    w.scaleBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (settings.scaleChoice.load(), 2);
    w.scaleBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (settings.scaleChoice.load(), 0);

    EXPECT_EQ (w.expressionToggles[2].getButtonText(), "CC74 - Brightness");
    // triggerClick posts the click asynchronously, so the loop runs for 20 ms before the setting
    // is read.
    w.expressionToggles[2].triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (settings.expression[2].load());
    EXPECT_FALSE (settings.expression[0].load());
}

TEST (WorkspaceOptions, UpdateShowsSettingsChangedElsewhereWithoutWritingBack)
{
    WorkspaceFixture fixture;
    auto& w = fixture.workspace;
    auto& settings = fixture.processor.settings;

    int notified = 0;
    // Wraps a callback so that it bumps notified and then calls the original, which is captured by
    // value. Any write-back during update would make the count nonzero.
    const auto count = [&notified] (std::function<void()>& callback)
    {
        callback = [&notified, original = callback]
        {
            ++notified;
            original();
        };
    };
    for (std::size_t r = 0; r < 3; ++r)
    {
        count (w.levelSliders[r].onValueChange);
        count (w.channelBoxes[r].onChange);
        count (w.expressionToggles[r].onClick);
    }
    count (w.scaleBox.onChange);

    settings.roleLevel[2].store (0.3f);
    settings.channel[0].store (10); // refused at Generate, shown as no choice here
    settings.channel[2].store (12);
    settings.expression[1].store (true);
    settings.scaleChoice.store (9);
    // An empty snapshot suffices, because the option controls are expected to reflect the
    // processor's settings.
    w.update (snapshotOf ({}));

    EXPECT_EQ (notified, 0);
    // The slider holds a double, so the expected value is the float 0.3 widened, not the double
    // 0.3.
    EXPECT_DOUBLE_EQ (w.levelSliders[2].getValue(), static_cast<double> (0.3f));
    // No row has id 10, so the box shows empty text while the stored 10 stays unchanged.
    EXPECT_EQ (w.channelBoxes[0].getText(), "");
    EXPECT_EQ (w.channelBoxes[2].getText(), "12");
    EXPECT_TRUE (w.expressionToggles[1].getToggleState());
    EXPECT_EQ (w.scaleBox.getText(), "Open 5ths");
    EXPECT_EQ (settings.channel[0].load(), 10);
    EXPECT_FLOAT_EQ (settings.roleLevel[2].load(), 0.3f);
}

} // namespace
} // namespace quorelle::test

namespace quorelle::test
{
namespace
{

TEST (WorkspaceOffsets, TheFieldsNumberBecomesTicksOnlyInsideZeroTo1024Beats)
{
    struct Case
    {
        const char* text;
        std::optional<std::int64_t> ticks;
    };
    const Case cases[] = {
        { "2.5", 2400 },  { "", 0 },           { "1024", 983040 },        { "1024.01", std::nullopt },
        { "1.5.7", 1440 }, { "-1", std::nullopt }, { "1e999", std::nullopt }, { "0.0001", 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // The expected ticks imply 960 per beat: 2.5 gives 2400 and 1024 gives 983040. 1.5.7 reads
        // as 1.5, 0.0001 comes out as 0 and empty text counts as 0. Negative values, values above
        // 1024 and values that overflow yield no value.
        EXPECT_EQ (ui::offsetFieldTicks (c.text), c.ticks);
    }
}

} // namespace
} // namespace quorelle::test
