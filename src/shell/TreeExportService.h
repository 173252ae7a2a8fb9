#pragma once
// What the windows need from the spreadsheet export: writing a tree list to a
// spreadsheet file. The wiring registers the exporter at start
// (SheetTreeExport); without one, callers tell the user that the export is
// not available.

#include <QList>

class QTreeView;

class ITreeExportService
{
public:
    virtual ~ITreeExportService() = default;
    // Asks for the file name and writes the tree's columns and nodes (children
    // included, in tree order) to it; does nothing when the user cancels.
    // fitColumns are the column indexes whose widths are fitted to their text;
    // with shadeTopLevel the rows of top-level nodes get a light fill.
    virtual void ExportTreeToExcel(QTreeView* tree, const QList<int>& fitColumns, bool shadeTopLevel) = 0;
};

// Registers the service (not owned); nullptr unregisters it.
void SetTreeExportService(ITreeExportService* service);
// The registered service, or nullptr.
ITreeExportService* TreeExportService();
