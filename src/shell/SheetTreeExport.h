#pragma once
// The spreadsheet export of tree views with the wait window showing its progress; the wiring
// registers it as the client's ITreeExportService.

#include "shell/TreeExportService.h"

class TSheetTreeExport final : public ITreeExportService
{
public:
    void ExportTreeToExcel(QTreeView* tree, const QList<int>& fitColumns, bool shadeTopLevel) override;
};

ITreeExportService& SheetTreeExport();
