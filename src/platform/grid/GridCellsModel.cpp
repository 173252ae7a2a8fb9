#include "platform/grid/GridCellsModel.h"

#include <algorithm>

TGridCellsModel::TGridCellsModel(QObject* parent) : QAbstractTableModel(parent) {}

int TGridCellsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(fRows.size());
}

int TGridCellsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : fColCount;
}

QVariant TGridCellsModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    if (!index.isValid())
        return {};
    return Cell(index.column(), index.row());
}

bool TGridCellsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole && role != Qt::DisplayRole)
        return false;
    if (!index.isValid() || index.column() >= fColCount || index.row() >= rowCount())
        return false;
    SetCell(index.column(), index.row(), value.toString());
    return true;
}

Qt::ItemFlags TGridCellsModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

void TGridCellsModel::SetRowCount(int n)
{
    n = std::max(0, n);
    const int old = rowCount();
    if (n == old)
        return;
    if (n > old) {
        beginInsertRows(QModelIndex(), old, n - 1);
        fRows.resize(n);
        endInsertRows();
    } else {
        beginRemoveRows(QModelIndex(), n, old - 1);
        fRows.resize(n);
        fRows.shrink_to_fit();
        endRemoveRows();
    }
}

void TGridCellsModel::SetColCount(int n)
{
    n = std::max(0, n);
    if (n == fColCount)
        return;
    if (n > fColCount) {
        beginInsertColumns(QModelIndex(), fColCount, n - 1);
        fColCount = n;
        endInsertColumns();
    } else {
        beginRemoveColumns(QModelIndex(), n, fColCount - 1);
        fColCount = n;
        // Texts of dropped columns go, so that growing again shows empty cells.
        for (QStringList& r : fRows)
            if (r.size() > n)
                r.resize(n);
        endRemoveColumns();
    }
}

QString TGridCellsModel::Cell(int col, int row) const
{
    if (row < 0 || row >= rowCount() || col < 0 || col >= fColCount)
        return {};
    const QStringList& r = fRows[row];
    return col < r.size() ? r[col] : QString();
}

void TGridCellsModel::SetCell(int col, int row, const QString& text)
{
    if (row < 0 || row >= rowCount() || col < 0 || col >= fColCount)
        return;
    QStringList& r = fRows[row];
    if (col >= r.size()) {
        if (text.isEmpty())
            return;
        r.resize(col + 1);
    }
    if (r[col] == text)
        return;
    r[col] = text;
    const QModelIndex i = index(row, col);
    emit dataChanged(i, i, {Qt::DisplayRole, Qt::EditRole});
}

QStringList TGridCellsModel::Row(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    QStringList r = fRows[row];
    r.resize(fColCount);
    return r;
}

void TGridCellsModel::SetRow(int row, const QStringList& texts)
{
    if (row < 0 || row >= rowCount())
        return;
    QStringList r = texts.mid(0, fColCount);
    fRows[row] = std::move(r);
    RowsChanged(row, row);
}

void TGridCellsModel::SwapRows(int a, int b)
{
    if (a == b || a < 0 || b < 0 || a >= rowCount() || b >= rowCount())
        return;
    fRows[a].swap(fRows[b]);
}

void TGridCellsModel::ReorderRows(int first, const std::vector<int>& order)
{
    const int n = static_cast<int>(order.size());
    if (first < 0 || first + n > rowCount() || n == 0)
        return;
    std::vector<QStringList> moved(n);
    std::vector<char> seen(n, 0);
    for (const int from : order) {
        // Anything but a permutation of the range would lose rows.
        if (from < first || from >= first + n || seen[from - first])
            return;
        seen[from - first] = 1;
    }
    for (int i = 0; i < n; ++i)
        moved[i] = std::move(fRows[order[i]]);
    for (int i = 0; i < n; ++i)
        fRows[first + i] = std::move(moved[i]);
    RowsChanged(first, first + n - 1);
}

void TGridCellsModel::RowsChanged(int first, int last)
{
    if (fColCount == 0 || first > last)
        return;
    emit dataChanged(index(first, 0), index(last, fColCount - 1), {Qt::DisplayRole, Qt::EditRole});
}

void TGridCellsModel::MoveColumn(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= fColCount || to >= fColCount)
        return;
    for (QStringList& r : fRows) {
        if (r.isEmpty())
            continue;
        r.resize(fColCount);
        r.move(from, to);
    }
    RowsChanged(0, rowCount() - 1);
}
