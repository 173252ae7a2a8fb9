#pragma once

class TRegistrar;

// The services of the losses: the temperature regime of the heat networks.
void RegisterLosses(TRegistrar& r);
