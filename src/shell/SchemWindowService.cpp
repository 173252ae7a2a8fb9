/*
 * Stands in for the scheme window: requests for it end in a message box or in nothing at all.
 */
#include "shell/SchemWindowService.h"

#include "platform/ui/Dialogs.h"

namespace {

class TNoSchemWindow : public ISchemWindowService
{
public:
    int ShowObject(int, TObjType) override
    {
        ShowMessageBox(QStringLiteral("Окно схемы недоступно: объект нельзя показать на схеме."));
        return kNotAvailable;
    }
};

} // namespace

void ISchemWindowService::PopupSourceMenu(int, TObjType type, QPoint)
{
    if (type == obKotel || type == obCTP || type == obDrClear)
        ShowMessageBox(QStringLiteral("Это окно пока недоступно."));
}

ISchemWindowService& ISchemWindowService::NotRegistered()
{
    static TNoSchemWindow none;
    return none;
}
