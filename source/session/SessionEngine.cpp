/*
 * Builds the standard engine by wrapping the engine's free functions in lambdas, so a test can
 * replace any one of them.
 */
#include "session/SessionEngine.h"

namespace quorelle
{

SessionEngine SessionEngine::standard()
{
    // The three lambdas fill the members by position, so they must keep the declared order:
    // import, analyse, compose.
    return { [] (const juce::File& file, double hostBpm, const CancelTest& isCancelled, const ParallelFor& parallel)
             { return quorelle::importSource (file, hostBpm, isCancelled, parallel); },
             [] (const std::vector<Source>& sources, double tempoOverride, int tonicOverride)
             { return quorelle::analyse (sources, tempoOverride, tonicOverride); },
             [] (const SessionState& session, const Intent& intent, Operation operation, const CancelTest& isCancelled,
                 int role) { return quorelle::compose (session, intent, operation, isCancelled, role); } };
}

} // namespace quorelle
