#include "platform/ui/FocusedWheel.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QScrollBar>
#include <QWidget>

bool TakesWheelAsValue(const QWidget& w)
{
    if (qobject_cast<const QComboBox*>(&w) || qobject_cast<const QAbstractSpinBox*>(&w))
        return true;
    return qobject_cast<const QAbstractSlider*>(&w) && !qobject_cast<const QScrollBar*>(&w);
}

namespace {

// The focus is the control's own or that of what it is made of (the edit of a number box or of
// an editable list).
bool Focused(const QWidget& w)
{
    const QWidget* focus = QApplication::focusWidget();
    return w.hasFocus() || (focus && w.isAncestorOf(focus));
}

class TFocusedWheel final : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (!o->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(o);
        if (e->type() == QEvent::Polish) {
            // Before the control is first shown, so before any wheel reaches it.
            if (TakesWheelAsValue(*w) && (w->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
                w->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        if (e->type() != QEvent::Wheel || !TakesWheelAsValue(*w) || Focused(*w))
            return false;
        // Ignored, the application hands the wheel on to the control's parent.
        e->ignore();
        return true;
    }
};

} // namespace

void KeepWheelForFocusedValues(QApplication& app)
{
    static TFocusedWheel* rule = nullptr;
    if (rule)
        return;
    rule = new TFocusedWheel(&app);
    app.installEventFilter(rule);
}
