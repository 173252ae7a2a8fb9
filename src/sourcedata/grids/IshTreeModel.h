#pragma once
// The rows of a source-data grid as one item model shared by the grid windows: group rows
// (contours or sources) at the top with their data rows under them, and the totals row last.
// Cells are TTabValue; what a cell shows, its colour and whether it may be edited follow the
// column table.

#include "sourcedata/model/TabValue.h"

#include <QAbstractItemModel>
#include <QColor>

#include <functional>
#include <memory>
#include <vector>

struct TIshRow
{
    TIshNode Node;
    TIshRow* Parent = nullptr;
    std::vector<std::unique_ptr<TIshRow>> Children;
};

class TIshTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit TIshTreeModel(QObject* parent = nullptr);

    void SetColumns(const TColsArr& cols);
    const TColsArr& Columns() const { return fCols; }

    // Filling: between BeginFill and EndFill the views are told nothing.
    void BeginFill();
    TIshRow* AddGroup(TIshNode node);
    TIshRow* AddChild(TIshRow* group, TIshNode node);
    void EndFill();
    void Clear();

    const std::vector<std::unique_ptr<TIshRow>>& Top() const { return fTop; }
    TIshRow* RowOf(const QModelIndex& index) const;
    QModelIndex IndexOf(const TIshRow* row, int column) const;
    // Every row in tree order, children of every group included.
    void ForEachRow(const std::function<void(TIshRow&)>& f);
    int DataRowCount() const;

    // Deletes every group without data rows (before the totals row comes).
    void DeleteEmptyGroupNodes();
    // Recomputes the group and totals cells of one column.
    void CalcColumnTotals(int column);
    void ClearRowMarks();
    // Marks the data rows equal in the column to the row's cell; the number marked.
    int MarkEqualRows(const TIshRow* focused, int column);
    // Sorts the groups and the rows of each group by a column, keeping the totals row last.
    void SortRows(int column, Qt::SortOrder order);
    // The row's cells changed (all columns).
    void RowChanged(const TIshRow* row);

    // The text a cell shows (empty for columns a group row does not show).
    QString CellText(const TIshRow& row, int column) const;
    // The text the cell shows and prints: a real rounded to its quantity's precision (a nozzle
    // or washer diameter to the decimals the settings give them, any other to six significant
    // digits); its hint and the export carry CellText, the value whole.
    QString ShownText(const TIshRow& row, int column) const;
    bool CellEditable(const TIshRow& row, int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override { SortRows(column, order); }

    // Colours of the grid (0x00BBGGRR as given).
    static QColor GroupColor();
    static QColor MarkedColor();
    static QColor ReadOnlyColor();

private:
    // Every row's cells changed (marks).
    void AllRowsChanged();

    // Whether the row shows the column's cell at all.
    bool HasCell(const TIshRow& row, int column) const;

    enum class TDiameter : quint8 { None, Nozzle, Washer };
    TColsArr fCols;
    std::vector<TDiameter> fDiameterKind; // per column, told as the columns are set
    std::vector<std::unique_ptr<TIshRow>> fTop;
    bool fFilling = false;
};
