// Only the session umbrella header: a program outside the tree includes this one file.
#include "session/Session.h"

#include <gtest/gtest.h>

TEST (SessionHeader, IsEnoughToWriteAndReadASession)
{
    quorelle::SessionState session;
    session.seed = 7;
    const auto text = quorelle::writeJsonLine (quorelle::writeSessionJson (session));
    EXPECT_EQ (quorelle::sessionFromJsonText (text).seed, 7u);
}
