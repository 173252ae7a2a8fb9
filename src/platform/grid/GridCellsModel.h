#pragma once
// The cells of a string grid: texts by column and row, as the windows fill them cell by cell.
// The texts are held by column, as the data sets hold their rows: each column keeps one small
// number per row and its texts packed one after another in a few large blocks, most of them
// in a byte a character, so that a filled row costs little more than its characters and a
// reorder moves numbers, not texts.
// A column costs nothing until one of its cells is written, so that a grid of a hundred
// thousand rows is sized at once and filled as the owner goes.

#include <QAbstractTableModel>
#include <QLocale>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <span>
#include <vector>

class TGridCellsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TGridCellsModel(QObject* parent = nullptr);
    ~TGridCellsModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The memory that the grids of many rows hold mapped for them, beside the heap.
    static std::size_t MappedBytes();

    void SetRowCount(int n);
    void SetColCount(int n);

    // Empty outside the grid.
    QString Cell(int col, int row) const;
    // The same characters without a string of their own, valid until the next call.
    QStringView CellView(int col, int row) const;
    qsizetype CellLength(int col, int row) const;
    // The cell's CellLength characters written at out, without a string between; their count.
    qsizetype CopyCell(int col, int row, char16_t* out) const;
    // The sum of the lengths of rows first..first+n-1 of a column.
    std::size_t CellsLength(int col, int first, int n) const;
    // The texts of rows first..first+n-1 of a column written one after another at out (room for
    // the sum of their lengths), at[i] where row first+i starts and at[n] their end.
    void CopyCells(int col, int first, int n, char16_t* out, std::size_t* at) const;
    void SetCell(int col, int row, const QString& text);
    // The same without telling the views: for the one view that is told otherwise (the grid
    // widget its owner fills cell by cell). False when the cell already held the text or lies
    // outside the grid.
    bool WriteCell(int col, int row, QStringView text);
    bool WriteCell(int col, int row, QLatin1String text);
    // The same with a number's text: `decimals` digits after the user's decimal point without
    // group separators, as QLocale writes it, or an integer's plain digits. The user's locale is
    // taken when the grid is made and whenever its rows are counted anew.
    bool WriteNumber(int col, int row, double value, int decimals);
    bool WriteNumber(int col, int row, qint64 value);

    // A whole row, one text per column (short rows padded with empty texts).
    QStringList Row(int row) const;
    void SetRow(int row, const QStringList& texts);
    // Exchanges two rows without copying their texts.
    void SwapRows(int a, int b);
    // Puts rows in a new order: the row at first + i becomes the one that was at order[i]; the
    // texts stay where they lie, only the rows' references to them move.
    void ReorderRows(int first, std::span<const int> order);
    // Tells the views that rows first..last changed (after a run of SwapRows).
    void RowsChanged(int first, int last);
    // Moves the texts of one column to another position, the others closing up.
    void MoveColumn(int from, int to);

private:
    class TTextColumn;
    const TTextColumn* ColumnAt(int col) const;
    template <typename TRead> void ReadRows(int col, int first, int n, const TRead& read) const;
    void TakeLocale();

    std::vector<std::unique_ptr<TTextColumn>> fCols;
    mutable QString fScratch;
    // The user's locale without group separators, and its decimal point where its numbers are
    // plain digits, a minus and a point of one Latin-1 character (else 0: the locale writes them).
    QLocale fLocale;
    char fPoint = 0;
    int fRowCount = 0;
};
