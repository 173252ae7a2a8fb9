#pragma once

class TRegistrar;

// The windows of the scheme's output: the print window and the drawing-exchange export.
void RegisterOutput(TRegistrar& r);
