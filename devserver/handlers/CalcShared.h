#pragma once
// What the result tables read of the calculation's own rules (CalcHandlers.cpp): which rows are
// sources.

#include "gate/Gate.h"

class TCallContext;
class TStorage;

// A source of a model open to the session's role; else the call is refused.
TSchemeRowRef CalcSourceRow(TCallContext& c, int id);

// The calculation of every source of a model over every network type, one pair after another
// as the launch runs them, heating in the mode and with the parameter text given; nothing is
// told to anyone. A pair the input check refuses, or whose schedule is missing or wrong, keeps
// what it had. heatOnly: the heating network types alone. Answers how many pairs stored results.
int CalculateModel(TStorage& db, int model, int heatMode, const QString& heatParams, bool heatOnly = false);

// The throttle devices the source's last adjustment run of the network sized, every kind of
// them written into the consumers' and CTPs' source data as ResDrossel's export writes them
// (no session: no rights are asked).
void ExportThrottles(TStorage& db, int source, int network);
