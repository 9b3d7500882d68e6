#pragma once

#include "engine/records/SessionState.h"

#include <juce_core/juce_core.h>

#include <string>

namespace quorelle
{

inline const char* const reportWriteFailedMessage = "Cannot write session metadata report.";

// The readable summary of the session's analysis ("track_dna"). Throws
// "Source exceeds the canonical timeline limit." for an audio onset beyond it.
juce::var writeTrackDnaReport (const SessionState& state);

// The readable summary of the current result ("composition"). Throws "No
// composition to report." without one.
juce::var writeCompositionReport (const SessionState& state);

// The whole report: the rules version, the stored session, then the analysis
// summary when there are sources and the result summary when there is one.
juce::var buildReproducibilityReport (const SessionState& state);

// The report as the text of its file: JSON over several lines, plain ASCII
// (and so UTF-8 without header bytes), lines ending in CR LF.
std::string reproducibilityReportText (const SessionState& state);

// Writes `text` over `destination` through a temporary file beside it, and
// replaces the destination only when every byte reached the disk. Throws
// "Cannot write session metadata report." otherwise; the destination then keeps
// what it had.
void writeReportFile (const std::string& text, const juce::File& destination);

} // namespace quorelle
