// The main program: the application titled "Ведомир - Клиент" with its main
// window, whose creation starts the session.
#include "app/wiring/ErrorBoundary.h"
#include "app/wiring/Wiring.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/remote/RemoteError.h"
#include "platform/ui/Dialogs.h"
#include "shell/MainCForm.h"
#include "shell/SelfUpdate.h"

namespace {

// A start-up that lost the server half-way, or failed otherwise, cannot go on.
int StartFailed(const QString& text)
{
    ShowMessageBox(text + QStringLiteral("\nНеобходимо перезагрузить комплекс!"));
    return kExitCouldNotStart;
}

} // namespace

int main(int argc, char** argv)
{
    TGuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VDclient"));
    QApplication::setApplicationDisplayName(QStringLiteral("Ведомир - Клиент"));
    InstallScriptFromEnvironment();

    // The self-update runs first in the main window's creation, before the
    // server is reached, and brings the running program's folder up to date.
    TSelfUpdate selfUpdate(QCoreApplication::applicationFilePath());
    const TServiceRegistration<ISelfUpdate> selfUpdateReg(&selfUpdate);

    // The arrays and services outlive the main window.
    TAppWiring wiring;
    TMainCForm form;
    const auto attached = wiring.Attach(form);
    try {
        form.FormCreate();
        if (form.TerminateRequested())
            return kExitCouldNotStart;
        form.show();
        if (!form.FormShow())
            return 0;
    } catch (const EProgramEnd& e) {
        return e.Code;
    } catch (const ERemoteError& e) {
        return StartFailed(e.Message());
    } catch (const std::exception& e) {
        return StartFailed(QString::fromUtf8(e.what()));
    }
    // The program ends with its main window, whatever other windows are still open.
    QObject::connect(&form, &TMainCForm::Closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    try {
        return app.exec();
    } catch (const std::exception&) {
        // Only what the boundary of the events did not see: the loop itself failed.
        ReportOperationError(std::current_exception(), "main program");
        return 1;
    }
}
