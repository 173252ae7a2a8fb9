#include "platform/ui/OpeningClick.h"

#include "platform/ui/AppFilter.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleHints>
#include <QWidget>
#include <QWindow>

namespace {

// The windows a click may open: not the pop-up lists and menus, which take the opening press's
// release by design, nor tool tips.
bool OpensAsWindow(const QWidget& w)
{
    if (!w.isWindow())
        return false;
    const Qt::WindowType type = w.windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen && type != Qt::Desktop;
}

class TOpeningClick final : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::Show:
            if (o->isWidgetType())
                OnShown(*static_cast<QWidget*>(o));
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            // The platform's mouse, as it reaches a window; what a window hands on to its
            // controls, and what code sends, go their way.
            if (!o->isWindowType() || !e->spontaneous())
                return false;
            return Dropped(static_cast<QWindow*>(o), *static_cast<QMouseEvent*>(e));
        default:
            return false;
        }
    }

private:
    void OnShown(QWidget& w)
    {
        QWindow* handle = w.windowHandle();
        if (!fPressIn || !handle || handle == fPressIn || !OpensAsWindow(w))
            return;
        fOpened = handle;
        fOpenedAt = fPressAt;
        fDropped = QGuiApplication::mouseButtons();
    }

    bool Dropped(QWindow* window, const QMouseEvent& m)
    {
        const bool inOpened = fOpened && window == fOpened;
        switch (m.type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (inOpened &&
                m.timestamp() - fOpenedAt < quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval())) {
                fDropped |= m.button();
                return true;
            }
            if (m.type() == QEvent::MouseButtonPress) {
                if (inOpened)
                    fOpened = nullptr;
                fPressIn = window;
                fPressAt = m.timestamp();
            }
            return false;
        case QEvent::MouseButtonRelease:
            if (inOpened && (fDropped & m.button())) {
                fDropped &= ~m.button();
                return true;
            }
            return false;
        default:
            return inOpened && (m.buttons() & fDropped);
        }
    }

    QPointer<QWindow> fPressIn; // where the last press went, and when
    quint64 fPressAt = 0;
    QPointer<QWindow> fOpened; // the window the last press opened, and the press's time
    quint64 fOpenedAt = 0;
    Qt::MouseButtons fDropped; // held as it opened, or pressed in it too soon
};

} // namespace

void KeepOpeningClickOutOfNewWindows(QApplication& app)
{
    InstallAppFilterOnce<TOpeningClick>(app);
}
