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
// what it had. Answers how many pairs stored results.
int CalculateModel(TStorage& db, int model, int heatMode, const QString& heatParams);
