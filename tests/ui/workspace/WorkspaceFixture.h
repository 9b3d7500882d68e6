/*
 * Builds a processor, a theme and a workspace sized 1180 by 820 that uses the theme. It also
 * supplies helpers that make snapshots, sources and session states by hand, and that read back a
 * combo box's row texts. Tests update the workspace with these snapshots and then inspect its
 * controls directly.
 */
#pragma once

// A processor and a workspace over it, laid out at the editor's canvas size,
// and snapshots made by hand from session records.

#include "ui/workspace/Workspace.h"

#include "support/SourceFixtures.h"

#include <memory>

namespace quorelle::test
{

struct WorkspaceFixture
{
    WorkspaceFixture()
    {
        workspace.setBounds (0, 0, 1180, 820);
        workspace.setLookAndFeel (&theme);
    }
    ~WorkspaceFixture() { workspace.setLookAndFeel (nullptr); }

    QuorelleProcessor processor;
    ui::Theme theme;
    // Declared last so that processor and theme are constructed before the workspace takes them,
    // and are destroyed after it.
    ui::Workspace workspace { processor, theme };
};

inline SessionSnapshot snapshotOf (SessionState state, bool busy = false)
{
    SessionSnapshot snapshot;
    snapshot.state = std::make_shared<const SessionState> (std::move (state));
    snapshot.busy = busy;
    return snapshot;
}

inline Source namedSource (const juce::String& name, bool available = true)
{
    Source source;
    source.name = name;
    source.path = "/music/" + name;
    source.kind = midiSourceKind;
    source.available = available;
    return source;
}

inline SessionState sessionOfSources (int count)
{
    SessionState state;
    for (int i = 0; i < count; ++i)
        state.sources.push_back (namedSource ("Stem" + juce::String (i + 1) + ".mid"));
    return state;
}

inline juce::StringArray rowsOf (const juce::ComboBox& box)
{
    juce::StringArray rows;
    for (int i = 0; i < box.getNumItems(); ++i)
        rows.add (box.getItemText (i));
    return rows;
}

} // namespace quorelle::test
