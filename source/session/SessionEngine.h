#pragma once

#include "engine/Engine.h"

#include <functional>

namespace quorelle
{

// The engine calls the controller's commands make, held as functions so that a
// test can stand in for one (for example an import that waits on a latch).
// `standard` is the engine itself. An import gets the controller's pool as a
// ParallelFor for the chunks of its analysis.
struct SessionEngine
{
    std::function<Source (const juce::File&, double hostBpm, const CancelTest&, const ParallelFor&)> importSource;
    std::function<TrackDna (const std::vector<Source>&, double tempoOverride, int tonicOverride)> analyse;
    std::function<Composition (const SessionState&, const Intent&, Operation, const CancelTest&, int role)> compose;

    static SessionEngine standard();
};

} // namespace quorelle
