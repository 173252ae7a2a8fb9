#pragma once

class TRegistrar;

// The services of the scheme objects: their appearance from the settings tables.
void RegisterSchemObjects(TRegistrar& r);
