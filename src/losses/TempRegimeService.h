#pragma once
// The live temperature schedule as the main window reaches it.

class ITempRegimeService;

// The live schedule (registered by app/wiring).
ITempRegimeService& LiveTempRegime();
