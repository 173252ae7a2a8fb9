/*
 * Lays out, paints, scrolls and edits a grid of cells on top of Qt's item view, with fixed rows
 * and columns that stay put while the others scroll by whole rows and columns. Widths are held by
 * column number, where a negative width hides the column, and heights only for rows that differ
 * from the default. Changes of model or size go through updateGeometries, which sets scroll bar
 * ranges in row and column numbers. The bar values become fTopRow and fLeftCol, from which
 * positions, hit tests and painting are worked out. A cell painter may change row heights in
 * mid-paint; the layout then follows after that paint.
 */
#include "platform/grid/XSInnerGrid.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <climits>

namespace {
const QColor kFixedLineColour(Qt::black);
const QColor kLineColour(192, 192, 192);
} // namespace

TXSInnerGrid::TXSInnerGrid(QWidget* parent) : QAbstractItemView(parent)
{
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectItems);
    setEditTriggers(NoEditTriggers);
    // Without tracking, moves with no button held would not arrive, and the sizing cursor could
    // not appear over a column edge.
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setAutoScroll(false);
    // Qt does not clear the viewport before a paint, so paintEvent has to fill the whole area
    // itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

void TXSInnerGrid::setModel(QAbstractItemModel* m)
{
    // The old model's connections are cut while model() still returns it; otherwise its changes
    // would go on altering this grid's widths and heights.
    if (model())
        disconnect(model(), nullptr, this, nullptr);
    QAbstractItemView::setModel(m);
    if (!m)
        return;
    connect(m, &QAbstractItemModel::columnsInserted, this, [this](const QModelIndex&, int first, int last) {
        // Widths are kept by column number, so new entries go in at the insertion point and the
        // columns to the right keep theirs. The position is capped at the list's end in case the
        // list is shorter than the model.
        fColWidths.insert(
            fColWidths.begin() + std::min<std::size_t>(first, fColWidths.size()), last - first + 1, fDefaultColWidth);
        SyncColumns();
    });
    connect(m, &QAbstractItemModel::columnsRemoved, this, [this](const QModelIndex&, int first, int last) {
        // Both ends are held within the list, since erasing past its end is undefined.
        if (first < static_cast<int>(fColWidths.size()))
            fColWidths.erase(
                fColWidths.begin() + first, fColWidths.begin() + std::min<int>(last + 1, fColWidths.size()));
        SyncColumns();
    });
    connect(m, &QAbstractItemModel::rowsInserted, this, [this] { ModelReset(); });
    connect(m, &QAbstractItemModel::rowsRemoved, this, [this] {
        const int n = RowCount();
        // Heights are keyed by row number. Entries at or past the new count are dropped, or rows
        // added later under those numbers would take over old heights.
        std::erase_if(fRowHeights, [n](const auto& kv) { return kv.first >= n; });
        ModelReset();
    });
    // A reset forgets the row heights but keeps the column widths, which SyncColumns only cuts or
    // extends to the new count.
    connect(m, &QAbstractItemModel::modelReset, this, [this] {
        fRowHeights.clear();
        SyncColumns();
    });
    connect(m, &QAbstractItemModel::layoutChanged, this, [this] { ModelReset(); });
    SyncColumns();
}

// Brings the width list to the model's column count: existing widths stay, added columns get the
// default and surplus ones are cut off.
void TXSInnerGrid::SyncColumns()
{
    fColWidths.resize(ColCount(), fDefaultColWidth);
    ModelReset();
}

void TXSInnerGrid::ModelReset()
{
    // Scroll ranges come first, because making a cell current scrolls to it and needs ranges that
    // match the new counts.
    updateGeometries();
    // The current cell starts, and stays, outside the fixed rows and columns.
    if (model() && RowCount() > fFixedRows && ColCount() > fFixedCols) {
        const QModelIndex cur = currentIndex();
        if (!cur.isValid() || IsFixed(cur.column(), cur.row()))
            MoveCurrent(FirstDataCol(), fFixedRows);
    }
    viewport()->update();
}

// Without a model both counts are 0, so the loops over rows and columns do nothing.
int TXSInnerGrid::RowCount() const
{
    return model() ? model()->rowCount() : 0;
}
int TXSInnerGrid::ColCount() const
{
    return model() ? model()->columnCount() : 0;
}

// Overwrites the width of every column, hidden ones included, so a column hidden by a negative
// width shows again when w is not negative.
void TXSInnerGrid::SetDefaultColWidth(int w)
{
    fDefaultColWidth = w;
    std::fill(fColWidths.begin(), fColWidths.end(), w);
    updateGeometries();
    viewport()->update();
    emit ColWidthsChanged();
}

