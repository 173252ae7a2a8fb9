// The main program: the application titled "Ведомир - Клиент" with its main
// window, whose creation starts the session.
#include "app/wiring/ErrorBoundary.h"
#include "app/wiring/Wiring.h"
#include "platform/core/CLibraryNumbers.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/remote/RemoteError.h"
#include "platform/ui/Dialogs.h"
#include "scheme/view/SchemForm.h"
#include "shell/MainCForm.h"
#include "shell/SelfUpdate.h"

#include <QEvent>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

// With VD_EXIT_AFTER_FIRST_PAINT set, the program ends at once after its start-up, with the
// scheme loaded, has painted a scheme window's drawing area, without closing its session or
// writing its settings: the start-up bench measures the time and memory up to that picture.
class TExitAfterFirstSchemPaint : public QObject
{
public:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        const auto* box = o->parent() ? qobject_cast<TSchemBox*>(o->parent()) : nullptr;
        if (e->type() == QEvent::Paint && box && o == box->viewport())
            // Once this paint is over.
            QTimer::singleShot(0, [] {
                std::fflush(nullptr);
                std::_Exit(0);
            });
        return false;
    }
};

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
    KeepCLibraryNumbersPlain();
    QApplication::setApplicationName(QStringLiteral("VDclient"));
    QApplication::setApplicationDisplayName(QStringLiteral("Ведомир - Клиент"));
    InstallScriptFromEnvironment();

    // The self-update runs first in the main window's creation, before the
    // server is reached, and brings the running program's folder up to date.
    TSelfUpdate selfUpdate(QCoreApplication::applicationFilePath());
    const TServiceRegistration<ISelfUpdate> selfUpdateReg(&selfUpdate);

    // The arrays and services outlive the main window.
    TExitAfterFirstSchemPaint exitAfterPaint;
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
        // The scheme is loaded and its window open; the window may have painted during the
        // start-up already, so it paints once more from the event loop, and the program ends.
        if (qEnvironmentVariableIsSet("VD_EXIT_AFTER_FIRST_PAINT")) {
            app.installEventFilter(&exitAfterPaint);
            for (TSchemBox* box : form.findChildren<TSchemBox*>())
                box->viewport()->update();
        }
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
