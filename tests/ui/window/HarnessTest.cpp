// The harness itself: keys sent with xdotool reach a JUCE message box shown over
// the editor, and mouse moves reach the editor's controls. Every window test
// relies on both.

#include "WindowHarness.h"

#include <gtest/gtest.h>

namespace quorelle::test
{
namespace
{

TEST (WindowHarness, ReturnAnswersAMessageBoxAndTheMouseReachesAControl)
{
    ShownEditor shown;
    ASSERT_TRUE (shown.editor->isShowing());

    int answer = -1;
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::QuestionIcon)
                                      .withTitle ("Harness")
                                      .withMessage ("Return answers the default button.")
                                      .withButton ("YES")
                                      .withButton ("NO"),
                                  [&answer] (int result) { answer = result; });
    ASSERT_TRUE (answerModal ("Return"));
    EXPECT_EQ (answer, 1);

    ASSERT_TRUE (shown.moveMouseTo ("generateButton"));
    const auto* generate = shown.editor->findControl ("generateButton");
    ASSERT_NE (generate, nullptr);
    EXPECT_TRUE (runMessagesUntil ([generate] { return generate->isMouseOver(); }));
}

} // namespace
} // namespace quorelle::test
