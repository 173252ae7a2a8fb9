#pragma once
// The printed forms of the source-data grids: each walks the rows of its grid in tree order
// (rows under collapsed groups included) and prints one line per row under fixed headings,
// the name bold on group and totals rows, heat-load headings with the user's heat unit on
// every page. One form per grid and table kind; the forms read the grid, never the server.

#include "platform/report/Report.h"

#include <QString>

class TSourceGridForm;

// The report of the grid's printed form for its kind; false when the kind has none.
bool BuildSourcePrint(TSourceGridForm& form, TReport& report);
// The print button: "Отсутствуют данные для печати!" for a grid without rows, a message for a
// kind without a printed form, else the preview of the form.
void PrintSourceGrid(TSourceGridForm& form);
