#pragma once

#include "engine/records/CompositionRecords.h"
#include "engine/records/SessionState.h"

#include <array>

namespace quorelle
{

// Positions of the quality measures in a composition's `metrics`.
namespace Measure
{
enum : int
{
    collision = 0,   // mean collision score against the other roles and the sources
    onsetAvoidance,  // mean of 1 - onset strength at the note's start
    duplicateRate,   // share of notes repeating a (120-tick slot, pitch class) pair
    sourceFit,       // mean tonal fit
    leapContainment, // share of notes moving at most an octave within their role
    stepResolution,  // mean resolution credit
    uniqueness,      // mean over roles of the share of notes bringing a new pair
    interlock,       // share of V2 and V3 notes with no V1 onset within 89 ticks
    voiceLeading     // mean smoothness of melodic steps within roles
};
}

using Measures = std::array<double, measureCount>;

// The nine quality measures of a composition against the session it belongs to
// (its analysis and sources). Pure; never fails.
Measures measureComposition (const Composition& composition, const SessionState& session);

} // namespace quorelle
