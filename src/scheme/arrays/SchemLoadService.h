#pragma once

// The shell's way to the object arrays and the loader (ISchemLoadService in shell/Kontur.h):
// the program installs it at start, next to the arrays themselves.

// Registers the service with the shell; a second call changes nothing.
void InstallSchemLoadService();
