#pragma once

#include <juce_core/juce_core.h>

namespace quorelle
{

inline const char* const invalidSourcePathMessage = "Invalid local source path.";
inline const char* const parentTraversalMessage = "Parent traversal in source path.";
inline constexpr int maxStoredPathCharacters = 32768;

// A drive-letter path ("C:\..." or "C:/...") or a UNC path ("\\server\..."), the
// forms a session saved on Windows holds. They count as absolute on every
// platform; where JUCE does not see them as absolute, a source with such a path
// is simply missing, and no juce::File may be built from it (JUCE would resolve
// it against the working folder).
bool isWindowsAbsolutePath (const juce::String& path);

// True when `path` is absolute only in the Windows sense on a platform whose JUCE
// does not treat it so.
bool isForeignAbsolutePath (const juce::String& path);

// A stored source path must be non-empty, at most 32768 characters, free of "://",
// absolute, and have no ".." component with either kind of slash. Throws the
// reader's message otherwise. The writer applies the same test, so that a session
// is never saved with a path it would refuse to load.
void requireStoredSourcePath (const juce::String& path);

} // namespace quorelle
