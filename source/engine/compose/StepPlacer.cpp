#include "engine/compose/StepPlacer.h"

#include "engine/compose/ExpressionLanes.h"
#include "engine/analysis/GridLookup.h"
#include "engine/compose/NoteCleanup.h"
#include "engine/compose/PitchChoice.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quorelle
{
namespace
{
constexpr int noteLimitMarginNotes = 4;

// Pad steps by family, in bars: one, two, one and a half, half (at least 120
// ticks) and three.
std::int64_t padStepTicks (int family, std::int64_t bar)
{
    switch (family)
    {
    case 0:
        return bar;
    case 1:
        return 2 * bar;
    case 2:
        return 3 * bar / 2;
    case 3:
        return std::max<std::int64_t> (120, bar / 2);
    default:
        return 3 * bar;
    }
}

constexpr std::int64_t straightGateStepTicks = 240;
constexpr std::int64_t tripletGateStepTicks = 320;
constexpr double sparseDensity = 0.34; // below: steps twice as long
constexpr std::int64_t shortestAccentStepTicks = 960;

// Phrase positions, as a share of the phrase.
constexpr double endZoneFrom = 0.72;
constexpr double midCadenceFrom = 0.44;
constexpr double midCadenceTo = 0.56;
constexpr double lateCadenceFrom = 0.84;
constexpr double answerHalfFrom = 0.5;

constexpr double weightGateLevel = 0.25;
constexpr double thinnedBelowDensity = 0.65;

constexpr std::int64_t shortestSearchUnitTicks = 120;
constexpr std::int64_t longestSearchUnitTicks = 240;
constexpr int onsetCandidates = 4;
constexpr double onsetSearchBound = 100.0;
constexpr std::int64_t crowdingTicks = 110;     // another role's onset nearer than this crowds
constexpr std::int64_t crowdingScanTicks = 120; // an unordered scan ends at the first onset this far past
constexpr double interlockCrowdingCost = 0.85;
constexpr double otherCrowdingCost = 0.35;

constexpr double swingFromMotion = 0.15;     // motion above this swings
constexpr std::int64_t swingCatchTicks = 35; // distance from the off-beat of a swung pair that swings

constexpr std::int64_t shortestNoteTicks = 80; // the least a placed note lasts (pads and accents hold longer)
constexpr int lowestTarget = 30;
constexpr int highestTarget = 102;
constexpr int lowestVelocity = 28;
constexpr int highestVelocity = 118;
constexpr std::int64_t downbeatTicks = 80; // a note this close after the bar's start is accented
constexpr std::int64_t onBeatTicks = 60;
constexpr std::uint64_t velocitySpread = 11;
constexpr double acceptedCollision = 1.05;

constexpr double lineSettledTonic = 0.6;
constexpr std::int64_t lineHeldTicks = 960;
constexpr std::int64_t lineShortenedTicks = 480;

constexpr int lowestDyadTarget = 34;
constexpr int highestDyadTarget = 98;
constexpr int closestDyadSemitones = 3;
constexpr int widestDyadSemitones = 12;
constexpr int lowestDyadVelocity = 24;
constexpr int highestDyadVelocity = 108;
constexpr double acceptedDyadCollision = 0.85;

constexpr int fallbackVelocity = 80;
constexpr int lowestFallbackTarget = 36;
constexpr int highestFallbackTarget = 96;

int architectureOf (const CompositionRequest& request) noexcept
{
    return request.effectiveArchitecture;
}

// The parts swing the pairs the source swings: its eighths when the analysis
// read the swing there, else the sixteenths.
std::int64_t swungPairTicks (const TrackDna& analysis) noexcept
{
    return analysis.swingPairTicks == eighthPairTicks ? eighthPairTicks : sixteenthPairTicks;
}

// Where in its phrase a step lies.
struct PhrasePosition
{
    double x = 0.0;
    std::int64_t end = 0; // the next boundary
    bool endZone = false;
    bool cadence = false;
};

PhrasePosition phrasePositionAt (const CompositionPlan& plan, std::int64_t tick, std::int64_t regionTicks)
{
    const auto span = phraseAround (plan.phrases, tick, regionTicks);
    PhrasePosition position;
    position.x = static_cast<double> (tick - span.start) /
                 static_cast<double> (std::max<std::int64_t> (1, span.end - span.start));
    position.end = span.end;
    position.endZone = position.x >= endZoneFrom;
    position.cadence = (position.x >= midCadenceFrom && position.x < midCadenceTo) || position.x >= lateCadenceFrom;
    return position;
}

bool on (const std::vector<bool>& pattern, std::int64_t k)
{
    return pattern[static_cast<std::size_t> (k % euclideanSteps)];
}

bool euclideanGateOpen (int role, int logic, std::int64_t k, const AttemptGrid& grid, bool endZone)
{
    const bool a = on (grid.patternA, k);
    const bool b = on (grid.patternB, k);
    const bool c = on (grid.patternC, k);
    if (role == 0)
        return a;
    if (role == 1)
    {
        if (logic != EnsembleLogic::Interlock)
            return b;
        if (a && ! endZone)
            return false;
        return b || (k % euclideanSteps) % 4 == 2;
    }
    if (! c && ! endZone)
        return false;
    return ! (logic == EnsembleLogic::Interlock && (a || b) && ! endZone);
}

bool weightGateOpen (const Bar& bar, std::int64_t k, bool endZone)
{
    return static_cast<double> (bar.weight) >= weightGateLevel || k % 3 == 0 || endZone;
}

bool logicGateOpen (int role, const CompositionRequest& request, std::int64_t k, const PhrasePosition& where,
                    const Bar& bar)
{
    const int logic = request.plan.ensembleLogic;
    if (logic == EnsembleLogic::CallAndResponse)
    {
        if (role == 0)
            return ! (where.x >= answerHalfFrom && ! where.cadence && k % 4 != 0);
        if (role == 1)
            return (where.x >= answerHalfFrom || k % 6 == 0) && weightGateOpen (bar, k, where.endZone);
        return (where.cadence || k % 5 == 0) && weightGateOpen (bar, k, where.endZone);
    }

    if (role == 2 && (k + request.family) % 3 != 0 && ! where.endZone)
        return false;
    if (architectureOf (request) == CreateMode::Line)
    {
        if (role == 0 && where.endZone && logic != EnsembleLogic::Layer)
            return false;
        if (role == 1 && ! (where.endZone || k % 3 == 0))
            return false;
    }
    return role == 0 || weightGateOpen (bar, k, where.endZone);
}

// How crowded a tick is by the onsets of the other roles in use: each onset
// nearer than 110 ticks counts. A list in start order is searched by halving;
// any other is scanned the long way until a note starts well past the tick.
double crowdingAt (std::int64_t tick, const Composition& candidate, int role, const std::vector<bool>& inOrder)
{
    const double cost =
        candidate.plan.ensembleLogic == EnsembleLogic::Interlock ? interlockCrowdingCost : otherCrowdingCost;
    double crowding = 0.0;
    for (int r = 0; r < candidate.voiceCount && r < roleCount; ++r)
    {
        if (r == role)
            continue;
        const auto& notes = candidate.roles[static_cast<std::size_t> (r)].notes;
        if (inOrder[static_cast<std::size_t> (r)])
        {
            auto it = std::partition_point (notes.begin(), notes.end(),
                                            [tick] (const Note& n) { return n.start <= tick - crowdingTicks; });
            for (; it != notes.end() && it->start < tick + crowdingTicks; ++it)
                crowding += cost;
            continue;
        }
        for (const auto& n : notes)
        {
            if (std::abs (n.start - tick) < crowdingTicks)
                crowding += cost;
            if (n.start > tick + crowdingScanTicks)
                break;
        }
    }
    return crowding;
}

double onsetCost (std::int64_t tick, const TrackDna& analysis, double groove, const Composition& candidate, int role,
                  const std::vector<bool>& inOrder)
{
    return static_cast<double> (percussiveWeightAt (analysis, tick)) * groove * 0.65 +
           static_cast<double> (onsetStrengthAt (analysis, tick)) * groove * 0.85 +
           crowdingAt (tick, candidate, role, inOrder);
}

struct IntervalChoice
{
    int interval = 0;
    int octave = 0;
};

int accentOctave (int mood) noexcept
{
    return mood == MoodProfile::Transcendent ? 24 : 19;
}

IntervalChoice intervalFor (int role, std::int64_t k, const CompositionRequest& request, const Intent& intent,
                            bool endZone)
{
    const auto& plan = request.plan;
    const int v = plan.motif[static_cast<std::size_t> ((k + role * (request.family + 1)) % 8)];
    const bool odd = k % 2 == 1;
    const double tension = plan.tension;

    if (plan.ensembleLogic == EnsembleLogic::CallAndResponse && role == 1)
        return { endZone ? (odd ? 7 : 0) : (12 - v) % 12, 12 };

    if (architectureOf (request) == CreateMode::Pad)
    {
        const int e = plan.effectiveScale;
        const bool majorThird = e == Scale::Major || e == Scale::Mixolydian || e == Scale::Lydian;
        const bool majorSeventh = e == Scale::Major || e == Scale::HarmonicMinor || e == Scale::Lydian;
        const int third = majorThird ? 4 : 3;
        const int seventh = majorSeventh ? 11 : 10;
        const int second = e == Scale::Phrygian ? 1 : 2;
        if (role == 0)
            return { endZone && odd ? 7 : 0, 0 };
        if (role == 1)
        {
            if (e == 0)
                return { odd ? 7 : 12, 12 };
            return { odd ? (tension > 0.4 ? seventh : 7) : third, 12 };
        }
        if (e >= 1 && tension > 0.35)
            return { odd ? 7 : second, accentOctave (intent.mood) };
        return { 12, accentOctave (intent.mood) };
    }

    if (endZone && ! odd)
    {
        if (role == 0)
            return { 0, 0 };
        if (role == 1)
            return { 7, 12 };
        return { tension > 0.5 ? 2 : 0, accentOctave (intent.mood) };
    }
    return { v, role == 0 ? 0 : (role == 1 ? 12 : accentOctave (intent.mood)) };
}

// The gate as a share of the duration base, lengthened or shortened by the mood.
double moodGate (const CompositionPlan& plan, int mood, double blend)
{
    const double g = plan.gatePermille / 1000.0;
    switch (mood)
    {
    case MoodProfile::Deep:
        return g * (1.0 + 0.25 * blend);
    case MoodProfile::Hypnotic:
        return g * (1.0 - 0.32 * blend);
    case MoodProfile::Mystic:
        return g * (1.0 + 0.35 * blend);
    case MoodProfile::Transcendent:
        return g * (1.0 + 0.15 * blend);
    default:
        return g;
    }
}

int moodVelocityTerm (int mood, double blend, std::int64_t onset)
{
    switch (mood)
    {
    case MoodProfile::Deep:
        return static_cast<int> (blend * -10.0);
    case MoodProfile::Transcendent:
        return static_cast<int> (blend * 10.0);
    case MoodProfile::Hypnotic:
        return onset % ticksPerQuarter < onBeatTicks ? 6 : -4;
    default:
        return 0;
    }
}

bool isRootOrFifthOf (int pitch, int tonic) noexcept
{
    const int interval = ((pitch % 12 - tonic) % 12 + 12) % 12;
    return interval == 0 || interval == 7;
}
} // namespace

std::size_t roleNoteLimit (int voices) noexcept
{
    return maxCandidateNotes / static_cast<std::size_t> (std::max (1, voices)) - noteLimitMarginNotes;
}

RoleTiming roleTiming (const CompositionRequest& request, const Intent& intent, int role)
{
    const auto& plan = request.plan;
    const bool pad = architectureOf (request) == CreateMode::Pad;
    const auto bar = request.barTicks;
    const int logic = plan.ensembleLogic;

    RoleTiming timing;
    if (! pad &&
        (plan.rhythmFeel == RhythmFeel::Euclidean || (logic == EnsembleLogic::Interlock && request.family > 0)))
    {
        timing.euclideanGated = true;
        timing.stepTicks =
            plan.rhythmFeel == RhythmFeel::TripletHalftime ? tripletGateStepTicks : straightGateStepTicks;
    }
    else
    {
        auto step = pad ? padStepTicks (request.family, bar) : plan.rhythmPeriod;
        if (static_cast<double> (intent.density) < sparseDensity)
            step *= 2;
        if (role == 2 && ! pad)
            step = std::max (shortestAccentStepTicks, 2 * step);
        if (role == 1 && logic == EnsembleLogic::Counterpoint && ! pad)
            step = step * 3 / 2;
        timing.stepTicks = step;
    }

    const auto step = timing.stepTicks;
    if (role == 0 || logic == EnsembleLogic::Layer)
        timing.offsetTicks = 0;
    else if (role == 1)
        timing.offsetTicks = pad                     ? (logic == EnsembleLogic::CallAndResponse ? bar : bar / 2)
                             : timing.euclideanGated ? 0
                             : step < 480            ? 240
                                                     : step / 2;
    else
        timing.offsetTicks = pad ? bar / 2 : (step < 960 ? 480 : step * 3 / 4);
    return timing;
}

namespace
{
// What every step of one role's pass reads: the inputs, the role's timing and
// the settings derived from the plan once per pass.
struct RolePass
{
    RolePass (Composition& candidateToWrite, int roleToWrite, const AttemptInputs& attempt,
              const CollisionIndex& collisions)
        : candidate (candidateToWrite),
          session (attempt.session),
          analysis (attempt.session.analysis),
          intent (attempt.intent),
          request (attempt.request),
          grid (attempt.grid),
          plan (candidateToWrite.plan),
          index (collisions),
          cancel (attempt.cancel),
          role (roleToWrite),
          slot (static_cast<std::size_t> (roleToWrite)),
          architecture (architectureOf (attempt.request)),
          pad (architecture == CreateMode::Pad),
          logic (plan.ensembleLogic),
          channel (plan.channels[slot]),
          blend (attempt.grid.moodBlend),
          length (analysis.length),
          timing (roleTiming (request, intent, role)),
          step (timing.stepTicks),
          limit (roleNoteLimit (intent.voices)),
          searchOnsets (logic != EnsembleLogic::Layer && (role > 0 || grid.attempt > 0)),
          searchUnit (analysis.audioOnly ? grid.gridTicks
                                         : std::clamp (step / 4, shortestSearchUnitTicks, longestSearchUnitTicks)),
          gate (moodGate (plan, intent.mood, blend)),
          swingPair (swungPairTicks (analysis)),
          swingShift (static_cast<std::int64_t> (
              std::llround (((analysis.swing - 0.5) * 0.6 + plan.motion * 0.04) * static_cast<double> (swingPair)))),
          inOrder (roleCount, true)
    {
        for (std::size_t r = 0; r < roleCount; ++r)
            inOrder[r] = std::is_sorted (candidate.roles[r].notes.begin(), candidate.roles[r].notes.end(),
                                         [] (const Note& a, const Note& b) { return a.start < b.start; });
    }

    Composition& candidate;
    const SessionState& session;
    const TrackDna& analysis;
    const Intent& intent;
    const CompositionRequest& request;
    const AttemptGrid& grid;
    const CompositionPlan& plan;
    const CollisionIndex& index;
    const CancelTest& cancel;
    const int role;
    const std::size_t slot;
    const int architecture;
    const bool pad;
    const int logic;
    const int channel;
    const double blend;
    const std::int64_t length;
    const RoleTiming timing;
    const std::int64_t step; // also the base of every note's duration
    const std::size_t limit;
    const bool searchOnsets;
    const std::int64_t searchUnit;
    const double gate;
    const std::int64_t swingPair; // the note pairs whose off-beats swing
    const std::int64_t swingShift;
    std::vector<bool> inOrder; // per role: are its notes in start order
};

// One step of the role's grid: its index, its tick and where it lies.
struct GridStep
{
    std::int64_t k = 0;
    std::int64_t tick = 0;
    const Bar& bar;
    PhrasePosition where;
};

// The role keeps its name and description from the request and, over a
// previous result, its mute and solo; it is never locked once rewritten.
Role& resetRole (const RolePass& pass)
{
    auto& target = pass.candidate.roles[pass.slot];
    target.name = pass.request.roleNames[pass.slot];
    target.description = pass.request.roleDescriptions[pass.slot];
    target.locked = false;
    if (pass.session.hasResult && pass.role < pass.session.composition.voiceCount)
    {
        target.muted = pass.session.composition.roles[pass.slot].muted;
        target.solo = pass.session.composition.roles[pass.slot].solo;
    }
    return target;
}

// Whether the role sounds at this step. The upper roles of a sparse intent are
// thinned by one draw, taken only once every gate is open.
bool stepSounds (const RolePass& pass, const GridStep& at, AttemptRandom& random)
{
    if (pass.timing.euclideanGated && ! euclideanGateOpen (pass.role, pass.logic, at.k, pass.grid, at.where.endZone))
        return false;
    if (! logicGateOpen (pass.role, pass.request, at.k, at.where, at.bar))
        return false;
    const double density = pass.intent.density;
    if (density < thinnedBelowDensity && pass.role > 0)
    {
        const double u = random.uniform();
        if (u > density * 0.55 + 0.42 && at.k % 4 != 0)
            return false;
    }
    return true;
}

// Whether the region's end would leave a note at m shorter than any note the
// placer writes, a sliver where the source ends just past a bar line. A region
// shorter than that keeps its notes: nothing longer fits anywhere.
bool cutShortByTheEnd (const RolePass& pass, std::int64_t m)
{
    return pass.length >= shortestNoteTicks && pass.length - m < shortestNoteTicks;
}

// Of four onsets a search unit apart (starting at a shift the attempt turns),
// the one least covered by the source's hits and the other roles' onsets.
std::int64_t leastCrowdedOnset (const RolePass& pass, const GridStep& at, std::int64_t m)
{
    const auto& analysis = pass.analysis;
    double best = onsetSearchBound;
    auto chosen = m;
    const auto bound = std::min (at.where.end, at.bar.end);
    for (int c = 0; c < onsetCandidates; ++c)
    {
        const auto shift = pass.searchUnit * ((pass.grid.attempt + c) % onsetCandidates);
        std::int64_t t = 0;
        if (analysis.audioOnly)
        {
            t = m + shift;
            if (t >= bound)
                continue;
        }
        else
        {
            t = std::min (at.tick + shift, pass.length - 1);
        }
        if (cutShortByTheEnd (pass, t))
            continue; // no note could sound there
        const double cost = onsetCost (t, analysis, pass.intent.groove, pass.candidate, pass.role, pass.inOrder);
        if (cost < best)
        {
            best = cost;
            chosen = t;
        }
    }
    return chosen;
}

// The step's onset: snapped to the audio's grid, moved to the least crowded
// place and, on a moving MIDI line, swung off the off-beats of the pairs that
// the source swings.
std::int64_t onsetFor (const RolePass& pass, const GridStep& at)
{
    auto m = pass.analysis.audioOnly ? snapToGrid (at.tick, at.bar, pass.grid.gridTicks, 0) : at.tick;
    if (pass.searchOnsets)
        m = leastCrowdedOnset (pass, at, m);

    if (! pass.analysis.audioOnly && ! pass.pad && pass.plan.motion > swingFromMotion)
    {
        if (std::abs (m % pass.swingPair - pass.swingPair / 2) < swingCatchTicks)
            m = std::clamp<std::int64_t> (m + pass.swingShift, 0, pass.length - 1);
    }
    return m;
}

std::int64_t noteDuration (const RolePass& pass)
{
    const auto base = static_cast<double> (pass.step);
    std::int64_t duration = 0;
    if (pass.pad)
        duration = static_cast<std::int64_t> ((pass.gate * 0.45 + 1.05) * base);
    else
        duration = std::max (shortestNoteTicks, static_cast<std::int64_t> (pass.gate * base));
    if (pass.role == 2 && ! pass.pad)
        duration = std::max (duration, pass.step * 3 / 4);
    return duration;
}

// The velocity from the role, the motion over the phrase, the mood and the
// beat, spread by one draw.
int noteVelocity (const RolePass& pass, const GridStep& at, std::int64_t m, AttemptRandom& random,
                  Bar& standInAtOnset)
{
    const auto& barAtOnset = composerBarAt (pass.analysis, m, standInAtOnset);
    int velocity = 83 - 10 * pass.role +
                   static_cast<int> (std::llround (pass.plan.motion * (at.where.x - 0.35) * 18.0)) +
                   moodVelocityTerm (pass.intent.mood, pass.blend, m);
    velocity += m - barAtOnset.start < downbeatTicks ? 10 : (m % ticksPerQuarter < onBeatTicks ? 4 : -6);
    velocity += static_cast<int> (random.next() % velocitySpread);
    return std::clamp (velocity, lowestVelocity, highestVelocity);
}

// A pad's lower roles add a fifth or a third above the note where one fits
// the scale and collides little.
void addPadDyad (const RolePass& pass, const Note& note, std::vector<Note>& notes)
{
    const int pitch = note.pitch;
    const int interval = pass.role == 0 ? 7 : (pass.plan.tension > 0.45 ? 4 : 5);
    const int dyadTarget = std::clamp (pitch + interval, lowestDyadTarget, highestDyadTarget);
    const int dyadPitch = choosePitch (dyadTarget, note.start, note.end, pass.role, pass.candidate, pass.session,
                                       pitch, pass.request.openFifths, pass.plan.scale, pass.plan.tension,
                                       pass.role == 1, pass.index);
    const int gap = std::abs (dyadPitch - pitch);
    if (gap < closestDyadSemitones || gap > widestDyadSemitones)
        return;
    const Note dyad { note.start, note.end, dyadPitch,
                      std::clamp (note.velocity - 8, lowestDyadVelocity, highestDyadVelocity), pass.channel };
    if (collisionScore (dyad, pass.candidate, pass.role, pass.session, pass.plan.tension, pass.index) <
        acceptedDyadCollision)
        notes.push_back (dyad);
}

// Places the note of one sounding step, if its collisions stay bearable and
// the region's end leaves it its length. The velocity is drawn either way.
void placeStepNote (const RolePass& pass, const GridStep& at, AttemptRandom& random, std::vector<Note>& notes,
                    int& previousPitch, Bar& standInAtOnset)
{
    const auto m = onsetFor (pass, at);
    const auto choice = intervalFor (pass.role, at.k, pass.request, pass.intent, at.where.endZone);
    const auto end = std::min (m + noteDuration (pass), pass.length);

    const auto& plan = pass.plan;
    const int pitchTarget =
        std::clamp (plan.registerBase + choice.octave + choice.interval, lowestTarget, highestTarget);
    const int pitch = choosePitch (pitchTarget, m, end, pass.role, pass.candidate, pass.session, previousPitch,
                                   pass.request.openFifths, plan.scale, plan.tension, pass.role == 2, pass.index);
    const int velocity = noteVelocity (pass, at, m, random, standInAtOnset);

    Note note { m, end, pitch, velocity, pass.channel };
    const bool accepted =
        ! cutShortByTheEnd (pass, m) &&
        (pass.role == 0 || at.k % 4 == 0 ||
         collisionScore (note, pass.candidate, pass.role, pass.session, plan.tension, pass.index) <= acceptedCollision);
    if (! accepted)
        return;

    // A settled line holds only its root and fifth long.
    if (pass.architecture == CreateMode::Line && pass.analysis.tonicConfidence >= lineSettledTonic &&
        ! isRootOrFifthOf (pitch, pass.analysis.tonic) && note.end - note.start > lineHeldTicks)
        note.end = m + lineShortenedTicks;

    notes.push_back (note);
    previousPitch = pitch;

    if (pass.pad && pass.role <= 1 && notes.size() + 1 < pass.limit)
        addPadDyad (pass, note, notes);
}

// A role that found no place still sounds: one note over the first bar.
void placeFallbackNote (const RolePass& pass, std::vector<Note>& notes)
{
    const auto end = std::min (pass.request.barTicks, pass.length);
    const int fallbackTarget =
        std::clamp (pass.plan.registerBase + 12 * pass.role, lowestFallbackTarget, highestFallbackTarget);
    const int pitch = choosePitch (fallbackTarget, 0, end, pass.role, pass.candidate, pass.session, -1,
                                   pass.request.openFifths, pass.plan.scale, pass.plan.tension, pass.role == 2,
                                   pass.index);
    notes.push_back ({ 0, end, pitch, fallbackVelocity, pass.channel });
}
} // namespace

void placeRole (Composition& candidate, int role, const AttemptInputs& inputs, AttemptRandom& random,
                const CollisionIndex& index)
{
    const RolePass pass (candidate, role, inputs, index);
    auto& target = resetRole (pass);
    auto& notes = target.notes;
    const auto L = pass.length;
    const auto step = pass.step;

    Bar standIn, standInAtOnset;
    int previousPitch = -1;
    std::int64_t k = 0;
    for (auto h = pass.timing.offsetTicks; h < L && step > 0; h += step, ++k)
    {
        throwIfCancelled (pass.cancel);
        if (notes.size() >= pass.limit)
            break;

        const GridStep at { k, h, composerBarAt (pass.analysis, h, standIn), phrasePositionAt (pass.plan, h, L) };
        if (stepSounds (pass, at, random))
            placeStepNote (pass, at, random, notes, previousPitch, standInAtOnset);
    }

    if (notes.empty() && L >= 1)
        placeFallbackNote (pass, notes);

    cleanupRoleNotes (target, L);
    buildExpressionLanes (target, pass.intent, pass.plan, L, role);
}

} // namespace quorelle
