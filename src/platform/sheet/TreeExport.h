#pragma once

#include "platform/sheet/SheetWriter.h"

#include <QList>

class IProgress;
class QAbstractItemModel;
class QTreeView;

enum class TExportResult { Written, Cancelled, Failed };

// Writes a tree or list model to a spreadsheet: row 0 the header captions of every column (in
// the model's order, hidden ones included) in bold; from row 1 one row per item in tree order
// (an item, its children, then its next sibling), collapsed branches included; each cell the
// item's shown text, trimmed, as a number when it starts with '-' or a digit and reads as one
// (XLSWriteCell), else as text. With shadeTopLevel the rows of top-level items are filled with
// kSheetShadeColor in a regular font; the columns of fitColumns that exist get widths fitted to
// their texts. Progress gets one step per item and may stop the work: nothing is written then.
// On failure error says why and nothing is written either.
TExportResult ExportModelToSheet(const QAbstractItemModel& model, const TSheetTarget& target,
    const QList<int>& fitColumns, bool shadeTopLevel, IProgress& progress, QString* error = nullptr);

// Asks for a file ("MS Excel |*.xls;*.xlsx") and writes the tree's model to it as
// ExportModelToSheet does, in the format its name asks for (SheetTargetForName). Cancelling the
// dialog writes nothing; a failure is shown to the user.
void ExportTreeToExcel(QTreeView* tree, const QList<int>& fitColumns, bool shadeTopLevel, IProgress& progress);
