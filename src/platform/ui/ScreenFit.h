#pragma once

// Windows open inside the screen area that the desktop leaves free (task bars and docks
// excluded). A window that would be taller or wider than that area is made as large as the
// area; the part of it that holds its fields scrolls (TContentScrollArea), its buttons stay in
// view.

#include <QScrollArea>

class QWidget;

// Bounds a window that is about to be shown to the available area of its screen. A window that
// fits is left alone.
void FitIntoScreen(QWidget& window);

// Bounds a child window (a sub-window of the frame) that is about to be shown to its parent's
// room, and moves it inside that room: the frame's sub-windows do not scroll, so a larger one
// would leave its bottom, with its buttons, out of reach.
void FitIntoParent(QWidget& child);

// Places a window that is about to be shown in the middle of its screen's available area, its
// frame included. A window not yet given a size first takes the size its layout asks for (and
// fits the screen): a window made before it has its size would otherwise be created, and on a
// real X server shown, at the size of a child widget.
void CentreOnScreen(QWidget& window);

// Gives a window not yet shown the size it will be shown at: its layout's, never less than its
// least size. Its native window is made at the size it has when first shown, before its layout
// sizes it; where the first showing waits on the server (a nested event loop), an X server hands
// back that first size and the window would stay cut at it. A window that has no size of its own
// still takes, when shown, the size its content then asks for.
void GiveFirstSize(QWidget& window);

// The client size a window of its own may take on its screen: the available area less what the
// window manager adds around it. Empty where no screen is known.
QSize ScreenRoom(const QWidget& window);

// A scroll area that asks for the whole size of what it holds, so that a window is laid out as
// without it as long as the screen has room; only a window bounded by the screen scrolls.
class TContentScrollArea : public QScrollArea
{
public:
    explicit TContentScrollArea(QWidget* content, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // What it holds is laid out at once for its new size, not at the next pass of the loop.
    void resizeEvent(QResizeEvent* e) override;
};