void TXSInnerGrid::SetDefaultRowHeight(int h)
{
    fDefaultRowHeight = h;
    fRowHeights.clear();
    updateGeometries();
    viewport()->update();
}

// A number outside the list gets the default width rather than a bad read.
int TXSInnerGrid::ColWidth(int col) const
{
    return col >= 0 && col < static_cast<int>(fColWidths.size()) ? fColWidths[col] : fDefaultColWidth;
}

// An unchanged width returns before the signal, so a listener that sets the same width again does
// not set off another round. A negative width is accepted and hides the column.
void TXSInnerGrid::SetColWidth(int col, int w)
{
    if (col < 0 || col >= static_cast<int>(fColWidths.size()) || fColWidths[col] == w)
        return;
    fColWidths[col] = w;
    updateGeometries();
    updateEditorGeometries();
    viewport()->update();
    emit ColWidthsChanged();
}

// Only rows whose height differs from the default have an entry, so a long table of plain rows
// costs no storage here.
int TXSInnerGrid::RowHeight(int row) const
{
    const auto it = fRowHeights.find(row);
    return it == fRowHeights.end() ? fDefaultRowHeight : it->second;
}

void TXSInnerGrid::SetRowHeight(int row, int h)
{
    if (row < 0 || row >= RowCount() || RowHeight(row) == h)
        return;
    // Storing the default would break the rule that the map holds exceptions only, so going back
    // to it removes the entry.
    if (h == fDefaultRowHeight)
        fRowHeights.erase(row);
    else
        fRowHeights[row] = h;
    // The cached end of the shown rows depends on heights. It is dropped here because the painting
    // branch below returns before updateGeometries would do so.
    fShownEnd = -1;
    // During a paint the row positions are already gathered, so the change is only noted;
    // paintEvent lays out again once it has finished.
    if (fPainting) {
        fHeightChangedInPaint = true;
        return;
    }
    updateGeometries();
    updateEditorGeometries();
    viewport()->update();
}

// Puts rows from `first` on back to the default height; zero or less resets all of them. As in
// SetRowHeight, a call during painting leaves the new layout to paintEvent.
void TXSInnerGrid::ResetRowHeights(int first)
{
    if (first <= 0) {
        fRowHeights.clear();
    } else {
        std::erase_if(fRowHeights, [first](const auto& kv) { return kv.first >= first; });
    }
    fShownEnd = -1;
    if (fPainting) {
        fHeightChangedInPaint = true;
        return;
    }
    updateGeometries();
    viewport()->update();
}

void TXSInnerGrid::SetFixedRows(int n)
{
    fFixedRows = std::max(0, n);
    // The scrolled part starts after the fixed rows, so the top row may not lie among them.
    fTopRow = std::max(fTopRow, fFixedRows);
    ModelReset();
}

void TXSInnerGrid::SetFixedCols(int n)
{
    fFixedCols = std::max(0, n);
    fLeftCol = std::max(fLeftCol, fFixedCols);
    ModelReset();
}

void TXSInnerGrid::SetGridLineWidth(int w)
{
    fGridLineWidth = std::max(0, w);
    updateGeometries();
    viewport()->update();
}

void TXSInnerGrid::SetOptions(TGridOptions o)
{
    fOptions = o;
    setSelectionBehavior(RowSelect() ? SelectRows : SelectItems);
    // Range selection applies only when whole rows are not being selected; row selection takes
    // precedence over it.
    setSelectionMode((o & goRangeSelect) && !RowSelect() ? ContiguousSelection : SingleSelection);
    setEditTriggers((o & goEditing) ? (DoubleClicked | EditKeyPressed | AnyKeyPressed) : NoEditTriggers);
    // Selecting the current cell again applies the new behaviour at once, widening the selection
    // to the row or narrowing it to the cell.
    if (currentIndex().isValid())
        MoveCurrent(Col(), Row());
    viewport()->update();
}

// Each fixed row counts with the grid line below it. The number of fixed rows may exceed the rows
// present, hence the smaller of the two.
int TXSInnerGrid::FixedHeight() const
{
    int h = 0;
    for (int r = 0; r < std::min(fFixedRows, RowCount()); ++r)
        h += RowHeight(r) + fGridLineWidth;
    return h;
}

int TXSInnerGrid::FixedWidth() const
{
    int w = 0;
    // A hidden column adds nothing: width -1 with a line of 1 gives 0.
    for (int c = 0; c < std::min(fFixedCols, ColCount()); ++c)
        w += std::max(0, ColWidth(c) + fGridLineWidth);
    return w;
}

