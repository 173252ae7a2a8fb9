/*
 * Pushes the wait cursor onto the GUI application's override stack when constructed and pops that
 * same entry when destroyed.
 */
#include "platform/ui/BusyCursor.h"

#include <QCursor>
#include <QGuiApplication>

TBusyCursor::TBusyCursor()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        fSet = true;
    }
}

TBusyCursor::~TBusyCursor()
{
    if (fSet && QCoreApplication::instance())
        QGuiApplication::restoreOverrideCursor();
}
