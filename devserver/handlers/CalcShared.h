#pragma once
// What the result tables read of the calculation's own rules (CalcHandlers.cpp): which rows are
// sources, which of an object's stored results a reader shows.

#include "gate/Gate.h"

#include <QString>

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

// An object keeps a results row per pair (source, network type) whose run reached it. Every
// reader of one object's results takes the same one of its rows: the asked source's (source > 0);
// else, or where that source did not reach the object, the latest run's (calc_runs); rows that
// no run order tells apart (a file of an older build) by the lowest network type, then source.
// The asked network type is each reader's condition, not a preference: a window of the heating
// network never shows the cold-water run's figures.
// The ORDER BY terms, best first, over the rows of a results table under the alias.
QString ResultPairOrder(const QString& alias, int source = 0);
// The condition that the row of the table under the alias is the one its object shows, among
// the table's rows of the same object (the column naming it) that meet the condition (over the
// alias x; empty: all).
QString ChosenResultRow(
    const QString& table, const QString& alias, const QString& object, const QString& condition = {}, int source = 0);