// Finds the furthest scroll position by adding rows up from the last until the space is used. With
// 80 pixels free, rows of 20 and a line of 1, ten rows give 21, 42, 63, then 84 at row 6, so the
// answer is 7 and rows 7 to 9 fill the end. A last row too tall for the space is still reachable,
// as the result is capped at n - 1.
int TXSInnerGrid::MaxTopRow() const
{
    const int n = RowCount();
    const int avail = viewport()->height() - FixedHeight();
    int acc = 0;
    for (int r = n - 1; r >= fFixedRows; --r) {
        acc += RowHeight(r) + fGridLineWidth;
        if (acc > avail)
            return std::max(fFixedRows, std::min(r + 1, n - 1));
    }
    return fFixedRows;
}

// The same search as MaxTopRow, from the last column leftwards, with hidden columns taking no
// room.
int TXSInnerGrid::MaxLeftCol() const
{
    const int n = ColCount();
    const int avail = viewport()->width() - FixedWidth();
    int acc = 0;
    for (int c = n - 1; c >= fFixedCols; --c) {
        acc += std::max(0, ColWidth(c) + fGridLineWidth);
        if (acc > avail)
            return std::max(fFixedCols, std::min(c + 1, n - 1));
    }
    return fFixedCols;
}

// Rebuilds the scroll ranges, then pulls fTopRow and fLeftCol into them, and emits TopLeftChanged
// only if that moved either. It also drops the cached end of the shown rows, so changes of count,
// height or line width that come through here need not do it.
void TXSInnerGrid::updateGeometries()
{
    fShownEnd = -1;
    QScrollBar* v = verticalScrollBar();
    QScrollBar* h = horizontalScrollBar();
    {
        // Setting a range can shift a bar's value. With signals blocked this does not reach
        // scrollContentsBy, so the old position is still there to compare with below.
        const QSignalBlocker bv(v), bh(h);
        // The range starts at the first row that scrolls, so the bar's value is itself a row
        // number and needs no offset.
        v->setRange(fFixedRows, MaxTopRow());
        v->setPageStep(std::max(1, VisibleRowCount()));
        v->setSingleStep(1);
        h->setRange(fFixedCols, MaxLeftCol());
        h->setPageStep(std::max(1, VisibleColCount()));
        h->setSingleStep(1);
    }
    const int top = std::clamp(fTopRow, v->minimum(), v->maximum());
    const int left = std::clamp(fLeftCol, h->minimum(), h->maximum());
    const bool moved = top != fTopRow || left != fLeftCol;
    fTopRow = top;
    fLeftCol = left;
    {
        const QSignalBlocker bv(v), bh(h);
        v->setValue(fTopRow);
        h->setValue(fLeftCol);
    }
    QAbstractItemView::updateGeometries();
    if (moved)
        emit TopLeftChanged();
}

// Qt calls this when a bar moves. The pixel distances are ignored and the bars' values read
// instead, since they are row and column numbers. The viewport is repainted whole rather than
// shifted, because the fixed cells must stay where they are.
void TXSInnerGrid::scrollContentsBy(int, int)
{
    const int top = verticalScrollBar()->value();
    const int left = horizontalScrollBar()->value();
    if (top == fTopRow && left == fLeftCol)
        return;
    fTopRow = top;
    fLeftCol = left;
    updateEditorGeometries();
    viewport()->update();
    emit TopLeftChanged();
}

void TXSInnerGrid::SetTopRow(int row)
{
    // The range is refreshed first, so that the row is limited by the present counts and heights.
    updateGeometries();
    const int r = std::clamp(row, verticalScrollBar()->minimum(), verticalScrollBar()->maximum());
    if (r == fTopRow)
        return;
    verticalScrollBar()->setValue(r); // scrollContentsBy takes it
}

void TXSInnerGrid::SetLeftCol(int col)
{
    updateGeometries();
    const int c = std::clamp(col, horizontalScrollBar()->minimum(), horizontalScrollBar()->maximum());
    if (c == fLeftCol)
        return;
    horizontalScrollBar()->setValue(c);
}

// With no current cell the first row after the fixed ones is reported, so callers get a number
// rather than a failure mark.
int TXSInnerGrid::Row() const
{
    const QModelIndex cur = currentIndex();
    return cur.isValid() ? cur.row() : fFixedRows;
}

int TXSInnerGrid::Col() const
{
    const QModelIndex cur = currentIndex();
    return cur.isValid() ? cur.column() : fFixedCols;
}

// Finds the first shown column after the fixed ones. If all of those are hidden it falls back to
// the first of them.
int TXSInnerGrid::FirstDataCol() const
{
    for (int c = fFixedCols; c < ColCount(); ++c)
        if (ColWidth(c) >= 0)
            return c;
    return fFixedCols;
}

