#pragma once

class TRegistrar;

// The piezometric graph window ("TPezoForm") and the refresh of the open graphs after a run.
void RegisterPezo(TRegistrar& r);
