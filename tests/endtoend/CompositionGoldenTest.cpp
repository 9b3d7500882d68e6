// Pinned results: the generator's draws are part of what the composer does, so
// the number and order of draws, and the notes they lead to, must stay put.
//
// These goldens change legitimately only when the composer's rules change on
// purpose (the step walk, the variation, the pitch chooser, the collision
// score, the measures or the score), when the canonical id text changes, or,
// for the goldens on analysed fixtures, when the analysis itself changes.
// Compiler, optimisation level and platform must not change them.

#include "engine/compose/CandidateSearch.h"
#include "support/ComposerFixtures.h"
#include "support/TrackDnaFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace quorelle
{
namespace
{
using test::note;
using test::TrackDnaBuilder;

SessionState chordSession (int bars)
{
    return test::sessionWith (TrackDnaBuilder().bars (bars).chordEverywhere ({ 0, 4, 7 }).build());
}

Intent threeArpVoices()
{
    Intent intent;
    intent.mode = CreateMode::Arp;
    intent.voices = 3;
    return intent;
}

TEST (CompositionGolden, PinsTheDrawsAndNotesOfOneAttempt)
{
    // Family 1 under Interlock: every role is gated on sixteenths; attempt 5
    // searches its onsets from 120 ticks late and swings the off-beats. V3's
    // last note takes the onset search's first place that the region's end
    // leaves a whole note (it was a one-tick note at 7679).
    auto session = chordSession (2);
    session.seed = 7;
    const auto intent = threeArpVoices();
    const auto request = prepareCompositionRequest (session, intent, Operation::Generate, -1);
    ASSERT_EQ (request.family, 1);
    const auto attempt = composeAttempt (session, intent, request, 5, {});
    EXPECT_EQ (attempt.draws, 49u);

    const std::vector<Note> expected[] = {
        { note (360, 561, 60, 81, 1), note (840, 1041, 67, 82, 1), note (1320, 1521, 60, 79, 1),
          note (2040, 2241, 60, 86, 1), note (2520, 2721, 64, 82, 1), note (3000, 3201, 64, 81, 1),
          note (3480, 3681, 60, 88, 1), note (4200, 4401, 60, 87, 1), note (4680, 4881, 67, 88, 1),
          note (5160, 5361, 60, 90, 1), note (5880, 6081, 60, 86, 1), note (6360, 6561, 60, 83, 1),
          note (6840, 7041, 60, 89, 1), note (7320, 7521, 60, 91, 1) },
        { note (600, 801, 76, 74, 2), note (1080, 1281, 76, 75, 2), note (2760, 2961, 72, 69, 2),
          note (4440, 4641, 76, 73, 2), note (4920, 5121, 76, 74, 2), note (6011, 6212, 76, 77, 2),
          note (6491, 6600, 76, 80, 2), note (6600, 6801, 76, 81, 2), note (7451, 7652, 76, 79, 2) },
        { note (5760, 5961, 76, 74, 3), note (6240, 6441, 76, 64, 3), note (6240, 6441, 88, 69, 3),
          note (6971, 7080, 76, 62, 3), note (7080, 7200, 76, 71, 3), note (7200, 7401, 76, 65, 3),
          note (7560, 7680, 79, 70, 3) },
    };
    for (std::size_t r = 0; r < 3; ++r)
    {
        const auto& notes = attempt.candidate.roles[r].notes;
        ASSERT_EQ (notes.size(), expected[r].size()) << "V" << r + 1;
        for (std::size_t i = 0; i < notes.size(); ++i)
        {
            const auto& n = notes[i];
            const auto& e = expected[r][i];
            EXPECT_TRUE (n.start == e.start && n.end == e.end && n.pitch == e.pitch && n.velocity == e.velocity &&
                         n.channel == e.channel)
                << "V" << r + 1 << " note " << i << ": " << n.start << " " << n.end << " " << n.pitch << " "
                << n.velocity;
        }
    }
}

// The id of a Generate on the analysed 16-bar MIDI loop.
juce::String loopGenerateId()
{
    Intent intent;
    intent.voices = 3;
    return composeEnsemble (test::analysedMidiLoop(), intent, Operation::Generate, {}, -1).id;
}

TEST (CompositionGolden, PinsTheIdsOfWholeRequests)
{
    EXPECT_EQ (composeEnsemble (chordSession (16), threeArpVoices(), Operation::Generate, {}, -1).id,
               "c2dc364d29d8bc94cf81bf10");
    EXPECT_EQ (loopGenerateId(), "2c6945afbb9902796dc3ac0d");

    Intent intent;
    intent.voices = 3;
    auto loop = test::analysedMidiLoop();
    loop.composition = composeEnsemble (loop, intent, Operation::Generate, {}, -1);
    loop.hasResult = true;
    loop.intent = intent;
    auto varied = intent;
    varied.distance = 0.6f;
    EXPECT_EQ (composeEnsemble (loop, varied, Operation::Variate, {}, -1).id, "f9920cf029c7a99c0a213eb4");

    EXPECT_EQ (composeEnsemble (test::analysedAudioLoop (0.0f), intent, Operation::Generate, {}, -1).id,
               "49db2ce02b71ffa07af34db7");
}

constexpr const char* childMarker = "QUORELLE_PRINT_COMPOSITION_ID";

// Sets or clears environment variables for a child process (which inherits
// them) and puts them back afterwards.
class ChildEnvironment
{
public:
    ChildEnvironment (std::initializer_list<std::pair<const char*, const char*>> changes)
    {
        for (const auto& [name, value] : changes)
        {
            const char* old = std::getenv (name);
            saved.push_back ({ name, old != nullptr, old != nullptr ? old : "" });
            if (value != nullptr)
                ::setenv (name, value, 1);
            else
                ::unsetenv (name);
        }
    }

    ~ChildEnvironment()
    {
        for (const auto& s : saved)
            if (s.wasSet)
                ::setenv (s.name, s.value.c_str(), 1);
            else
                ::unsetenv (s.name);
    }

private:
    struct Saved
    {
        const char* name;
        bool wasSet;
        std::string value;
    };
    std::vector<Saved> saved;
};

TEST (CompositionGolden, GivesTheSameIdInAnotherProcess)
{
    const auto id = loopGenerateId();
    if (std::getenv (childMarker) != nullptr)
    {
        // Run as the child below: report the id and stop.
        std::printf ("composition-id:%s\n", id.toRawUTF8());
        return;
    }

    juce::ChildProcess child;
    bool started = false;
    {
        // The child runs this one test whatever shard the parent belongs to.
        const ChildEnvironment environment { { childMarker, "1" },
                                             { "GTEST_TOTAL_SHARDS", nullptr },
                                             { "GTEST_SHARD_INDEX", nullptr } };
        started = child.start (juce::StringArray { juce::File ("/proc/self/exe").getLinkedTarget().getFullPathName(),
                                                   "--gtest_filter=CompositionGolden.GivesTheSameIdInAnotherProcess" });
    }
    ASSERT_TRUE (started);
    const auto output = child.readAllProcessOutput();
    EXPECT_EQ (child.getExitCode(), 0u) << output;
    const auto line =
        output.fromFirstOccurrenceOf ("composition-id:", false, false).upToFirstOccurrenceOf ("\n", false, false);
    EXPECT_EQ (line, id) << output;
}
} // namespace
} // namespace quorelle