// Makes a cell current and selects it alone, or its row in row selection. Positions in the fixed
// part or outside the table are ignored. Scrolling follows from currentChanged.
void TXSInnerGrid::MoveCurrent(int col, int row)
{
    if (!model() || !selectionModel())
        return;
    if (row < fFixedRows || row >= RowCount() || col < fFixedCols || col >= ColCount())
        return;
    QItemSelectionModel::SelectionFlags f = QItemSelectionModel::ClearAndSelect;
    if (RowSelect())
        f |= QItemSelectionModel::Rows;
    selectionModel()->setCurrentIndex(model()->index(row, col), f);
}

void TXSInnerGrid::SetRow(int row)
{
    // The inner maximum keeps the upper bound from falling below the lower one when there are no
    // data rows, which std::clamp does not allow; MoveCurrent then ignores the row.
    row = std::clamp(row, fFixedRows, std::max(fFixedRows, RowCount() - 1));
    MoveCurrent(Col(), row);
    // If the cell was current already, currentChanged is not called, so this line is what brings
    // it back into sight.
    scrollTo(currentIndex());
}

void TXSInnerGrid::SetCol(int col)
{
    col = std::clamp(col, fFixedCols, std::max(fFixedCols, ColCount() - 1));
    MoveCurrent(col, Row());
    scrollTo(currentIndex());
}

TGridRect TXSInnerGrid::Selection() const
{
    TGridRect r {Col(), Row(), Col(), Row()};
    // In row selection the answer is the current row across all columns after the fixed ones,
    // without asking the selection model.
    if (RowSelect()) {
        r.Left = fFixedCols;
        r.Right = ColCount() - 1;
        return r;
    }
    // Only the first selected range is reported; with nothing selected the result stays the
    // current cell.
    if (selectionModel() && !selectionModel()->selection().isEmpty()) {
        const QItemSelectionRange& s = selectionModel()->selection().first();
        r = TGridRect {s.left(), s.top(), s.right(), s.bottom()};
    }
    return r;
}

void TXSInnerGrid::SetSelection(const TGridRect& r)
{
    if (!model() || !selectionModel())
        return;
    // Both corners must exist in the model, or the call changes nothing. The model takes the row
    // first, unlike the methods here that take the column first.
    const QModelIndex tl = model()->index(r.Top, r.Left), br = model()->index(r.Bottom, r.Right);
    if (!tl.isValid() || !br.isValid())
        return;
    // The top left corner becomes current without touching the selection, which the next call sets
    // as a whole.
    selectionModel()->setCurrentIndex(tl, QItemSelectionModel::NoUpdate);
    selectionModel()->select(QItemSelection(tl, br),
        QItemSelectionModel::ClearAndSelect |
            (RowSelect() ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate));
    viewport()->update();
}

void TXSInnerGrid::SetEditorMode(bool on)
{
    if (on == EditorMode())
        return;
    if (on) {
        QAbstractItemView::edit(currentIndex());
        return;
    }
    // Open editors are direct children of the viewport. The text has to be committed before
    // closing, because closing discards the editor.
    for (QWidget* w : viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        commitData(w);
        closeEditor(w, QAbstractItemDelegate::NoHint);
    }
}

// Counts only rows that fit completely, each with its line; a row cut off at the bottom is left
// out, unlike in ShownRowsEnd.
int TXSInnerGrid::VisibleRowCount() const
{
    const int avail = viewport()->height() - FixedHeight();
    int acc = 0, n = 0;
    for (int r = fTopRow; r < RowCount(); ++r) {
        acc += RowHeight(r) + fGridLineWidth;
        if (acc > avail)
            break;
        ++n;
    }
    return n;
}

int TXSInnerGrid::VisibleColCount() const
{
    const int avail = viewport()->width() - FixedWidth();
    int acc = 0, n = 0;
    for (int c = fLeftCol; c < ColCount(); ++c) {
        const int w = ColWidth(c);
        if (w < 0)
            continue;
        acc += w + fGridLineWidth;
        if (acc > avail)
            break;
        ++n;
    }
    return n;
}

// Gives the x of a column's left edge, or INT_MIN when it is hidden, scrolled off or beyond the
// right edge. With one fixed column of 30, a line of 1, fLeftCol at 3 and widths of 50, column 5
// starts at 31 + 51 + 51 = 133.
int TXSInnerGrid::ColLeft(int col) const
{
    if (col < 0 || col >= ColCount() || ColWidth(col) < 0)
        return INT_MIN;
    int x = 0;
    if (col < fFixedCols) {
        for (int c = 0; c < col; ++c)
            x += std::max(0, ColWidth(c) + fGridLineWidth);
        return x;
    }
    if (col < fLeftCol)
        return INT_MIN;
    x = FixedWidth();
    // Adding up stops at the viewport's edge, so asking for a far column does not walk through all
    // those before it.
    for (int c = fLeftCol; c < col && x < viewport()->width(); ++c)
        x += std::max(0, ColWidth(c) + fGridLineWidth);
    return x < viewport()->width() ? x : INT_MIN;
}

