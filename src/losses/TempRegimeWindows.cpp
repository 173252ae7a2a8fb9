/*
 * Opens the two regime dialogs modally over the application's active window. Each call builds its
 * own form, hands it the caller's ids and read-only mode before it is shown, waits for it to close
 * and destroys it.
 */
#include "losses/TempRegimeWindows.h"

#include "losses/RezhimForm.h"
#include "losses/RezhimGVSForm.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/ui/Dialogs.h"
#include "shell/MainWindows.h"

#include <QApplication>

#include <memory>

namespace {

QWidget* Owner()
{
    return QApplication::activeWindow();
}

class TTempRegimeWindows : public ITempRegimeWindows
{
public:
    bool ShowRezhim(int idIstok, int idNetwork, bool readOnly) override
    {
        auto form = std::make_unique<TRezhimForm>(Owner());
        form->IdIstok = idIstok;
        form->IdNetwork = idNetwork;
        form->ReadOnlySession = readOnly;
        // Leaving the form with any result but mrOk gives false.
        return ExecModal(*form) == mrOk;
    }
    void ShowRezhimGVS(bool readOnly) override
    {
        auto form = std::make_unique<TRezhimGVSForm>(Owner());
        form->SetReadOnly(readOnly);
        ExecModal(*form);
    }
};

} // namespace

ITempRegimeWindows& TempRegimeWindows()
{
    static TTempRegimeWindows windows;
    return windows;
}
