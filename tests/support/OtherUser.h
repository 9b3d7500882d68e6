#pragma once

// Another user on the machine, for the tests of the per-user folders: folders
// given to that user, and a swap of a folder for a symlink made as that user
// from a child process. Only root can do either; the tests that need them run
// as root (CI does) and fail, rather than skip, anywhere else.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace quorelle::test
{

// nobody and nogroup on Debian.
constexpr uid_t otherUserId = 65534;
constexpr gid_t otherGroupId = 65534;

inline ::testing::AssertionResult runsAsRoot()
{
    if (::geteuid() == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "this test gives folders to another user or acts as one, and must run as root";
}

// Creates `folder` (when missing) with exactly `mode` and gives it to `owner`
// and `group`.
inline ::testing::AssertionResult makeFolderOf (const juce::File& folder, mode_t mode, uid_t owner, gid_t group)
{
    const auto path = folder.getFullPathName();
    if (! folder.isDirectory() && ::mkdir (path.toRawUTF8(), 0700) != 0)
        return ::testing::AssertionFailure() << "cannot create " << path;
    if (::chown (path.toRawUTF8(), owner, group) != 0 || ::chmod (path.toRawUTF8(), mode) != 0)
        return ::testing::AssertionFailure() << "cannot give " << path << " its owner and mode";
    return ::testing::AssertionSuccess();
}

// A folder of the other user's, into which a swapped path would lead.
inline ::testing::AssertionResult makeOtherUsersFolder (const juce::File& folder, mode_t mode = 0755)
{
    return makeFolderOf (folder, mode, otherUserId, otherGroupId);
}

// A folder of ours that the other user's group may write, as a umask of 002
// leaves a folder whose group the other user belongs to.
inline ::testing::AssertionResult makeFolderTheOtherUsersGroupMayWrite (const juce::File& folder)
{
    return makeFolderOf (folder, 0770, ::geteuid(), otherGroupId);
}

// Runs `act` as the other user (uid and gid 65534, no other groups) in a
// child process and waits at most ten seconds for it. `act` returns '+' when
// it did what it was for, else a letter that `failures` names. The child
// allocates nothing: everything it touches is made before the fork. "" when
// `act` succeeded, else what failed.
template <typename Act, typename Failures>
std::string actAsOtherUser (Act act, Failures failures)
{
    int report[2];
    if (::pipe2 (report, O_CLOEXEC) != 0)
        return "no pipe";

    const pid_t child = ::fork();
    if (child < 0)
        return "no child process";
    if (child == 0)
    {
        // The letter of the first step that failed, '+' when none did.
        char step = 'g';
        if (::setgroups (0, nullptr) == 0)
        {
            step = 'i';
            if (::setgid (otherGroupId) == 0)
            {
                step = 'u';
                if (::setuid (otherUserId) == 0)
                    step = act();
            }
        }
        [[maybe_unused]] const auto written = ::write (report[1], &step, 1);
        ::_exit (0);
    }
    ::close (report[1]);
    pollfd waiting { report[0], POLLIN, 0 };
    char step = 0;
    const bool answered = ::poll (&waiting, 1, 10000) == 1 && ::read (report[0], &step, 1) == 1;
    ::close (report[0]);
    if (! answered)
        ::kill (child, SIGKILL);
    int status = 0;
    ::waitpid (child, &status, 0);

    switch (answered ? step : 0)
    {
    case '+':
        return "";
    case 'g':
        return "the child could not drop its groups";
    case 'i':
        return "the child could not take the other user's group";
    case 'u':
        return "the child could not become the other user";
    case 0:
        return "the child did not answer within ten seconds";
    default:
        return failures (step);
    }
}

// As the other user: renames `folder` to `movedTo` and puts a symlink to
// `linkTarget` where it was, as a member of the group of a folder on the way
// could between a check and a write.
inline std::string swapForLinkAsOtherUser (const juce::File& folder, const juce::File& movedTo,
                                           const juce::File& linkTarget)
{
    const std::string from = folder.getFullPathName().toStdString();
    const std::string to = movedTo.getFullPathName().toStdString();
    const std::string target = linkTarget.getFullPathName().toStdString();
    return actAsOtherUser (
        [&]
        {
            if (::rename (from.c_str(), to.c_str()) != 0)
                return 'r';
            return ::symlink (target.c_str(), from.c_str()) == 0 ? '+' : 'l';
        },
        [&] (char step)
        { return (step == 'r' ? "the other user could not move " : "the other user could not link ") + from; });
}

// As the other user: renames `folder` onto `onto` (an empty folder there is
// replaced), as a member of the group of the folder that holds both could
// with folders of the user's own, needing no right on the folder moved.
inline std::string renameOntoAsOtherUser (const juce::File& folder, const juce::File& onto)
{
    const std::string from = folder.getFullPathName().toStdString();
    const std::string to = onto.getFullPathName().toStdString();
    return actAsOtherUser ([&] { return ::rename (from.c_str(), to.c_str()) == 0 ? '+' : 'r'; },
                           [&] (char) { return "the other user could not move " + from + " onto " + to; });
}

} // namespace quorelle::test