// Works as ColLeft does, for rows: INT_MIN means the row is not in sight.
int TXSInnerGrid::RowTop(int row) const
{
    if (row < 0 || row >= RowCount())
        return INT_MIN;
    int y = 0;
    if (row < fFixedRows) {
        for (int r = 0; r < row; ++r)
            y += RowHeight(r) + fGridLineWidth;
        return y;
    }
    if (row < fTopRow)
        return INT_MIN;
    y = FixedHeight();
    for (int r = fTopRow; r < row && y < viewport()->height(); ++r)
        y += RowHeight(r) + fGridLineWidth;
    return y < viewport()->height() ? y : INT_MIN;
}

// Returns the number after the last row at least partly in sight. In a viewport of 100 with a
// fixed height of 21 and rows of 20 plus a line of 1, rows start at 21, 42, 63 and 84, so the
// result is fTopRow + 4, while VisibleRowCount gives 3.
int TXSInnerGrid::ShownRowsEnd() const
{
    const int height = viewport()->height();
    // The stored result holds only for the same top row and viewport height; height changes clear
    // it by setting fShownEnd to -1. This keeps writing many cells from adding up the rows each
    // time.
    if (fShownEnd >= 0 && fShownTop == fTopRow && fShownHeight == height)
        return fShownEnd;
    int y = FixedHeight();
    int r = fTopRow;
    for (; r < RowCount() && y < height; ++r)
        y += RowHeight(r) + fGridLineWidth;
    fShownEnd = r;
    fShownTop = fTopRow;
    fShownHeight = height;
    return r;
}

// The rectangle leaves out the grid lines and may reach past the viewport for a cell partly in
// sight. A cell out of sight or in a hidden column gives an empty one.
QRect TXSInnerGrid::CellRect(int col, int row) const
{
    const int x = ColLeft(col), y = RowTop(row);
    if (x == INT_MIN || y == INT_MIN)
        return {};
    return QRect(x, y, ColWidth(col), RowHeight(row));
}

bool TXSInnerGrid::MouseToCell(int x, int y, int& col, int& row) const
{
    col = row = -1;
    if (x < 0 || y < 0)
        return false;
    // The fixed lines first, then the scrolled ones from the first shown; a line of negative
    // size (a hidden column) takes no room.
    const auto find = [this](int pos, int fixed, int first, int count, auto size) {
        int at = 0;
        const auto probe = [&](int i) {
            const int s = size(i);
            if (s < 0)
                return false;
            // The line after a cell belongs to that cell: with a width of 30 and a line of 1,
            // positions 0 to 30 hit the first column and 31 the next.
            if (pos >= at && pos < at + s + fGridLineWidth)
                return true;
            at += s + fGridLineWidth;
            return false;
        };
        for (int i = 0; i < std::min(fixed, count); ++i)
            if (probe(i))
                return i;
        // `at` goes on from the end of the fixed part, and the search stops once it has passed the
        // position.
        for (int i = first; i < count && at <= pos; ++i)
            if (probe(i))
                return i;
        return -1;
    };
    col = find(x, fFixedCols, fLeftCol, ColCount(), [this](int c) { return ColWidth(c); });
    row = find(y, fFixedRows, fTopRow, RowCount(), [this](int r) { return RowHeight(r); });
    // A hit needs both a column and a row; otherwise both are -1, so a caller never gets half a
    // cell.
    if (col < 0 || row < 0) {
        col = row = -1;
        return false;
    }
    return true;
}

void TXSInnerGrid::SetBackground(const QColor& c)
{
    fBackground = c;
    viewport()->update();
}

QRect TXSInnerGrid::visualRect(const QModelIndex& index) const
{
    if (!index.isValid())
        return {};
    return CellRect(index.column(), index.row());
}

