/*
 * Turns an exception caught during an operation into a log line and a message to the user, after
 * removing the wait display. A lost connection goes to the main window when there is one.
 */
#include "shell/OperationErrors.h"

#include "platform/remote/RemoteError.h"
#include "platform/ui/Dialogs.h"
#include "shell/MainCForm.h"
#include "shell/WaitForm.h"

#include <QCursor>
#include <QGuiApplication>

namespace {

// Nothing of the failed operation stays on the screen: its wait window and its busy cursors.
void ClearWaiting()
{
    // Waits can be nested, so HideWait is repeated until the window pointer is null.
    while (WaitForm)
        HideWait();
    // Override cursors form a stack, and each call removes just one.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    if (MainCForm)
        MainCForm->SetSchemWindowsCursor(false);
}

} // namespace

void ReportOperationError(const std::exception_ptr& error, const char* where)
{
    try {
        std::rethrow_exception(error);
    } catch (const EConnectionError& e) {
        qWarning("%s: connection lost: %s", where, qPrintable(e.Message()));
        ClearWaiting();
        if (MainCForm)
            MainCForm->ConnectionLost();
        else
            ShowMessageBox(e.Message());
    } catch (const ERemoteError& e) {
        qWarning("%s: %s", where, qPrintable(e.Message()));
        ClearWaiting();
        ShowMessageBox(e.Message());
    } catch (const std::exception& e) {
        qWarning("%s: %s", where, e.what());
        ClearWaiting();
        ShowMessageBox(QString::fromUtf8(e.what()));
    }
}
