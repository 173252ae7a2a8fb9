#pragma once

// The shell's way to the object arrays and the loader (ISchemLoadService in shell/Kontur.h):
// app/wiring registers it at start, next to the arrays themselves.

class ISchemLoadService;

ISchemLoadService& SchemLoadServiceInstance();
