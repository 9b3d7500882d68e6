#pragma once

#include "engine/records/SessionState.h"
#include "session/JsonChecks.h"

#include <string_view>

namespace quorelle
{

// Reads a parsed session document back into a SessionState, trusting nothing:
// every value is checked for its JSON type and bounds and the first failure
// throws its fixed message. Schema versions 1 to 3 are read (1 is migrated), the
// analysis is derived again from the sources and every composition's measures
// are recomputed; failures of the analysis pass through unchanged.
SessionState readSessionJson (const JsonValue& document);

// The entry the envelope reader uses; forwards to readSessionJson.
SessionState sessionFromJson (const JsonValue& document);

// Parses `text` (with the depth limit) and reads it; text that is not one JSON
// value reads as an empty document and so fails with "Invalid session object.".
SessionState sessionFromJsonText (std::string_view text);

// The "settings" object; absent or null gives the default Intent.
Intent readIntentJson (const JsonValue& value);

} // namespace quorelle
