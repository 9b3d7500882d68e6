// Where composed notes land, over MIDI pieces built in code and composed under
// several seeds, architectures and logics:
//
// - the tail: how many results hold a note that the region's end cuts shorter
//   than the shortest note the step placer writes (80 ticks), and how many
//   start a note 1-60 ticks before the end, for pieces ending on a bar line and
//   1, 30, 60 and 240 ticks past it (Generate, then a Variate of each result);
// - the swing: where the off-beat eighths and sixteenths of the composed parts
//   sit, from pieces swung at the eighth, at the sixteenth and straight, at
//   the default motion and at full motion.
//
// A measurement program, run by hand (about a minute):
//
//   quorelle_composer_timing

#include "engine/compose/CandidateSearch.h"
#include "support/ComposerFixtures.h"
#include "support/GroovePieces.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using namespace quorelle;

// A note ending exactly at the region's length and shorter than this many ticks counts as cut
// short.
constexpr std::int64_t shortestPlacedNoteTicks = 80;
// A note counts as starting late when the length minus its start is at most this: with a length of
// 7680, that means starts from 7620 on.
constexpr std::int64_t lastTicksWatched = 60;

// Pairs a row label with the analysed session measured under it.
struct NamedSession
{
    std::string name;
    SessionState session;
};

// Every pairing of the four create modes with the four ensemble logics gives sixteen intents of
// three voices; all other intent fields keep their defaults.
std::vector<Intent> intents()
{
    std::vector<Intent> all;
    for (const int mode : { CreateMode::AutoCompanion, CreateMode::Arp, CreateMode::Pad, CreateMode::Line })
        for (const int logic : { EnsembleLogic::Interlock, EnsembleLogic::Counterpoint, EnsembleLogic::CallAndResponse,
                                 EnsembleLogic::Layer })
        {
            Intent intent;
            intent.voices = 3;
            intent.mode = mode;
            intent.ensembleLogic = logic;
            all.push_back (intent);
        }
    return all;
}

// results counts compositions. resultsCutShort and resultsStartingLate count compositions holding
// at least one such note, and notesCutShort counts the cut notes themselves.
struct TailCount
{
    int results = 0;
    int resultsCutShort = 0;
    int resultsStartingLate = 0;
    int notesCutShort = 0;
};

// Scans only the first voiceCount roles. With a length of 7680, a note from 7620 to 7680 is both
// cut short (60 < 80) and late (7680 - 7620 = 60). A note from 7600 to 7680 is neither: its 80
// ticks are not below the limit, and it starts 80 from the end.
void countTail (const Composition& result, std::int64_t length, TailCount& count)
{
    ++count.results;
    bool cutShort = false, startsLate = false;
    for (int r = 0; r < result.voiceCount; ++r)
        for (const auto& n : result.roles[static_cast<std::size_t> (r)].notes)
        {
            if (n.end == length && n.end - n.start < shortestPlacedNoteTicks)
            {
                ++count.notesCutShort;
                cutShort = true;
            }
            startsLate = startsLate || length - n.start <= lastTicksWatched;
        }
    count.resultsCutShort += cutShort ? 1 : 0;
    count.resultsStartingLate += startsLate ? 1 : 0;
}

void measureTails()
{
    // The two loops plus three feels times five tails, each as a four-bar piece, make seventeen
    // sessions.
    std::vector<NamedSession> sessions;
    sessions.push_back ({ "16-bar loop", test::analysedMidiLoop() });
    sessions.push_back ({ "audio loop", test::analysedAudioLoop() });
    for (const auto& [name, feel] : { std::pair { "straight blues", test::straightEighths() },
                                      std::pair { "blues swung 66%", test::eighthsSwungAt66() },
                                      std::pair { "16th triplets", test::sixteenthsInTriplets() } })
        for (const std::int64_t tail : { 0, 1, 30, 60, 240 })
        {
            auto piece = feel;
            piece.bars = 4;
            piece.tailTicks = tail;
            sessions.push_back ({ std::string (name) + " +" + std::to_string (tail),
                                  test::analysedSession ({ test::groovePiece (piece) }) });
        }

    std::printf ("Notes the region's end cuts below %lld ticks (Generate / Variate at distance 0.6)\n",
                 static_cast<long long> (shortestPlacedNoteTicks));
    std::printf ("%-22s %7s | %8s %9s %9s | %8s %9s %9s\n", "piece", "length", "results", "cut short", "late 60",
                 "results", "cut short", "late 60");
    // Totals over every session; g and v below hold one session's row.
    TailCount generated, varied;
    for (const auto& [name, session] : sessions)
    {
        TailCount g, v;
        // Five seeds times sixteen intents give 80 Generate calls per session, each followed by
        // one Variate.
        for (std::uint64_t seed = 1; seed <= 5; ++seed)
            for (const auto& intent : intents())
            {
                // A fresh copy per composition keeps any result or seed from carrying into the
                // next. The Variate then receives this copy, which holds the Generate result, its
                // intent and hasResult set.
                auto base = session;
                base.seed = seed;
                base.composition = composeEnsemble (base, intent, Operation::Generate, {}, -1);
                base.hasResult = true;
                base.intent = intent;
                countTail (base.composition, base.analysis.length, g);
                auto variation = intent;
                variation.distance = 0.6f;
                // A Variate that throws runtime_error adds nothing to v, so its results column can
                // fall below the Generate column.
                try
                {
                    countTail (composeEnsemble (base, variation, Operation::Variate, {}, -1), base.analysis.length, v);
                }
                catch (const std::runtime_error&)
                {
                    // No distinct variation: nothing to count.
                }
            }
        std::printf ("%-22s %7lld | %8d %9d %9d | %8d %9d %9d\n", name.c_str(),
                     static_cast<long long> (session.analysis.length), g.results, g.resultsCutShort,
                     g.resultsStartingLate, v.results, v.resultsCutShort, v.resultsStartingLate);
        // Adds this session's counts into the totals through pointers to both pairs.
        for (const auto& [total, part] : { std::pair { &generated, &g }, std::pair { &varied, &v } })
        {
            total->results += part->results;
            total->resultsCutShort += part->resultsCutShort;
            total->resultsStartingLate += part->resultsStartingLate;
            total->notesCutShort += part->notesCutShort;
        }
    }
    std::printf ("%-22s %7s | %8d %9d %9d | %8d %9d %9d\n", "all", "", generated.results, generated.resultsCutShort,
                 generated.resultsStartingLate, varied.results, varied.resultsCutShort, varied.resultsStartingLate);
    std::printf ("notes cut short: %d generated, %d varied\n\n", generated.notesCutShort, varied.notesCutShort);
}

