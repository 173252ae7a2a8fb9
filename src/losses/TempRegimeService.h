#pragma once
// The live temperature schedule as the main window reaches it.

// Registers the live schedule with the main window (program start).
void RegisterLiveTempRegime();
