#pragma once

// The editor benchmarks' large result: the 256-bar analysis of the longest
// source with three roles that share 8192 notes evenly spread over the whole
// length, as the editor receives it in a snapshot.

#include "session/SessionSnapshot.h"

#include "support/ComposerFixtures.h"

#include <algorithm>

namespace quorelle::bench
{

inline constexpr int resultNotes = 8192;

inline SessionSnapshot largeResult (std::uint64_t revision)
{
    auto state = test::analysedSession ({ test::longMidiSource() });
    auto& composition = state.composition;
    composition.length = state.analysis.bars.empty() ? 983040 : state.analysis.bars.back().end;
    composition.voiceCount = 3;
    for (int n = 0; n < resultNotes; ++n)
    {
        const auto role = n % 3;
        const auto slot = n / 3;
        const auto perRole = (resultNotes + 2) / 3;
        const auto start = composition.length * slot / perRole;
        const auto length = std::max<std::int64_t> (composition.length / perRole, 1);
        composition.roles[static_cast<std::size_t> (role)].notes.push_back (
            test::note (start, start + length, 48 + 12 * role + (slot * 5) % 19, 60 + slot % 60, role + 1));
    }
    for (int role = 0; role < 3; ++role)
        composition.roles[static_cast<std::size_t> (role)].name = "Role " + juce::String (role + 1);
    state.hasResult = true;

    SessionSnapshot snapshot;
    snapshot.state = std::make_shared<const SessionState> (std::move (state));
    snapshot.status = "Joint composition ready. Preview or export MIDI.";
    snapshot.revision = revision;
    return snapshot;
}

} // namespace quorelle::bench