// Where the composed parts' notes fall within the quarter, counted near the
// straight off-beat eighth (480), late of it (515-700), near the off-beat
// sixteenths (240, 720) and late of those.
struct OffBeats
{
    int nearEighth = 0;
    int lateEighth = 0;
    int nearSixteenth = 0;
    int lateSixteenth = 0;
    // Notes per tick position within the quarter, kept for the late-eighth range only.
    std::map<std::int64_t, int> lateEighthAt;
};

void countOffBeats (const Composition& result, OffBeats& count)
{
    if (result.plan.effectiveMode == CreateMode::Pad)
        return; // pads never swing
    for (int r = 0; r < result.voiceCount; ++r)
        for (const auto& n : result.roles[static_cast<std::size_t> (r)].notes)
        {
            // This is the position within a 960-tick quarter: a start of 4335 gives 495, within 35
            // of 480, so near the eighth; 4500 gives 660, a late eighth. The checks run in order,
            // so 686..699, though within 35 of 720, count as late eighths. Starts at 0..205 and
            // 400..445 fall in no bucket.
            const auto inQuarter = n.start % 960;
            if (std::abs (inQuarter - 480) < 35)
                ++count.nearEighth;
            else if (inQuarter >= 515 && inQuarter < 700)
            {
                ++count.lateEighth;
                ++count.lateEighthAt[inQuarter];
            }
            else if (std::abs (inQuarter - 240) < 35 || std::abs (inQuarter - 720) < 35)
                ++count.nearSixteenth;
            else if ((inQuarter >= 275 && inQuarter < 400) || inQuarter >= 755)
                ++count.lateSixteenth;
        }
}

// The 66% piece with its off-beat moved to 600 ticks: 600 of a 960-tick quarter is 62.5%.
test::GroovePiece eighthsSwungAt625()
{
    auto piece = test::eighthsSwungAt66();
    piece.offBeatTicks = 600;
    return piece;
}

void measureSwing()
{
    std::printf ("Off-beats of the composed parts (non-Pad results, 5 seeds x 16 intents)\n");
    std::printf ("%-17s %6s %6s | %6s %6s %6s %6s | %s\n", "piece", "swing", "motion", "@480", "480+", "@240/720",
                 "240/720+", "most common late eighth (ticks in the quarter: notes)");
    for (const auto& [name, feel] : { std::pair { "straight blues", test::straightEighths() },
                                      std::pair { "blues swung 66%", test::eighthsSwungAt66() },
                                      std::pair { "blues swung 62.5%", eighthsSwungAt625() },
                                      std::pair { "16th triplets", test::sixteenthsInTriplets() } })
    {
        // Analysed once per feel and shared by both motion settings.
        const auto session = test::analysedSession ({ test::groovePiece (feel) });
        for (const float motion : { 0.55f, 1.0f })
        {
            OffBeats count;
            for (std::uint64_t seed = 1; seed <= 5; ++seed)
                for (auto intent : intents())
                {
                    // Each intent is a copy from intents(); only its motion changes here, and only
                    // Generate runs.
                    intent.motion = motion;
                    auto base = session;
                    base.seed = seed;
                    countOffBeats (composeEnsemble (base, intent, Operation::Generate, {}, -1), count);
                }
            std::string common;
            // Pairs of (notes, tick) sorted in reverse put the highest counts first, with a tie
            // going to the later tick; the first three are printed.
            std::vector<std::pair<int, std::int64_t>> byCount;
            for (const auto& [tick, notes] : count.lateEighthAt)
                byCount.push_back ({ notes, tick });
            std::sort (byCount.rbegin(), byCount.rend());
            for (std::size_t i = 0; i < byCount.size() && i < 3; ++i)
                common += std::to_string (byCount[i].second) + ": " + std::to_string (byCount[i].first) + "  ";
            // The swing column is the session analysis's own measured swing, not the piece's
            // setting.
            std::printf ("%-17s %6.4f %6.2f | %6d %6d %6d %6d | %s\n", name, session.analysis.swing,
                         static_cast<double> (motion), count.nearEighth, count.lateEighth, count.nearSixteenth,
                         count.lateSixteenth, common.c_str());
        }
    }
}
} // namespace

// Runs the tail measurement, then the swing measurement, both printing their tables to standard
// output.
int main()
{
    measureTails();
    measureSwing();
    return 0;
}
