#include "passports/engine/PassportChildren.h"

#include "platform/ui/Dialogs.h"
#include "shell/MainWindows.h"

#include <QDialog>

#include <memory>

namespace {

class TNoAddressPicker : public IAddressPicker
{
public:
    bool Pick(int&, QWidget*) override
    {
        SayWindowNotAvailable();
        return false;
    }
};

} // namespace

IAddressPicker& IAddressPicker::NotRegistered()
{
    static TNoAddressPicker none;
    return none;
}

void ShowDirectoryWindow(const QString& className, QWidget* owner)
{
    std::unique_ptr<QWidget> w(Service<IMainWindowFactory>().CreateWindow(className, owner));
    if (!w) {
        SayWindowNotAvailable();
        return;
    }
    if (auto* d = qobject_cast<QDialog*>(w.get()))
        ExecModal(*d, d->windowTitle());
}
