/*
 * Checks stored source paths. A path passes if JUCE sees it as absolute or if it has a Windows
 * drive-letter or UNC form. It is then split on either kind of slash, so that a ".." component is
 * refused wherever it sits.
 */
#include "session/StoredSourcePath.h"

#include "engine/support/Checks.h"

namespace quorelle
{
namespace
{
bool isAsciiLetter (juce::juce_wchar c) noexcept
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
} // namespace

bool isWindowsAbsolutePath (const juce::String& path)
{
    const auto driveLetterPath = isAsciiLetter (path[0]) && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
    // The length test refuses a bare "\\" that has no server name after it.
    const auto uncPath = path.startsWith ("\\\\") && path.length() > 2;
    return driveLetterPath || uncPath;
}

bool isForeignAbsolutePath (const juce::String& path)
{
    return ! juce::File::isAbsolutePath (path) && isWindowsAbsolutePath (path);
}

void requireStoredSourcePath (const juce::String& path)
{
    require (path.isNotEmpty() && path.length() <= maxStoredPathCharacters && ! path.contains ("://") &&
                 (juce::File::isAbsolutePath (path) || isWindowsAbsolutePath (path)),
             invalidSourcePathMessage);

    juce::StringArray parts;
    // Backslashes become slashes before splitting, so "C:\a\..\b" is caught just as "/a/../b" is.
    parts.addTokens (path.replaceCharacter ('\\', '/'), "/", {});
    require (! parts.contains (".."), parentTraversalMessage);
}

} // namespace quorelle
