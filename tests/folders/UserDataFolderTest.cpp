/*
 * Checks how userDataFolder builds its path from the environment: an absolute XDG_DATA_HOME is
 * used as the base, an unset, relative or empty one falls back to HOME's .local/share, and a base
 * that is missing gives an empty juce::File. Each ScopedEnvironment changes one variable only for
 * its own lifetime, and ScratchFolder supplies a throwaway directory to point the variables at.
 */
#include "folders/UserDataFolder.h"
#include "support/ScopedEnvironment.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace quorelle
{
namespace
{
using test::ScopedEnvironment;

TEST (UserDataFolder, IsBelowTheMakerFolderInXdgDataHome)
{
    const test::ScratchFolder data;
    const ScopedEnvironment xdg ("XDG_DATA_HOME", data.path().getFullPathName().toStdString());

    // An empty second name adds no level, so the path ends at the first name below MIRAVOLTEKS.
    EXPECT_EQ (userDataFolder ("Shared", ""), data.path().getChildFile ("MIRAVOLTEKS").getChildFile ("Shared"));
    EXPECT_EQ (userDataFolder ("Quorelle", "Captures"),
               data.path().getChildFile ("MIRAVOLTEKS").getChildFile ("Quorelle").getChildFile ("Captures"));
    // The call only computes a path; even after two lookups the base has no MIRAVOLTEKS child.
    EXPECT_FALSE (data.path().getChildFile ("MIRAVOLTEKS").exists()) << "nothing is created";
}

TEST (UserDataFolder, FallsBackToLocalShareForAnUnsetOrRelativeXdgDataHome)
{
    const test::ScratchFolder home;
    // Created on disk because the fallback base has to exist, as the last test shows for a missing
    // base.
    home.path().getChildFile (".local").getChildFile ("share").createDirectory();
    const ScopedEnvironment homeVariable ("HOME", home.path().getFullPathName().toStdString());
    const auto expected = home.path().getChildFile (".local/share/MIRAVOLTEKS/Shared");

    for (const auto& xdgValue : { std::optional<std::string> {}, std::optional<std::string> { "relative/data" },
                                  std::optional<std::string> { "" } })
    {
        // An empty optional unsets the variable, and each guard restores it before the next value
        // is tried.
        const ScopedEnvironment xdg ("XDG_DATA_HOME", xdgValue);
        EXPECT_EQ (userDataFolder ("Shared", ""), expected) << xdgValue.value_or ("(unset)");
    }
}

TEST (UserDataFolder, IsEmptyWhenTheBaseIsMissing)
{
    const test::ScratchFolder scratch;
    {
        const ScopedEnvironment xdg ("XDG_DATA_HOME",
                                     scratch.path().getChildFile ("gone").getFullPathName().toStdString());
        EXPECT_EQ (userDataFolder ("Shared", ""), juce::File());
    }
    {
        // With both variables unset there is no base at all, so the result is the default
        // juce::File.
        const ScopedEnvironment xdg ("XDG_DATA_HOME", std::nullopt);
        const ScopedEnvironment home ("HOME", std::nullopt);
        EXPECT_EQ (userDataFolder ("Quorelle", "Captures"), juce::File());
    }
}
} // namespace
} // namespace quorelle
