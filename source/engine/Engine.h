#pragma once

// The engine's public face: the records and their names, the timeline
// conversions, and the entry points a caller needs (import, analyse, compose,
// measures and ids, the MIDI writer, the accepted file patterns). The steps
// inside import, analysis and composition are included where they are used.
// Include this and link quorelle_engine.

#include "engine/records/AnalysisRecords.h"
#include "engine/records/CompositionRecords.h"
#include "engine/records/DisplayNames.h"
#include "engine/records/Enumerations.h"
#include "engine/records/Events.h"
#include "engine/records/SessionState.h"
#include "engine/records/SourceRecords.h"

#include "engine/support/Checks.h"
#include "engine/support/SourceFile.h"

#include "engine/timeline/TempoMeter.h"
#include "engine/timeline/Timebase.h"
#include "engine/timeline/Timeline.h"

#include "engine/import/SourceFilePatterns.h"
#include "engine/import/SourceImport.h"

#include "engine/analysis/TrackDnaAnalysis.h"

#include "engine/compose/Compose.h"
#include "engine/compose/CompositionId.h"
#include "engine/compose/CompositionMeasures.h"

#include "engine/output/MidiWriter.h"