// Scrolls as little as needed to show the whole cell, whatever the hint. A row above the top
// becomes the top row, and one below is placed at the bottom. Fixed rows and columns are skipped
// because they do not scroll, and so are hidden columns.
void TXSInnerGrid::scrollTo(const QModelIndex& index, ScrollHint)
{
    if (!index.isValid())
        return;
    const int row = index.row(), col = index.column();
    if (row >= fFixedRows) {
        if (row < fTopRow) {
            SetTopRow(row);
        } else if (RowTop(row) == INT_MIN || RowTop(row) + RowHeight(row) > viewport()->height()) {
            // The lowest top row that still shows the whole row at the bottom.
            const int avail = viewport()->height() - FixedHeight();
            // Starting from the row itself means a row taller than the space still becomes the top
            // row.
            int acc = 0, top = row;
            for (int r = row; r >= fFixedRows; --r) {
                acc += RowHeight(r) + fGridLineWidth;
                if (acc > avail)
                    break;
                top = r;
            }
            SetTopRow(top);
        }
    }
    if (col >= fFixedCols && ColWidth(col) >= 0) {
        if (col < fLeftCol) {
            SetLeftCol(col);
        } else if (ColLeft(col) == INT_MIN || ColLeft(col) + ColWidth(col) > viewport()->width()) {
            // The same search as for rows: the leftmost column from which the whole target column
            // still fits.
            const int avail = viewport()->width() - FixedWidth();
            int acc = 0, left = col;
            for (int c = col; c >= fFixedCols; --c) {
                acc += std::max(0, ColWidth(c) + fGridLineWidth);
                if (acc > avail)
                    break;
                left = c;
            }
            SetLeftCol(left);
        }
    }
}

QModelIndex TXSInnerGrid::indexAt(const QPoint& point) const
{
    int col, row;
    if (!model() || !MouseToCell(point.x(), point.y(), col, row))
        return {};
    return model()->index(row, col);
}

QModelIndex TXSInnerGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    if (!model() || RowCount() <= fFixedRows || ColCount() <= fFixedCols)
        return {};
    int col = Col(), row = Row();
    // Looks for the next shown column in the given direction and returns the starting one if there
    // is none. From column 2 with column 3 hidden, a step right lands on 4.
    auto step = [&](int c, int dir) {
        for (int n = c + dir; n >= fFixedCols && n < ColCount(); n += dir)
            if (ColWidth(n) >= 0)
                return n;
        return c;
    };
    switch (action) {
    case MoveUp:
        --row;
        break;
    case MoveDown:
        ++row;
        break;
    case MoveLeft:
    case MovePrevious:
        col = step(col, -1);
        break;
    case MoveRight:
    case MoveNext:
        col = step(col, 1);
        break;
    case MovePageUp:
        row -= std::max(1, VisibleRowCount());
        break;
    case MovePageDown:
        row += std::max(1, VisibleRowCount());
        break;
    case MoveHome:
        if (modifiers & Qt::ControlModifier)
            row = fFixedRows;
        else
            col = FirstDataCol();
        break;
    case MoveEnd:
        // Searching back from ColCount() finds the last shown column.
        if (modifiers & Qt::ControlModifier)
            row = RowCount() - 1;
        else
            col = step(ColCount(), -1);
        break;
    }
    // The moves above may overshoot, as Page Down near the end does; limiting them here keeps the
    // result inside the data cells.
    row = std::clamp(row, fFixedRows, RowCount() - 1);
    col = std::clamp(col, fFixedCols, ColCount() - 1);
    return model()->index(row, col);
}

bool TXSInnerGrid::isIndexHidden(const QModelIndex& index) const
{
    return ColWidth(index.column()) < 0;
}

void TXSInnerGrid::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    if (!model() || !selectionModel())
        return;
    QModelIndex tl = indexAt(rect.topLeft()), br = indexAt(rect.bottomRight());
    // If either corner misses a cell or lies on a fixed one, the selection stays as it was.
    if (!tl.isValid() || !br.isValid() || IsFixed(tl.column(), tl.row()) || IsFixed(br.column(), br.row()))
        return;
    // The corners are put in order, so a drag up or to the left gives a proper range too.
    const QModelIndex a = model()->index(std::min(tl.row(), br.row()), std::min(tl.column(), br.column()));
    const QModelIndex b = model()->index(std::max(tl.row(), br.row()), std::max(tl.column(), br.column()));
    selectionModel()->select(QItemSelection(a, b), command);
}

QRegion TXSInnerGrid::visualRegionForSelection(const QItemSelection&) const
{
    // The whole viewport is returned, so a changed selection repaints everything instead of having
    // its area worked out.
    return QRegion(viewport()->rect());
}

bool TXSInnerGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (!(fOptions & goEditing) || !index.isValid() || IsFixed(index.column(), index.row()))
        return false;
    return QAbstractItemView::edit(index, trigger, event);
}

