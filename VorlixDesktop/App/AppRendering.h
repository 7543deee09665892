#pragma once

// The renderer, the web engine's flags and its accessibility, set up before
// the application object as the app does it; whatever runs the app's windows
// in a process of its own (a benchmark) calls it in the same place.
void prepareAppRendering();
