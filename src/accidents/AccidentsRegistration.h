#pragma once

class TRegistrar;

// The accident windows in the window registry.
void RegisterAccidents(TRegistrar& r);
