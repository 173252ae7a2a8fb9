#include "schemdefs/AccidentServices.h"

#include "platform/ui/Dialogs.h"

namespace {

class TNoAccidentWindows : public IAccidentWindows
{
public:
    void ShowUchDam(int, int, QWidget*) override { NotAvailable(); }
    void ShowCommunTask(int, int, int, const QString&, double) override { NotAvailable(); }

private:
    static void NotAvailable() { ShowMessageBox(QStringLiteral("Это окно пока недоступно.")); }
};

} // namespace

IAccidentWindows& IAccidentWindows::NotRegistered()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static TNoAccidentWindows none;
    return none;
}

void ShowUchDam(int idObject, int idUch, QWidget* owner)
{
    Service<IAccidentWindows>().ShowUchDam(idObject, idUch, owner);
}

void ShowCommunTask(int pipeId, int istokId, int networkId, const QString& text, double tnv)
{
    Service<IAccidentWindows>().ShowCommunTask(pipeId, istokId, networkId, text, tnv);
}
