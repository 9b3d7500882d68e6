#pragma once

namespace quorelle::test
{

// Creates, on the display named by DISPLAY, the atoms a window manager would
// have created; false when there is no display.
bool createWindowManagerAtoms();

} // namespace quorelle::test
