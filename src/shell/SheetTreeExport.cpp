/*
 * Passes a tree view to the global ExportTreeToExcel, with a wait-progress object that lives
 * exactly as long as the export.
 */
#include "shell/SheetTreeExport.h"

#include "platform/sheet/TreeExport.h"
#include "shell/WaitProgress.h"

void TSheetTreeExport::ExportTreeToExcel(QTreeView* tree, const QList<int>& fitColumns, bool shadeTopLevel)
{
    TWaitProgress progress;
    ::ExportTreeToExcel(tree, fitColumns, shadeTopLevel, progress);
}

ITreeExportService& SheetTreeExport()
{
    static TSheetTreeExport instance;
    return instance;
}
