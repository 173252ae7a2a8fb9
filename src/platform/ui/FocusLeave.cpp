#include "platform/ui/FocusLeave.h"

#include <QApplication>
#include <QFocusEvent>
#include <QWidget>

#include <algorithm>

bool LeavesForAnotherControl(const QEvent* event, std::initializer_list<const QWidget*> passThrough)
{
    if (event->type() != QEvent::FocusOut)
        return false;
    const Qt::FocusReason reason = static_cast<const QFocusEvent*>(event)->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return false;
    // The focus-out reaches the edit once the focus is already where it goes.
    const QWidget* to = QApplication::focusWidget();
    return std::find(passThrough.begin(), passThrough.end(), to) == passThrough.end();
}
