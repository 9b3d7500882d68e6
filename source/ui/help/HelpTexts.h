#pragma once

#include <array>

namespace quorelle::ui
{

// The help overlay's text per tab, in tab order (GUIDE, CONTROLS, RECIPES,
// ABOUT): UTF-8, lines separated by line feeds, sections by a blank line.
extern const std::array<const char*, 4> helpTexts;

} // namespace quorelle::ui
