#pragma once
// The outputs of the heat-loss summary: the spreadsheet of its whole tree, the monthly report
// in the customer's fixed layout, and the printed report. Each reads the window as it stands
// and never calls the server.

#include "platform/report/Report.h"

class TSheetWriter;
class TSvPoteriForm;

// The cells of the tree export on the writer's first sheet.
void WriteSvPoteriTree(const TSvPoteriForm& form, TSheetWriter& sheet);
// The cells of the monthly report.
void WriteSvPoteriReport(const TSvPoteriForm& form, TSheetWriter& sheet);
// The printed report of the tree and its total row.
TReport SvPoteriPrint(const TSvPoteriForm& form);
