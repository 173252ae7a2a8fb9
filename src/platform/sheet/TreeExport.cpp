/*
 * Flattens an item model into sheet rows by a depth-first walk. The items are counted first to
 * give the progress its total, then the header and the items are streamed into a TSheetWriter, and
 * the target file is touched only by the final Save. Stopping the walk therefore needs no clean-up
 * of the target.
 */
#include "platform/sheet/TreeExport.h"

#include "platform/ui/Captions.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Progress.h"

#include <QAbstractItemModel>
#include <QTreeView>

namespace {

// Models that hand out their rows on demand give them all here: the file holds every row,
// whatever the view has fetched so far.
int ChildCount(QAbstractItemModel& model, const QModelIndex& parent)
{
    // One fetch may bring only part of the rows, so it repeats until canFetchMore turns false.
    while (model.canFetchMore(parent))
        model.fetchMore(parent);
    return model.rowCount(parent);
}

int CountItems(QAbstractItemModel& model, const QModelIndex& parent)
{
    int n = 0;
    const int rows = ChildCount(model, parent);
    // Children are looked up under column 0, just as in the walk, so the total matches the number
    // of steps. An item with two leaf children counts 3.
    for (int r = 0; r < rows; ++r)
        n += 1 + CountItems(model, model.index(r, 0, parent));
    return n;
}

struct TTreeWalk
{
    QAbstractItemModel& Model;
    TSheetWriter& Sheet;
    IProgress& Progress;
    bool Shade;
    int Columns;
    // Shared by all levels of the recursion and raised before use: the header keeps row 0, the
    // first item gets row 1, and the rows ascend as BeginRow demands.
    int Row = 0;

    // false when the user stopped the work
    bool Walk(const QModelIndex& parent, bool topLevel)
    {
        const int rows = ChildCount(Model, parent);
        for (int r = 0; r < rows; ++r) {
            TSheetRowStyle style;
            if (Shade && topLevel)
                style.Fill = kSheetShadeColor;
            Sheet.BeginRow(++Row, style);
            for (int c = 0; c < Columns; ++c) {
                const QString text = TrimControl(Model.index(r, c, parent).data(Qt::DisplayRole).toString());
                // Only these texts go to XLSWriteCell, so "+5" and ".5" stay text although they
                // would read as numbers, and "A.1" keeps its point whatever the locale.
                if (!text.isEmpty() && (text.front() == u'-' || (text.front() >= u'0' && text.front() <= u'9')))
                    XLSWriteCell(Sheet, c, text);
                else
                    Sheet.WriteText(c, text);
            }
            if (!Progress.Step())
                return false;
            if (!Walk(Model.index(r, 0, parent), false))
                return false;
        }
        return true;
    }
};

} // namespace

TExportResult ExportModelToSheet(const QAbstractItemModel& constModel, const TSheetTarget& target,
    const QList<int>& fitColumns, bool shadeTopLevel, IProgress& progress, QString* error)
{
    // Fetching rows changes what the model holds, not what it shows.
    QAbstractItemModel& model = const_cast<QAbstractItemModel&>(constModel);
    const std::unique_ptr<TSheetWriter> sheet = TSheetWriter::Create(target.Format);
    const int columns = model.columnCount();
    progress.Start(CountItems(model, {}));

    TSheetRowStyle header;
    header.Bold = true;
    sheet->BeginRow(0, header);
    for (int c = 0; c < columns; ++c)
        sheet->WriteText(c, PlainCaptionText(model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()));

    TTreeWalk walk {model, *sheet, progress, shadeTopLevel, columns};
    // A writer error does not end the walk; it surfaces in Save. With 70,000 items in Excel 97
    // format, row 65536 is refused, the remaining items still step the progress, and the result is
    // Failed.
    const bool finished = walk.Walk({}, true);
    progress.Finish();
    if (!finished)
        return TExportResult::Cancelled;
    for (int c : fitColumns) {
        // The writer knows only the format's limit, so columns beyond the model's are dropped
        // here.
        if (c >= 0 && c < columns)
            sheet->FitColumn(c);
    }
    if (sheet->Save(target.FileName))
        return TExportResult::Written;
    if (error)
        *error = sheet->Error();
    return TExportResult::Failed;
}

void ExportTreeToExcel(QTreeView* tree, const QList<int>& fitColumns, bool shadeTopLevel, IProgress& progress)
{
    if (!tree || !tree->model())
        return;
    const QString chosen = GetSaveFileName(tree, QString(), QString(), QStringLiteral("MS Excel |*.xls;*.xlsx"));
    if (chosen.isEmpty())
        return;
    QString error;
    // A stopped export ends silently, since the user asked for it; only a failure has a text to
    // show.
    if (ExportModelToSheet(*tree->model(), SheetTargetForName(chosen), fitColumns, shadeTopLevel, progress, &error) ==
        TExportResult::Failed)
        ShowMessageBox(error, tree);
}
