#pragma once

#include "engine/records/CompositionRecords.h"
#include "engine/records/SessionState.h"

#include <optional>
#include <vector>

namespace quorelle
{

// How a role sits against the rest: the mean collision score of its notes, the
// mean onset strength under them, and the mean percussive weight under its low
// notes (below MIDI 55, counted only when the groove is confident). Sums are
// divided by the note count, or by 1 for a role of fewer than two notes.
struct RoleProfile
{
    double collision = 0.0;
    double onset = 0.0;
    double lowPercussive = 0.0;
};

RoleProfile roleProfile (const Composition& composition, int role, const SessionState& session);

// A varied role may not clash, crowd the source's onsets or sit on its kicks
// noticeably more than the role it replaces, nor lower the fit to the source.
// Returns the penalty its score pays for what it gives up, or nothing when it
// breaks one of those limits.
std::optional<double> variationPenalty (const RoleProfile& varied, const RoleProfile& base, double variedSourceFit,
                                        double currentSourceFit);

// The versions a varied role must differ from: the current composition's role,
// then that role of every saved candidate made for the same analysis, voice
// count, family and length whose other roles in use equal the current ones
// note for note and control for control. The pointers point into `session`.
std::vector<const Role*> earlierVersions (const SessionState& session, const Intent& intent, int role);

// Whether a varied role differs audibly from an earlier version: a different
// note count always does; otherwise at least one note in 25 (at least one)
// must differ in pitch, or by 30 ticks in start or length, or by 8 in velocity.
bool isDistinctVersion (const std::vector<Note>& varied, const std::vector<Note>& earlier);

} // namespace quorelle
