#pragma once
// What the shell needs from the spreadsheet export of the results subsystem,
// which lives in a higher layer: writing a tree list to a spreadsheet file.
// The exporter is registered in the service registry at start; without one the
// stand-in tells the user that the export is not available.

#include "platform/core/ServiceRegistry.h"

#include <QList>

class QTreeView;

class ITreeExportService
{
public:
    virtual ~ITreeExportService() = default;
    // The stand-in while none is registered: it says that the export is not
    // available.
    static ITreeExportService& NotRegistered();
    // Asks for the file name and writes the tree's columns and nodes (children
    // included, in tree order) to it; does nothing when the user cancels.
    // fitColumns are the column indexes whose widths are fitted to their text;
    // with shadeTopLevel the rows of top-level nodes get a light fill.
    virtual void ExportTreeToExcel(QTreeView* tree, const QList<int>& fitColumns, bool shadeTopLevel) = 0;
};
