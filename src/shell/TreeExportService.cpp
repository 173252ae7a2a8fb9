/*
 * Supplies the fallback exporter, which ignores its arguments and answers each export request with
 * a message that Excel export is unavailable.
 */
#include "shell/TreeExportService.h"

#include "platform/ui/Dialogs.h"

namespace {

class TNoTreeExport : public ITreeExportService
{
public:
    void ExportTreeToExcel(QTreeView*, const QList<int>&, bool) override
    {
        ShowMessageBox(QStringLiteral("Экспорт в Excel недоступен."));
    }
};

} // namespace

ITreeExportService& ITreeExportService::NotRegistered()
{
    static TNoTreeExport none;
    return none;
}
