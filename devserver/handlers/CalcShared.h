#pragma once
// What the result tables read of the calculation's own rules (CalcHandlers.cpp): which rows are
// sources.

#include "gate/Gate.h"

class TCallContext;

// A source of a model open to the session's role; else the call is refused.
TSchemeRowRef CalcSourceRow(TCallContext& c, int id);
