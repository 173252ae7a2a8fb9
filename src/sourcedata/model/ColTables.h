#pragma once
// The column tables of the source-data grids, one per table kind: consumers by heat-use
// system (0 to 13, 1000), CTPs by system (10 to 90), laying data (100), heat chambers (103),
// valves (110), regulators (111) and pipelines (200 heating, 201 water, 202 wastewater).
// A table is built with the user's access rules, heat unit, diameter kind and the
// subscriber-number option as they are at that moment.

#include "sourcedata/model/TabValue.h"

#include <vector>

// Replaces cols by the table of the kind; a kind without a table gives none.
void GetColsArr(int kind, TColsArr& cols);

// Every kind that has a table, in the order of the commands.
const std::vector<int>& SourceTableKinds();

// The server table and key field of the kind (empty for a kind without a table).
struct TKindTable
{
    QString Table;
    QString IdField;
};
TKindTable KindTable(int kind);
