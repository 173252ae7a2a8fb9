/*
 * Sets up application-wide behaviour at start and wraps event delivery, so an exception from a
 * handler is reported here and does not unwind through Qt's event loop.
 */
#include "app/wiring/ErrorBoundary.h"

#include "platform/ui/FocusedWheel.h"
#include "platform/ui/OpeningClick.h"
#include "platform/ui/ProgramLook.h"
#include "shell/OperationErrors.h"

TGuardedApplication::TGuardedApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    ApplyProgramLook(*this);
    KeepWheelForFocusedValues(*this);
    KeepOpeningClickOutOfNewWindows(*this);
}

bool TGuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ReportOperationError(std::current_exception(), "event handler");
    }
    // A failed event is returned as not handled.
    return false;
}
