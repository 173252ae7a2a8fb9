/*
 * Turns a source-data grid into a workbook: the caption row first, then one sheet row per model
 * row, groups and totals included. ExportIshTreeToExcel only obtains a name and hands over to
 * WriteIshTreeToFile, which pulls columns and rows from the model, and FormatExportNumber shapes
 * the text of real columns.
 */
#include "sourcedata/grids/IshExport.h"

#include "platform/sheet/SheetWriter.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"
#include "shell/WaitForm.h"
#include "sourcedata/grids/IshTreeModel.h"

QString FormatExportNumber(const QString& text, bool real)
{
    return real ? NormalizeDecimal(text, false) : text;
}

bool WriteIshTreeToFile(TIshTreeModel& model, bool withId, const QString& chosenName)
{
    TWaitScope wait;
    const TSheetTarget target = SheetTargetForName(chosenName);
    std::unique_ptr<TSheetWriter> sheet = TSheetWriter::Create(target.Format);
    const TColsArr& cols = model.Columns();
    sheet->BeginRow(0, TSheetRowStyle {true, true, std::nullopt});
    // Sheet columns are counted apart from model columns, so a hidden column leaves no gap: with
    // model columns 0 and 2 visible, column 2 goes to sheet column 1. The data rows below must
    // skip by the same test, or captions and values drift apart.
    int out = 0;
    for (const TColCapField& c : cols)
        if (c.isVisible)
            sheet->WriteText(out++, c.ColCap);
    if (withId)
        sheet->WriteText(out, QStringLiteral("Идентификатор"));
    int rowNo = 1;
    model.ForEachRow([&](TIshRow& r) {
        const bool group = r.Node.isKont;
        sheet->BeginRow(rowNo++, group ? TSheetRowStyle {false, false, kSheetShadeColor, 12} : TSheetRowStyle {});
        int col = 0;
        for (int i = 0; i < int(cols.size()); ++i) {
            if (!cols[size_t(i)].isVisible)
                continue;
            sheet->WriteText(col++, FormatExportNumber(model.CellText(r, i), cols[size_t(i)].fType == TFType::tpFloat));
        }
        if (withId)
            sheet->WriteText(col, QString::number(r.Node.ElemId));
    });
    sheet->FitColumn(0);
    if (!sheet->Save(target.FileName)) {
        ShowMessageBox(sheet->Error());
        return false;
    }
    return true;
}

void ExportIshTreeToExcel(QWidget* parent, TIshTreeModel& model, bool withId)
{
    const QString name = GetSaveFileName(parent, QString(), QString(), QStringLiteral("MS Excel |*.xls;*.xlsx"));
    if (name.isEmpty())
        return;
    WriteIshTreeToFile(model, withId, name);
}
