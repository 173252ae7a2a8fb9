#pragma once

class TRegistrar;

// The consumer passports: their windows in the window registry.
void RegisterConsumerPassports(TRegistrar& r);
