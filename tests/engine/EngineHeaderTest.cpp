// Only the umbrella header: a program outside the tree includes this one file.
#include "engine/Engine.h"

#include <gtest/gtest.h>

TEST (EngineHeader, IsEnoughToUseTheEngine)
{
    const quorelle::SessionState session;
    EXPECT_EQ (quorelle::pitchClassName (session.analysis.tonic), "Unknown");
    EXPECT_EQ (quorelle::secondsToTicks (1.0, session.analysis.tempoMap, 120.0), 1920);
    EXPECT_TRUE (quorelle::sourceFilePatterns().contains ("*.mid"));
}
