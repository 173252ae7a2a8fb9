#pragma once

// The chamber's fittings tree: one row per pipe section that enters the chamber, with the
// supply and return valve of its fitting record (a section without a record shows only its
// direction, in grey). A header click sorts by that column and flips the direction each time.

#include <QAbstractTableModel>
#include <QTreeView>
#include <QVector>

struct TArmatNode
{
    int Id = 0; // the fitting record; 0: the section has none yet
    int IdUch = 0;
    QString Caption;
    QString Napr; // start node | end node
    int DiamP = 0;
    int DiamO = 0;
    QString MarkaP;
    QString MarkaO;
    bool Pod = false;
    bool Obr = false;
    double StepP = 1.0; // 0 open, any other value closed
    double StepO = 1.0;
};

// The row order of a column (0 direction, 1 and 3 diameters, 2 and 4 states): -1, 0, 1.
int CompareArmatNodes(const TArmatNode& a, const TArmatNode& b, int column);
// The rows' positions in the order of the column, stable, ascending or descending.
QVector<int> ArmatSortOrder(const QVector<TArmatNode>& rows, int column, Qt::SortOrder order);
// The rows sorted by the column, stable, ascending or descending.
void SortArmatNodes(QVector<TArmatNode>& rows, int column, Qt::SortOrder order);

class TArmatModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;
    void SetRows(QVector<TArmatNode> rows);
    const QVector<TArmatNode>& Rows() const { return fRows; }
    void Sort(int column, Qt::SortOrder order);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    QVector<TArmatNode> fRows;
};

class TArmatTree : public QTreeView
{
public:
    explicit TArmatTree(QWidget* parent = nullptr);
    TArmatModel& Model() { return fModel; }
    // The focused row; nullptr when none.
    const TArmatNode* Focused() const;
    // A left click on a column's header.
    void HeaderClick(int column);
    int SortColumn() const { return fSortColumn; }
    Qt::SortOrder SortOrder() const { return fOrder; }

private:
    TArmatModel fModel;
    int fSortColumn = -1;
    Qt::SortOrder fOrder = Qt::AscendingOrder;
};
