#pragma once

class TRegistrar;

// The element passports: each declared passport as a window of its class name, the passport
// service that opens them for the scheme objects and the requests behind it.
void RegisterElementPassports(TRegistrar& r);
