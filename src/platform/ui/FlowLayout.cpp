/*
 * Lays controls out left to right at their hinted sizes, wrapping to a new row when the next one
 * does not fit. Arrange holds the wrapping rule for both passes: heightForWidth runs it without
 * moving anything, setGeometry runs it to place the items, so measured height and placement agree.
 */
#include "platform/ui/FlowLayout.h"

#include <QWidget>

#include <algorithm>

TFlowLayout::TFlowLayout(QWidget* parent, int spacing) : QLayout(parent), fSpacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

TFlowLayout::~TFlowLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void TFlowLayout::addItem(QLayoutItem* item)
{
    fItems.append(item);
}

int TFlowLayout::count() const
{
    return int(fItems.size());
}

QLayoutItem* TFlowLayout::itemAt(int index) const
{
    return index >= 0 && index < fItems.size() ? fItems[index] : nullptr;
}

// The caller takes ownership; null once the list is empty is what ends the destructor's loop.
QLayoutItem* TFlowLayout::takeAt(int index)
{
    return index >= 0 && index < fItems.size() ? fItems.takeAt(index) : nullptr;
}

Qt::Orientations TFlowLayout::expandingDirections() const
{
    return {};
}

bool TFlowLayout::hasHeightForWidth() const
{
    return true;
}

int TFlowLayout::heightForWidth(int width) const
{
    // Zero height is fine here, as Arrange wraps by width alone.
    return Arrange(QRect(0, 0, width, 0), true);
}

QSize TFlowLayout::minimumSize() const
{
    // As narrow as the widest control: every other one may go on to a row of its own.
    QSize size;
    for (const QLayoutItem* item : fItems)
        size = size.expandedTo(item->sizeHint());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize TFlowLayout::sizeHint() const
{
    // All in one row.
    int width = 0, height = 0;
    for (const QLayoutItem* item : fItems) {
        if (item->isEmpty())
            continue;
        width += (width > 0 ? fSpacing : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void TFlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    Arrange(rect, false);
}

int TFlowLayout::Arrange(const QRect& rect, bool testOnly) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    int x = area.x(), y = area.y(), row = 0;
    for (QLayoutItem* item : fItems) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // QRect::right() is x + width - 1, hence the + 1. With width 100, spacing 5 and controls
        // 45 wide, the second ends at 95 and stays; the third would end at 145 and wraps. A
        // control wider than the area stays first in its row, leaving no empty row above.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += row + fSpacing;
            row = 0;
        }
        if (!testOnly)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + fSpacing;
        row = std::max(row, hint.height());
    }
    // The top margin is already in y; subtracting rect.y() makes the height independent of
    // position.
    return y + row - rect.y() + m.bottom();
}
