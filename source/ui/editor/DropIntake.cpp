/*
 * Decides from text alone whether a drop is offered and which paths a dropped text names.
 * acceptsDrop checks the editor's state before it checks the list. pathsFromDroppedText turns text
 * into a list that namesAcceptedSources can then test.
 */
#include "ui/editor/DropIntake.h"

namespace quorelle::ui
{
namespace
{

const char* const fileUrlPrefix = "file:///";

bool isShown (const juce::Component* overlay)
{
    return overlay != nullptr && overlay->isVisible();
}

// JUCE converts only a lower-case scheme; "FILE:///" names the same file.
juce::String localPathOfFileUrl (const juce::String& link)
{
    const auto url = juce::URL (fileUrlPrefix + link.substring (juce::String (fileUrlPrefix).length()));
    return url.getLocalFile().getFullPathName();
}

} // namespace

bool isAbsoluteDropPath (const juce::String& path)
{
    return path.startsWithChar ('/');
}

bool namesAcceptedSources (const juce::StringArray& files, const juce::StringArray& patterns)
{
    if (files.isEmpty() || files.size() > maxDroppedFiles)
        return false;
    for (const auto& path : files)
    {
        if (! isAbsoluteDropPath (path))
            return false;
        const auto name = juce::File (path).getFileName();
        bool matches = false;
        // With no patterns nothing matches, so every list refuses. "/x/Take.WAV" passes "*.wav"
        // because case is ignored.
        for (const auto& pattern : patterns)
            matches = matches || name.matchesWildcard (pattern, true);
        if (! matches)
            return false;
    }
    return true;
}

bool acceptsDrop (const IntakeState& state, const juce::StringArray& files, const juce::StringArray& patterns)
{
    if (state.busy || state.advancedOpen || isShown (state.helpOverlay) || isShown (state.workspace))
        return false;
    return namesAcceptedSources (files, patterns);
}

juce::StringArray pathsFromDroppedText (const juce::String& text)
{
    // The length cap is checked before splitting, so oversized text is never split.
    if (text.length() > maxDroppedTextCharacters)
        return {};

    juce::StringArray lines;
    lines.addLines (text);
    // Counting down keeps the indices of the lines not yet checked valid as lines are removed. The
    // 16-line cap then counts only non-blank lines.
    for (int i = lines.size(); --i >= 0;)
        if (lines[i].trim().isEmpty())
            lines.remove (i);
    if (lines.size() > maxDroppedFiles)
        return {};

    juce::StringArray paths;
    for (const auto& line : lines)
    {
        auto path = line.trim().unquoted();
        if (path.startsWithIgnoreCase (fileUrlPrefix))
            path = localPathOfFileUrl (path);
        // One bad line empties the whole result rather than being skipped.
        if (! isAbsoluteDropPath (path) || path.contains ("://"))
            return {};
        paths.add (path);
    }
    return paths;
}

} // namespace quorelle::ui
