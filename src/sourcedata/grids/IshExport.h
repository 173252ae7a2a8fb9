#pragma once
// The spreadsheet export of a source-data grid: the visible columns' captions (bold, wrapped),
// then every row in tree order, collapsed groups' rows included, as the texts the grid shows,
// group and totals rows shaded; with withId the rows' record ids after the last column under
// "Идентификатор".

#include <QString>

class QWidget;
class TIshTreeModel;

// Asks for the file ("MS Excel |*.xls;*.xlsx") and writes it; nothing when cancelled.
void ExportIshTreeToExcel(QWidget* parent, TIshTreeModel& model, bool withId);
// The same into a named file (".xlsx" the Excel 2007 format, else Excel 97 with ".xls" added
// when the name has neither); false with a message when the file could not be written.
bool WriteIshTreeToFile(TIshTreeModel& model, bool withId, const QString& chosenName);
// A cell's text as exported: a real number with the locale's decimal separator.
QString FormatExportNumber(const QString& text, bool real);
