#include "schemdefs/AccidentServices.h"

#include "platform/ui/Dialogs.h"

namespace {

class TNoAccidentWindows : public IAccidentWindows
{
public:
    void ShowUchDam(int, int, QWidget*) override { ShowMessageBox(QStringLiteral("Это окно пока недоступно.")); }
};

} // namespace

IAccidentWindows& IAccidentWindows::NotRegistered()
{
    static TNoAccidentWindows none;
    return none;
}

void ShowUchDam(int idObject, int idUch, QWidget* owner)
{
    Service<IAccidentWindows>().ShowUchDam(idObject, idUch, owner);
}
