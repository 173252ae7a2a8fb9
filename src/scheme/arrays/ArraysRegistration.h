#pragma once

class TRegistrar;

// The services of the object arrays: the scheme's loading, the arrays themselves, the moves
// between layers, the data tools and the emptying of the underlay lists before a load.
void RegisterSchemArrays(TRegistrar& r);
