#include "schemdefs/NapornRashodService.h"

#include "platform/ui/Dialogs.h"

namespace {

class TNoNapornRashod final : public INapornRashodService
{
public:
    void ShowNapornRashod(QWidget*, int) override { ShowMessageBox(QStringLiteral("Это окно пока недоступно.")); }
};

} // namespace

INapornRashodService& INapornRashodService::NotRegistered()
{
    static TNoNapornRashod none;
    return none;
}