// Draws all the cells in sight, whatever part Qt asked for. It first gathers the positions, then
// paints cell by cell, and last deals with heights changed on the way.
void TXSInnerGrid::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    const QRect area = viewport()->rect();
    p.fillRect(area, fBackground);
    if (!model())
        return;

    // The visible columns and rows with their positions, fixed ones first.
    std::vector<std::pair<int, int>> cols, rows;
    int x = 0;
    for (int c = 0; c < ColCount() && x < area.width(); ++c) {
        // After the fixed columns the loop jumps to the first scrolled one: with one fixed column
        // and fLeftCol at 4 it visits 0, 4, 5 and so on. The rows below do the same.
        if (c == fFixedCols)
            c = std::max(c, fLeftCol);
        if (c >= ColCount())
            break;
        if (ColWidth(c) < 0)
            continue;
        cols.emplace_back(c, x);
        x += ColWidth(c) + fGridLineWidth;
    }
    int y = 0;
    for (int r = 0; r < RowCount() && y < area.height(); ++r) {
        if (r == fFixedRows)
            r = std::max(r, fTopRow);
        if (r >= RowCount())
            break;
        rows.emplace_back(r, y);
        y += RowHeight(r) + fGridLineWidth;
    }

    const QModelIndex cur = currentIndex();
    QItemSelectionModel* sel = selectionModel();
    // From here to the end of the loop SetRowHeight and ResetRowHeights only record a change,
    // since moving the layout would not match the positions gathered above.
    fPainting = true;
    fHeightChangedInPaint = false;
    for (const auto& [r, ry] : rows) {
        const int h = RowHeight(r);
        for (const auto& [c, cx] : cols) {
            const int w = ColWidth(c);
            const bool fixed = IsFixed(c, r);
            // Lines are drawn in the gap to the right of and below the cell, before clipping to
            // the cell's rectangle would cut them off.
            if (fGridLineWidth > 0) {
                const bool vert = fixed ? (fOptions & goFixedVertLine) : (fOptions & goVertLine);
                const bool horz = fixed ? (fOptions & goFixedHorzLine) : (fOptions & goHorzLine);
                const QColor& lc = fixed ? kFixedLineColour : kLineColour;
                if (vert)
                    p.fillRect(cx + w, ry, fGridLineWidth, h + fGridLineWidth, lc);
                if (horz)
                    p.fillRect(cx, ry + h, w + fGridLineWidth, fGridLineWidth, lc);
            }
            TGridDrawState st = 0;
            if (fixed) {
                st |= gdFixed;
            } else {
                // The current cell counts as both focused and selected. In row selection the other
                // cells of its row are selected too, whatever the selection model says.
                const bool isCur = cur.isValid() && cur.row() == r && cur.column() == c;
                if (isCur)
                    st |= gdFocused | gdSelected;
                else if ((RowSelect() && cur.isValid() && cur.row() == r) ||
                    (sel && sel->isSelected(model()->index(r, c))))
                    st |= gdSelected;
            }
            const QRect rect(cx, ry, w, h);
            p.save();
            p.setClipRect(rect);
            if (OnDrawCell) {
                OnDrawCell(p, c, r, rect, st);
            } else {
                p.fillRect(rect, (st & gdSelected) ? palette().highlight() : palette().base());
                p.drawText(rect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                    model()->index(r, c).data().toString());
            }
            p.restore();
        }
    }
    fPainting = false;
    // The painter is closed before the layout changes and before Painted is sent, so listeners do
    // not run while the viewport is being painted.
    p.end();
    // The repeat comes to rest when the cell painter asks for the same heights again, as
    // SetRowHeight then changes nothing and sets no mark.
    if (fHeightChangedInPaint) {
        // Rows grown to their text: lay the rest out again and paint once more.
        fHeightChangedInPaint = false;
        updateGeometries();
        updateEditorGeometries();
        viewport()->update();
    }
    emit Painted();
}

// Returns the column whose right edge is within 2 pixels of the point, or -1. Only the fixed rows
// react, so a grid without them cannot be sized by mouse. With column 0 at 50 wide and a line of
// 1, x from 48 to 52 gives column 0. If column 1 has width 0, its edge is at 51 and x = 53 takes
// hold of it.
int TXSInnerGrid::SizingEdge(const QPoint& pt) const
{
    if (!(fOptions & goColSizing) || pt.y() >= FixedHeight())
        return -1;
    int x = 0;
    for (int c = 0; c < ColCount() && x <= pt.x() + 3; ++c) {
        if (c == fFixedCols)
            c = std::max(c, fLeftCol);
        if (c >= ColCount())
            break;
        if (ColWidth(c) < 0)
            continue;
        x += ColWidth(c);
        if (std::abs(pt.x() - x) <= 2)
            return c;
        x += fGridLineWidth;
    }
    return -1;
}

