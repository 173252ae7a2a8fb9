#pragma once

class TRegistrar;

// The address picker (the passports' address interface) and the windows of the address book.
void RegisterAddressWindows(TRegistrar& r);
