#pragma once

// The session code's public API, built on the engine's records: include this
// and link quorelle_session.

#include "engine/Engine.h"
#include "folders/UserDataFolder.h"

#include "session/Base64Text.h"
#include "session/CaptureFiles.h"
#include "session/DragCache.h"
#include "session/JsonLineWriter.h"
#include "session/ReproducibilityReport.h"
#include "session/SessionCompression.h"
#include "session/SessionEnvelope.h"
#include "session/SessionJsonReader.h"
#include "session/SessionJsonWriter.h"
#include "session/StoredSourcePath.h"
