#pragma once
// The string grid under the caption strip: an item view that lays cells out as the classic
// string grid does. Fixed rows and columns stay in place while the rest scrolls by whole rows
// and columns (TopRow, LeftCol), columns and rows have their own widths and heights, a column
// of negative width is hidden, and the current cell never sits in a fixed row or column.
// Only the visible cells are ever measured or painted, and a row keeps a height of its own
// only when it differs from the default, so that a grid of a hundred thousand rows costs no
// more to show than one of ten.

#include <QAbstractItemView>
#include <QRect>

#include <functional>
#include <unordered_map>
#include <vector>

enum TGridOption : unsigned {
    goFixedVertLine = 1u << 0,
    goFixedHorzLine = 1u << 1,
    goVertLine = 1u << 2,
    goHorzLine = 1u << 3,
    goRangeSelect = 1u << 4,
    goDrawFocusSelected = 1u << 5,
    goRowSizing = 1u << 6,
    goColSizing = 1u << 7,
    goRowMoving = 1u << 8,
    goColMoving = 1u << 9,
    goEditing = 1u << 10,
    goTabs = 1u << 11,
    goRowSelect = 1u << 12,
    goAlwaysShowEditor = 1u << 13,
    goThumbTracking = 1u << 14,
};
using TGridOptions = unsigned;
constexpr TGridOptions kDefaultGridOptions =
    goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;

enum TGridDrawFlag : unsigned { gdSelected = 1, gdFocused = 2, gdFixed = 4 };
using TGridDrawState = unsigned;

// Left, Top, Right, Bottom as cell indexes, inclusive.
struct TGridRect
{
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TGridRect&) const = default;
};

class TXSInnerGrid : public QAbstractItemView
{
    Q_OBJECT
public:
    explicit TXSInnerGrid(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;

    int RowCount() const;
    int ColCount() const;

    int DefaultColWidth() const { return fDefaultColWidth; }
    void SetDefaultColWidth(int w); // resets every column
    int DefaultRowHeight() const { return fDefaultRowHeight; }
    void SetDefaultRowHeight(int h); // resets every row
    int ColWidth(int col) const;
    void SetColWidth(int col, int w); // a negative width hides the column
    int RowHeight(int row) const;
    void SetRowHeight(int row, int h);
    // Gives every row from `first` on the default height again.
    void ResetRowHeights(int first);

    int FixedRows() const { return fFixedRows; }
    void SetFixedRows(int n);
    int FixedCols() const { return fFixedCols; }
    void SetFixedCols(int n);
    int GridLineWidth() const { return fGridLineWidth; }
    void SetGridLineWidth(int w);
    TGridOptions Options() const { return fOptions; }
    void SetOptions(TGridOptions o);
    bool RowSelect() const { return (fOptions & goRowSelect) != 0; }

    int TopRow() const { return fTopRow; }
    void SetTopRow(int row);
    int LeftCol() const { return fLeftCol; }
    void SetLeftCol(int col);
    int Row() const;
    void SetRow(int row);
    int Col() const;
    void SetCol(int col);
    TGridRect Selection() const;
    void SetSelection(const TGridRect& r);
    bool EditorMode() const { return state() == EditingState; }
    void SetEditorMode(bool on);

    // Whole scrollable rows and columns that fit below and right of the fixed ones.
    int VisibleRowCount() const;
    int VisibleColCount() const;
    // The cell's rectangle in viewport coordinates, empty when the cell is out of sight.
    QRect CellRect(int col, int row) const;
    // The cell under a viewport point; false (and -1, -1) outside every cell.
    bool MouseToCell(int x, int y, int& col, int& row) const;

    // Colour of the area right of and below the last cell.
    void SetBackground(const QColor& c);

    // Cells of the model were written without the model telling its views (the grid's owner
    // writes them one by one): repaints them when they are in sight, and an open editor on one
    // of them takes its new text.
    void CellsWritten(int firstCol, int firstRow, int lastCol, int lastRow);

    // Paints one cell; without it cells show their text plainly.
    std::function<void(QPainter&, int col, int row, const QRect& rect, TGridDrawState state)> OnDrawCell;

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

signals:
    void TopLeftChanged();
    void ColWidthsChanged();
    // After every paint of the cells (the caption strip follows a column edge being dragged).
    void Painted();
    void CellClicked();
    void CellDoubleClicked();
    // The user moved the current cell to another row with the keys (arrows, page keys, Home and
    // End, a typed letter). A move by the program does not fire it, nor does a click, which fires
    // CellClicked.
    void RowKeyed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override { return 0; }
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void dataChanged(
        const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles = QList<int>()) override;

private:
    void SyncColumns();
    void ModelReset();
    int FixedHeight() const;
    int FixedWidth() const;
    int MaxTopRow() const;
    int MaxLeftCol() const;
    int ColLeft(int col) const; // viewport x of a visible column, INT_MIN when out of sight
    int RowTop(int row) const; // viewport y of a visible row, INT_MIN when out of sight
    // One past the last scrolled row in sight (even in part), kept until the rows move.
    int ShownRowsEnd() const;
    bool IsFixed(int col, int row) const { return col < fFixedCols || row < fFixedRows; }
    int FirstDataCol() const;
    void MoveCurrent(int col, int row);
    int SizingEdge(const QPoint& p) const; // the column whose right edge is under p, -1 else

    std::vector<int> fColWidths;
    std::unordered_map<int, int> fRowHeights; // only rows whose height is not the default
    int fDefaultColWidth = 64;
    int fDefaultRowHeight = 24;
    int fFixedRows = 1;
    int fFixedCols = 1;
    int fGridLineWidth = 1;
    TGridOptions fOptions = kDefaultGridOptions;
    int fTopRow = 1;
    int fLeftCol = 1;
    bool fPainting = false;
    // ShownRowsEnd as last found, with the top row and viewport height it was found for;
    // -1 once row heights or the layout change.
    mutable int fShownEnd = -1;
    mutable int fShownTop = -1;
    mutable int fShownHeight = -1;
    bool fHeightChangedInPaint = false;
    int fSizingCol = -1;
    int fSizingStartX = 0;
    int fSizingStartWidth = 0;
    QColor fBackground = Qt::white;
};
