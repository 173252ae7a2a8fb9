#include "platform/ui/FocusedWheel.h"

#include "platform/ui/AppFilter.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWidget>

bool TakesWheelAsValue(const QWidget& w)
{
    if (qobject_cast<const QComboBox*>(&w) || qobject_cast<const QAbstractSpinBox*>(&w))
        return true;
    return qobject_cast<const QAbstractSlider*>(&w) && !qobject_cast<const QScrollBar*>(&w);
}

namespace {

// Set on a value control while the focus it holds is one the user gave it.
const char* const kUserFocus = "vdFocusByUser";

// The focus is the control's own or that of what it is made of (the edit of a number box or of
// an editable list).
bool Focused(const QWidget& w)
{
    const QWidget* focus = QApplication::focusWidget();
    return w.hasFocus() || (focus && w.isAncestorOf(focus));
}

// The value control that `w` is, or is a part of; nullptr when none.
QWidget* ValueControlOf(QWidget* w)
{
    for (; w; w = w->parentWidget()) {
        if (TakesWheelAsValue(*w))
            return w;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

void MarkUserFocus(QWidget* control, bool given)
{
    if (control && control->property(kUserFocus).toBool() != given)
        control->setProperty(kUserFocus, given ? QVariant(true) : QVariant());
}

bool IsModifierKey(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
        key == Qt::Key_AltGr;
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
        switch (e->type()) {
        case QEvent::Polish:
            // Before the control is first shown, so before any wheel reaches it.
            if (TakesWheelAsValue(*w) && (w->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
                w->setFocusPolicy(Qt::StrongFocus);
            return false;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (e->spontaneous())
                OnKey(w, static_cast<QKeyEvent*>(e));
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (e->spontaneous()) {
                fTabKeyDown = false;
                // A click on a control that has the focus already (one the window gave it).
                QWidget* control = ValueControlOf(w);
                if (control && Focused(*control))
                    MarkUserFocus(control, true);
            }
            return false;
        case QEvent::FocusIn:
            OnFocusIn(w, static_cast<QFocusEvent*>(e)->reason());
            return false;
        case QEvent::FocusOut:
            OnFocusOut(w, static_cast<QFocusEvent*>(e)->reason());
            return false;
        case QEvent::Hide:
            // A window shown again, or a form used again on another object, starts afresh;
            // a minimised window keeps what the user gave.
            if (!e->spontaneous())
                MarkUserFocus(w, false);
            return false;
        case QEvent::Wheel:
            if (!TakesWheelAsValue(*w) || (Focused(*w) && w->property(kUserFocus).toBool()))
                return false;
            // Ignored, the application hands the wheel on to the control's parent.
            e->ignore();
            return true;
        default:
            return false;
        }
    }

private:
    void OnKey(QWidget* w, const QKeyEvent* k)
    {
        const bool tab = k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab;
        if (k->type() == QEvent::KeyRelease) {
            if (tab)
                fTabKeyDown = false;
            return;
        }
        fTabKeyDown = tab;
        // A key typed into a control the window focused makes the focus the user's.
        if (!tab && !IsModifierKey(k->key()) && w == QApplication::focusWidget())
            MarkUserFocus(ValueControlOf(w), true);
    }

    void OnFocusIn(QWidget* w, Qt::FocusReason reason)
    {
        switch (reason) {
        case Qt::MouseFocusReason:
        case Qt::ShortcutFocusReason:
            MarkUserFocus(ValueControlOf(w), true);
            break;
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
            // Qt hands the focus on with these reasons too when the control holding it is
            // disabled or hidden; only the key itself is the user's.
            MarkUserFocus(ValueControlOf(w), fTabKeyDown);
            break;
        case Qt::ActiveWindowFocusReason:
        case Qt::PopupFocusReason:
        case Qt::MenuBarFocusReason:
            // The focus comes back as it left: the user's stays the user's, the window's the
            // window's (a form that focused a list before it was first activated).
            break;
        default:
            MarkUserFocus(ValueControlOf(w), false);
            break;
        }
    }

    static void OnFocusOut(QWidget* w, Qt::FocusReason reason)
    {
        // A list's own pop-up takes the focus (Qt tells it twice, the second time as "other")
        // and gives it back as it closes.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
            reason != Qt::MenuBarFocusReason && !QApplication::activePopupWidget())
            MarkUserFocus(ValueControlOf(w), false);
    }

    bool fTabKeyDown = false;
};

} // namespace

void KeepWheelForFocusedValues(QApplication& app)
{
    InstallAppFilterOnce<TFocusedWheel>(app);
}
