#pragma once

// The engine's public API: include this and link quorelle_engine.

#include "engine/AnalysisRecords.h"
#include "engine/AudioFormats.h"
#include "engine/AudioSourceAnalysis.h"
#include "engine/Checks.h"
#include "engine/CompositionRecords.h"
#include "engine/DisplayNames.h"
#include "engine/Enumerations.h"
#include "engine/Events.h"
#include "engine/MidiImport.h"
#include "engine/MidiWriter.h"
#include "engine/SessionState.h"
#include "engine/SourceFile.h"
#include "engine/SourceFilePatterns.h"
#include "engine/SourceImport.h"
#include "engine/SourceRecords.h"
#include "engine/TempoMeter.h"
#include "engine/Timebase.h"
#include "engine/Timeline.h"
#include "engine/TrackDnaAnalysis.h"
