#pragma once

class TRegistrar;

// The services the shell implements for the layers around it: the export of tree lists.
void RegisterShell(TRegistrar& r);
