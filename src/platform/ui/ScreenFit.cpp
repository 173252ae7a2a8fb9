#include "platform/ui/ScreenFit.h"

#include <QApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

QRect AvailableArea(const QWidget& w)
{
    QScreen* screen = w.screen() ? w.screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

bool Frameless(const QWidget& w)
{
    const Qt::WindowType type = w.windowType();
    return w.windowFlags().testFlag(Qt::FramelessWindowHint) || type == Qt::Popup || type == Qt::ToolTip ||
        type == Qt::SplashScreen || type == Qt::Desktop;
}

// What the window manager put around a shown window; null until it framed it. A window is shown
// (visible) as soon as it asks to be mapped, and is framed only some events later.
// Read from the native window: the widget keeps the margins it saw at its last move or resize,
// and a window that the manager framed where it stood is neither moved nor resized.
QMargins FrameOf(const QWidget& w)
{
    const QWindow* native = w.windowHandle();
    return w.isVisible() && native ? native->frameMargins() : QMargins();
}

// What the window manager adds around a window: what it added once it framed the window; before
// that what it added around another window of the program (it frames them alike), else the
// style's title bar and frame. A window that the estimate leaves off is set right once framed
// (TFrameKeeper).
QMargins FrameMargins(const QWidget& w)
{
    if (Frameless(w))
        return {};
    if (const QMargins own = FrameOf(w); !own.isNull())
        return own;
    for (const QWidget* other : QApplication::topLevelWidgets())
        if (other != &w && !Frameless(*other))
            if (const QMargins m = FrameOf(*other); !m.isNull())
                return m;
    const int frame = w.style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    return {frame, w.style()->pixelMetric(QStyle::PM_TitleBarHeight) + frame, frame, frame};
}

QSize FrameExtent(const QWidget& w)
{
    const QMargins m = FrameMargins(w);
    return {m.left() + m.right(), m.top() + m.bottom()};
}

// Bounds the window to the room of its screen and moves its frame inside the available area.
void KeepInside(QWidget& window, const QRect& area, const QSize& wanted)
{
    const QSize room = area.size() - FrameExtent(window);
    QSize size = window.size();
    if (wanted.width() > room.width() || wanted.height() > room.height()) {
        size = wanted.boundedTo(room).expandedTo(window.minimumSize());
        window.resize(size);
    }
    if (window.isVisible() || window.testAttribute(Qt::WA_Moved)) {
        const QMargins m = FrameMargins(window);
        const QPoint corner = window.isVisible() ? window.geometry().topLeft() - QPoint(m.left(), m.top())
                                                 : window.frameGeometry().topLeft();
        const QRect g(corner, size + FrameExtent(window));
        const QPoint to(std::clamp(g.left(), area.left(), std::max(area.left(), area.right() - g.width() + 1)),
            std::clamp(g.top(), area.top(), std::max(area.top(), area.bottom() - g.height() + 1)));
        if (to == g.topLeft())
            return;
        // A shown window is placed by its client area, whose frame is known: a move would read
        // the frame the widget saw last, none before the manager moved or resized it.
        if (window.isVisible())
            window.setGeometry(QRect(to + QPoint(m.left(), m.top()), size));
        else
            window.move(to);
    }
}

// Keeps the frame of a window sized and placed before the window manager framed it inside the
// available area: a frame other than the one estimated (a title bar taller than another
// window's, a first window of the program) would otherwise push the window's bottom, with its
// buttons, off the screen. A manager that frames a window where it asked to be needs not move or
// resize it, so no event of the window tells when the frame came, and a window that places
// itself as it is shown (where it was left) may move once more: for a few seconds after each
// showing it looks a few times a second and at each move, and brings a frame that leaves the
// area inside it. Later moves are the user's.
class TFrameKeeper : public QObject
{
public:
    explicit TFrameKeeper(QWidget& window) : QObject(&window), fWindow(window)
    {
        window.installEventFilter(this);
        fLook.setInterval(100);
        connect(&fLook, &QTimer::timeout, this, [this] {
            Keep();
            if (++fLooks >= 30)
                fLook.stop();
        });
        if (window.isVisible())
            Look();
    }

    static void Watch(QWidget& window)
    {
        if (Frameless(window))
            return;
        for (QObject* c : window.children())
            if (dynamic_cast<TFrameKeeper*>(c))
                return;
        new TFrameKeeper(window);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::Show:
            Look();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (fLook.isActive())
                Keep();
            break;
        case QEvent::Hide:
            fLook.stop();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void Look()
    {
        fLooks = 0;
        fLook.start();
        Keep();
    }

    // Once the manager framed the window, brings its frame inside the available area.
    void Keep()
    {
        const QMargins m = FrameOf(fWindow);
        const QRect area = AvailableArea(fWindow);
        if (m.isNull() || area.isEmpty() || area.contains(fWindow.geometry().marginsAdded(m)))
            return;
        KeepInside(fWindow, area, fWindow.size());
    }

    QWidget& fWindow;
    QTimer fLook;
    int fLooks = 0;
};

} // namespace

QSize ScreenRoom(const QWidget& window)
{
    const QRect area = AvailableArea(window);
    return area.isEmpty() ? QSize() : area.size() - FrameExtent(window);
}

void FitIntoScreen(QWidget& window)
{
    const QRect area = AvailableArea(window);
    if (area.isEmpty())
        return;
    TFrameKeeper::Watch(window);
    const QSize wanted =
        window.testAttribute(Qt::WA_Resized) ? window.size() : window.sizeHint().expandedTo(window.minimumSize());
    const QSize room = ScreenRoom(window);
    if (wanted.width() <= room.width() && wanted.height() <= room.height())
        return;
    KeepInside(window, area, wanted);
}

void FitIntoParent(QWidget& child)
{
    QWidget* parent = child.parentWidget();
    if (!parent || child.isWindow())
        return;
    const QRect area = parent->contentsRect();
    if (area.isEmpty())
        return;
    // Never below what it holds needs: a sub-window cut would hide its buttons.
    const QSize least = child.minimumSize().expandedTo(child.minimumSizeHint());
    const QSize wanted = child.testAttribute(Qt::WA_Resized) ? child.size() : child.sizeHint().expandedTo(least);
    if (wanted.width() > area.width() || wanted.height() > area.height())
        child.resize(wanted.boundedTo(area.size()).expandedTo(least));
    QRect g = child.geometry();
    g.moveLeft(std::clamp(g.left(), area.left(), std::max(area.left(), area.right() - g.width() + 1)));
    g.moveTop(std::clamp(g.top(), area.top(), std::max(area.top(), area.bottom() - g.height() + 1)));
    if (g.topLeft() != child.pos())
        child.move(g.topLeft());
}

void GiveFirstSize(QWidget& window)
{
    if (!window.isWindow() || window.testAttribute(Qt::WA_WState_Created))
        return;
    if (QLayout* layout = window.layout())
        layout->activate();
    if (!window.testAttribute(Qt::WA_Resized)) {
        window.adjustSize();
        window.setAttribute(Qt::WA_Resized, false);
    } else if (window.width() < window.minimumWidth() || window.height() < window.minimumHeight()) {
        window.resize(window.size().expandedTo(window.minimumSize()));
    }
}

void CentreOnScreen(QWidget& window)
{
    if (!window.testAttribute(Qt::WA_Resized))
        window.adjustSize();
    FitIntoScreen(window);
    const QRect area = AvailableArea(window);
    if (area.isEmpty())
        return;
    TFrameKeeper::Watch(window);
    const QSize outer = window.size() + FrameExtent(window);
    window.move(area.left() + (area.width() - outer.width()) / 2, area.top() + (area.height() - outer.height()) / 2);
}

TContentScrollArea::TContentScrollArea(QWidget* content, QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setWidget(content);
}

QSize TContentScrollArea::sizeHint() const
{
    QSize s = widget() ? widget()->sizeHint() : QSize();
    const QRect area = AvailableArea(*this);
    // Content taller than the screen will scroll: room for the scroll bar beside it.
    if (!area.isEmpty() && s.height() > area.height())
        s.rwidth() += verticalScrollBar()->sizeHint().width();
    return s + QSize(2 * frameWidth(), 2 * frameWidth());
}

QSize TContentScrollArea::minimumSizeHint() const
{
    // As narrow as what it holds, to keep every caption whole; as low as a few lines.
    const QSize content = widget() ? widget()->minimumSizeHint() : QSize();
    return {content.width() + 2 * frameWidth(), std::min(content.height(), 4 * fontMetrics().height())};
}

void TContentScrollArea::resizeEvent(QResizeEvent* e)
{
    QScrollArea::resizeEvent(e);
    if (widget() && widget()->layout())
        widget()->layout()->activate();
}
