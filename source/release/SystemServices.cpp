#include "release/SystemServices.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <utility>
#include <vector>

namespace miravolteks::release
{
namespace
{
// xdg-open hands the link to the desktop's handler and exits; its exit status
// says whether a handler took it. The child is polled from a timer so that
// the message thread never waits for it.
class XdgOpenWatch : private juce::Timer
{
public:
    ~XdgOpenWatch() override { stopTimer(); }

    void open (const juce::String& link, std::function<void (bool)> onResult)
    {
        auto child = std::make_unique<juce::ChildProcess>();
        // No output is read: stdout and stderr go to /dev/null.
        if (! child->start (juce::StringArray { "xdg-open", link }, 0))
        {
            if (onResult)
                onResult (false);
            return;
        }
        running.push_back ({ std::move (child), std::move (onResult), juce::Time::getMillisecondCounter() });
        startTimer (pollIntervalMs);
    }

private:
    struct Launch
    {
        std::unique_ptr<juce::ChildProcess> child;
        std::function<void (bool)> onResult;
        juce::uint32 startedMs;
    };

    static constexpr int pollIntervalMs = 100;
    // Some handlers keep xdg-open running while the opened program runs (a
    // browser started in the foreground): past this the link counts as opened.
    static constexpr juce::uint32 answerAfterMs = 15000;

    void timerCallback() override
    {
        // Answers are given after the bookkeeping: an answer may end the
        // component that owns this watch.
        std::vector<std::pair<std::function<void (bool)>, bool>> answers;
        const auto nowMs = juce::Time::getMillisecondCounter();
        for (auto it = running.begin(); it != running.end();)
        {
            if (it->child->isRunning())
            {
                if (it->onResult && nowMs - it->startedMs >= answerAfterMs)
                    answers.emplace_back (std::exchange (it->onResult, nullptr), true);
                ++it;
                continue;
            }
            if (it->onResult)
                answers.emplace_back (std::move (it->onResult), it->child->getExitCode() == 0);
            it = running.erase (it);
        }
        if (running.empty())
            stopTimer();
        for (auto& [onResult, opened] : answers)
            onResult (opened);
    }

    std::vector<Launch> running;
};
} // namespace

LinkLauncher xdgOpenLauncher()
{
    auto watch = std::make_shared<XdgOpenWatch>();
    return [watch] (const juce::String& link, std::function<void (bool)> onResult)
    { watch->open (link, std::move (onResult)); };
}

ClipboardWriter systemClipboard()
{
    return [] (const juce::String& text) { juce::SystemClipboard::copyTextToClipboard (text); };
}

} // namespace miravolteks::release
