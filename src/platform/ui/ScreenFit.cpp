#include "platform/ui/ScreenFit.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QWidget>

namespace {

QRect AvailableArea(const QWidget& w)
{
    QScreen* screen = w.screen() ? w.screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// What the window manager adds around a window: known once the window was shown, else the
// style's title bar and frame.
QSize FrameExtent(const QWidget& w)
{
    if (w.isVisible())
        return w.frameGeometry().size() - w.geometry().size();
    const int frame = w.style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    return {2 * frame, w.style()->pixelMetric(QStyle::PM_TitleBarHeight) + 2 * frame};
}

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
    const QSize room = ScreenRoom(window);
    const QSize wanted =
        window.testAttribute(Qt::WA_Resized) ? window.size() : window.sizeHint().expandedTo(window.minimumSize());
    if (wanted.width() <= room.width() && wanted.height() <= room.height())
        return;
    window.resize(wanted.boundedTo(room).expandedTo(window.minimumSize()));
    if (window.isVisible() || window.testAttribute(Qt::WA_Moved)) {
        QRect g = window.frameGeometry();
        g.moveLeft(std::clamp(g.left(), area.left(), std::max(area.left(), area.right() - g.width() + 1)));
        g.moveTop(std::clamp(g.top(), area.top(), std::max(area.top(), area.bottom() - g.height() + 1)));
        window.move(g.topLeft());
    }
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