void TXSInnerGrid::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        const int edge = SizingEdge(e->position().toPoint());
        if (edge >= 0) {
            // The start position and width are kept for the whole drag. Qt's own handling is not
            // called, so the press neither selects nor moves the current cell.
            fSizingCol = edge;
            fSizingStartX = e->position().toPoint().x();
            fSizingStartWidth = ColWidth(edge);
            return;
        }
    }
    const QModelIndex i = indexAt(e->position().toPoint());
    // Fixed cells never become current.
    if (i.isValid() && IsFixed(i.column(), i.row()))
        return;
    QAbstractItemView::mousePressEvent(e);
}

void TXSInnerGrid::mouseMoveEvent(QMouseEvent* e)
{
    if (fSizingCol >= 0) {
        // The width is worked out from the start of the drag, so rounding or missed moves do not
        // add up. It stops at 0, because a negative width would hide the column: 80 + 90 - 200 =
        // -30 becomes 0.
        SetColWidth(fSizingCol, std::max(0, fSizingStartWidth + e->position().toPoint().x() - fSizingStartX));
        return;
    }
    viewport()->setCursor(SizingEdge(e->position().toPoint()) >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
    // Moves with no button held serve only the cursor and are not passed on to Qt.
    if (e->buttons() != Qt::NoButton)
        QAbstractItemView::mouseMoveEvent(e);
}

void TXSInnerGrid::mouseReleaseEvent(QMouseEvent* e)
{
    // The release that ends a sizing drag is not reported as a click.
    if (fSizingCol >= 0) {
        fSizingCol = -1;
        return;
    }
    QAbstractItemView::mouseReleaseEvent(e);
    // Sent after Qt has handled the release, and without looking at the cell, so clicks on fixed
    // cells and empty space are reported too.
    if (e->button() == Qt::LeftButton)
        emit CellClicked();
}

void TXSInnerGrid::keyPressEvent(QKeyEvent* e)
{
    // The row is compared before and after Qt handles the key, so a key that moves only between
    // columns sends nothing. -1 stands for no current cell, so gaining one counts as a move.
    const int before = currentIndex().isValid() ? currentIndex().row() : -1;
    QAbstractItemView::keyPressEvent(e);
    if (currentIndex().isValid() && currentIndex().row() != before)
        emit RowKeyed();
}

void TXSInnerGrid::mouseDoubleClickEvent(QMouseEvent* e)
{
    // Sent before Qt's handling, which may open an editor, and for fixed cells as well. The cell
    // is looked up afterwards, so it reflects what a listener may have changed.
    emit CellDoubleClicked();
    const QModelIndex i = indexAt(e->position().toPoint());
    if (i.isValid() && IsFixed(i.column(), i.row()))
        return;
    QAbstractItemView::mouseDoubleClickEvent(e);
}

void TXSInnerGrid::resizeEvent(QResizeEvent* e)
{
    QAbstractItemView::resizeEvent(e);
    updateGeometries();
}

// Valid changes go to CellsWritten as plain numbers instead of to Qt's handling; only invalid
// indexes take Qt's path.
void TXSInnerGrid::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    if (!topLeft.isValid() || !bottomRight.isValid()) {
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    CellsWritten(topLeft.column(), topLeft.row(), bottomRight.column(), bottomRight.row());
}

void TXSInnerGrid::CellsWritten(int firstCol, int firstRow, int lastCol, int lastRow)
{
    // Every paint draws all the cells in sight, so a change is repainted whole when it reaches
    // a row in sight, and left alone when it does not: a change of every row (a sort) or a
    // cell written far below costs no rectangle of any cell out of sight.
    const auto reaches = [&](int from, int to) { return from <= lastRow && firstRow <= to; };
    // Without fixed rows the first range runs from 0 to -1 and matches nothing.
    if (reaches(0, fFixedRows - 1) || reaches(fTopRow, ShownRowsEnd() - 1))
        viewport()->update();
    // An open editor shows the new value of its cell.
    if (!EditorMode())
        return;
    const QModelIndex cur = currentIndex();
    // Qt's handling is called for the current cell alone, which is enough to refresh its editor.
    if (cur.isValid() && reaches(cur.row(), cur.row()) && cur.column() >= firstCol && cur.column() <= lastCol)
        QAbstractItemView::dataChanged(cur, cur, {Qt::DisplayRole, Qt::EditRole});
}

void TXSInnerGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QAbstractItemView::currentChanged(current, previous);
    // The new current cell is brought into sight, however it became current.
    if (current.isValid())
        scrollTo(current);
    // Repainting everything also covers row selection, where the highlight of two whole rows
    // changes and not just that of two cells.
    viewport()->update();
}
