#pragma once

// Runs a piece of a test in a forked child process, for code that would end
// the whole test run if it went wrong (std::terminate, a use-after-free that
// crashes): the child's death shows as one failed expectation instead. Fork
// only while the test process runs no threads of its own.

#include <cerrno>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace quorelle::test
{

struct ChildOutcome
{
    bool exitedNormally = false; // returned from the body, or threw, without a signal or an abort
    int exitCode = -1;           // otherwise: a sanitizer's report exits with its own code
    int signal = 0;              // or what killed it
    std::string text;            // what the body returned, "threw: " and the message, or "" when it died

    // For test messages: how the child ended.
    std::string describe() const
    {
        if (exitedNormally)
            return "exited normally: " + text;
        if (signal != 0)
            return "killed by signal " + std::to_string (signal) + " (SIGABRT 6: std::terminate, SIGSEGV 11: a crash)";
        return "exited with code " + std::to_string (exitCode) + " (a sanitizer's report?)";
    }
};

// The body's text, or "threw: " + what() when it threw a std::exception.
inline ChildOutcome runInChildProcess (const std::function<std::string()>& body)
{
    int pipeEnds[2] = { -1, -1 };
    if (::pipe (pipeEnds) != 0)
        return { false, -1, 0, "no pipe" };
    std::fflush (nullptr);
    const auto child = ::fork();
    if (child < 0)
    {
        ::close (pipeEnds[0]);
        ::close (pipeEnds[1]);
        return { false, -1, 0, "no fork" };
    }
    if (child == 0)
    {
        ::close (pipeEnds[0]);
        std::string text;
        try
        {
            text = body();
        }
        catch (const std::exception& error)
        {
            text = std::string ("threw: ") + error.what();
        }
        for (std::size_t written = 0; written < text.size();)
        {
            const auto wrote = ::write (pipeEnds[1], text.data() + written, text.size() - written);
            if (wrote <= 0)
                ::_exit (3);
            written += static_cast<std::size_t> (wrote);
        }
        ::_exit (0);
    }

    ::close (pipeEnds[1]);
    ChildOutcome outcome;
    char buffer[4096];
    for (;;)
    {
        const auto got = ::read (pipeEnds[0], buffer, sizeof (buffer));
        if (got <= 0)
            break;
        outcome.text.append (buffer, static_cast<std::size_t> (got));
    }
    ::close (pipeEnds[0]);
    int status = 0;
    while (::waitpid (child, &status, 0) < 0 && errno == EINTR)
    {
    }
    outcome.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    outcome.exitedNormally = outcome.exitCode == 0;
    outcome.signal = WIFSIGNALED (status) ? WTERMSIG (status) : 0;
    if (! outcome.exitedNormally)
        outcome.text.clear();
    return outcome;
}

} // namespace quorelle::test
