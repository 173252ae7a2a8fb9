#pragma once

class TRegistrar;

// The directory windows, each under its class name in the window registry.
void RegisterDirectories(TRegistrar& r);
