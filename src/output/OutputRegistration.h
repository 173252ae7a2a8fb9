#pragma once

class TRegistrar;

// The windows of the scheme's output: the print window, the drawing-exchange export, the
// selection by parameters, the scheme's figures and the identifier matching.
void RegisterOutput(TRegistrar& r);
