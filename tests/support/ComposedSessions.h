#pragma once

// Sessions holding a composed result on the analysed 16-bar MIDI loop, made
// once per voice count and shared by the tests that only read them.

#include "engine/compose/Compose.h"
#include "support/ComposerFixtures.h"

#include <array>
#include <optional>

namespace quorelle::test
{

inline const SessionState& composedLoopSession (int voices)
{
    static std::array<std::optional<SessionState>, roleCount + 1> made;
    auto& slot = made.at (static_cast<std::size_t> (voices));
    if (! slot)
    {
        auto session = analysedMidiLoop();
        Intent intent;
        intent.voices = voices;
        intent.expression = { true, true, true };
        session.intent = intent;
        session.composition = compose (session, intent, Operation::Generate, {}, -1);
        session.hasResult = true;
        slot = std::move (session);
    }
    return *slot;
}

} // namespace quorelle::test
