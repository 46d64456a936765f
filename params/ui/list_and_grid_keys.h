// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace corvane {

// Keys that lists and grids of controls answer as a desktop user expects them to, in every
// window of the program (installed once, for the whole application):
// - In a channel list ("None", "CH 1", "CH 2" ... or "CH ph1" ... with phase/pedestrian
//   labels) typing a channel's number selects that channel: "1" then "3" selects channel 13.
// - A drop-down list tells a screen reader its accessible name (what it chooses) as its name
//   and the chosen entry as its value.
// - In a grid of check boxes the arrow keys move the focus to the neighbouring box above,
//   below, left or right, instead of stepping through the tab order.
void InstallListAndGridKeys();

}  // namespace corvane
