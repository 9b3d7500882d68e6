#pragma once

#include "engine/records/AnalysisRecords.h"
#include "engine/records/CompositionRecords.h"
#include "engine/records/Events.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <vector>

namespace quorelle::ui
{

// All composed roles over one bar grid with bar numbers and phrase lines: how
// the voices interlock.
class EnsembleOverview : public juce::Component
{
public:
    ~EnsembleOverview() override;

    void paint (juce::Graphics&) override;

    std::array<std::vector<Note>, roleCount> roleNotes;
    int voiceCount = 0;                     // how many of roleNotes are drawn
    const std::vector<Bar>* bars = nullptr; // the shown analysis' bar grid, not owned
    std::int64_t gridTicks = 0;
    std::int64_t lengthTicks = 0;
    std::vector<std::int64_t> phraseStarts;
    float playPosition = -1.0f; // 0..1, negative for none
};

} // namespace quorelle::ui
