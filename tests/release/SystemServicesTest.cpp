/*
 * Checks the launcher made by xdgOpenLauncher against a fake xdg-open placed first on PATH. The
 * fixture writes a shell script into a scratch bin folder; the script records its arguments one
 * per line and exits with a status the test picks. open() hands a link to the launcher and runs
 * the message loop until the callback answers or 20 seconds pass. The tests then compare the
 * recorded lines with the link and the reported result with the exit status.
 */
#include "ReleaseTestSupport.h"

#include "release/SystemServices.h"

#include "support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <optional>

namespace miravolteks::release
{
namespace
{
using quorelle::test::ScratchFolder;

// A stand-in xdg-open first on PATH: it writes the arguments it got, one per
// line, and exits with the status the test chose.
class XdgOpenTest : public ::testing::Test
{
protected:
    void installXdgOpen (int exitStatus)
    {
        const auto script = bin.path().getChildFile ("xdg-open");
        // Because each argument goes on its own line, a link split into several arguments would
        // show up as several lines.
        ASSERT_TRUE (script.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + arguments().getFullPathName() +
                                                 "'\nexit " + juce::String (exitStatus) + "\n",
                                             false, false, "\n"));
        ASSERT_TRUE (script.setExecutePermission (true));
    }

    std::optional<bool> open (const juce::String& link)
    {
        std::optional<bool> answer;
        // The launcher watches its children for as long as it lives.
        const auto launcher = xdgOpenLauncher();
        launcher (link, [&answer] (bool opened) { answer = opened; });
        // An empty answer after the deadline means the callback never came.
        const auto deadline = juce::Time::getMillisecondCounter() + 20000;
        while (! answer && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        return answer;
    }

    juce::File arguments() const { return bin.path().getChildFile ("arguments.txt"); }

    const ScratchFolder bin;
    // Declared after bin, whose path it puts ahead of the system folders.
    const test::ScopedEnvironment path { "PATH", bin.path().getFullPathName().toStdString() + ":/usr/bin:/bin" };
};

TEST_F (XdgOpenTest, PassesTheLinkAsOneArgumentWithoutAShell)
{
    installXdgOpen (0);
    // The link mixes quotes, command substitution, backticks, a semicolon and a pipe; passed
    // through a shell, these would split the argument or create the pwned file.
    const juce::String link = "mailto:a@b.c?subject=%5BX%5D&body=it's \"quoted\" $(touch pwned) `id`; x | y";
    EXPECT_EQ (open (link), std::optional<bool> (true));
    EXPECT_EQ (arguments().loadFileAsString(), link + "\n");
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
}

TEST_F (XdgOpenTest, ReportsAHandlerThatFailsOrAProgramThatIsMissing)
{
    installXdgOpen (3);
    EXPECT_EQ (open ("https://miravolteks.com"), std::optional<bool> (false));
    EXPECT_EQ (arguments().loadFileAsString(), "https://miravolteks.com\n");

    // PATH now names a folder that does not exist, so no xdg-open can be found.
    const test::ScopedEnvironment nowhere ("PATH", bin.path().getChildFile ("empty").getFullPathName().toStdString());
    EXPECT_EQ (open ("https://miravolteks.com"), std::optional<bool> (false));
}

} // namespace
} // namespace miravolteks::release
