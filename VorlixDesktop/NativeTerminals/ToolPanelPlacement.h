#pragma once

class QWindow;

// Where the app's floating tool panels (emulator and single-pane panels) go
// and how they come forward: centred on their screen, then one cascade step
// right and down per panel already open; shown, raised and made active.
namespace ToolPanelPlacement {

void placeCascaded(QWindow &window, int openPanels);
void bringForward(QWindow &window);

} // namespace ToolPanelPlacement
