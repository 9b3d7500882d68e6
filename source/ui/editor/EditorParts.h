#pragma once

// The theme, the palette and the panels the editor is built from, under one
// short name.

#include "ui/editor/StandInParts.h"

namespace look = quorelle::ui::standin;
