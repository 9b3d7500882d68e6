#pragma once

namespace quorelle
{

// All enumerations are stored as plain signed 32-bit integers (in sessions and
// records); these names give the values their meaning in code.

namespace PitchClass
{
enum : int
{
    None = -1,
    C = 0,
    CSharp,
    D,
    EFlat,
    E,
    F,
    FSharp,
    G,
    AFlat,
    A,
    BFlat,
    B
};
}

namespace Scale
{
enum : int
{
    Auto = 0,
    Major,
    Minor,
    Dorian,
    Phrygian,
    HarmonicMinor,
    Mixolydian,
    Lydian,
    PentatonicMinor,
    OpenFifths
};
inline constexpr int count = 10;
} // namespace Scale

namespace EnsembleLogic
{
enum : int
{
    Layer = 0,
    Interlock,
    Counterpoint,
    CallAndResponse
};
inline constexpr int count = 4;
} // namespace EnsembleLogic

namespace RhythmFeel
{
enum : int
{
    FollowSource = 0,
    Euclidean,
    Polyrhythm3To4,
    Syncopated16th,
    TripletHalftime
};
inline constexpr int count = 5;
} // namespace RhythmFeel

namespace CreateMode
{
enum : int
{
    AutoCompanion = 0,
    Arp,
    Pad,
    Line
};
inline constexpr int count = 4;
} // namespace CreateMode

namespace MoodProfile
{
enum : int
{
    FollowSource = 0,
    Deep,
    Hypnotic,
    Mystic,
    Transcendent
};
inline constexpr int count = 5;
} // namespace MoodProfile

// Which kind of request a generate command makes.
enum class Operation : int
{
    Generate = 0, // compose all roles jointly
    Variate = 1,  // vary the unlocked roles, or the one role the command names
    NewIdea = 2   // a result measurably different from the current one
};

} // namespace quorelle
