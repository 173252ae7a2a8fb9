/*
 * Keeps the log entries in a list of top-level records, each with its own list of children, and
 * presents them to Qt views as a tree. The internal id of an index tells the levels apart, so
 * parent, rowCount and Node find their record by arithmetic, without pointers stored in the index.
 * Append and Clear change the lists only between the begin and end calls that keep attached views
 * in step.
 */
#include "shell/MsgTreeModel.h"

#include <QColor>
#include <QFont>

TMsgTreeModel::TMsgTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

QModelIndex TMsgTreeModel::Append(const TMsgNode& node, bool toParent)
{
    // With three top-level entries and no children under the last, the child gets row 0 and
    // internal id 3, that is parent row 2 plus 1.
    if (toParent && !fTop.isEmpty()) {
        const int parentRow = static_cast<int>(fTop.size()) - 1;
        QList<TMsgNode>& children = fTop[parentRow].Children;
        const int row = static_cast<int>(children.size());
        beginInsertRows(createIndex(parentRow, 0, quintptr(0)), row, row);
        children.append(node);
        endInsertRows();
        return createIndex(row, 0, quintptr(parentRow + 1));
    }
    const int row = static_cast<int>(fTop.size());
    beginInsertRows({}, row, row);
    fTop.append({node, {}});
    endInsertRows();
    return createIndex(row, 0, quintptr(0));
}

void TMsgTreeModel::Clear()
{
    beginResetModel();
    fTop.clear();
    endResetModel();
}

// The pointer leads into the model's own lists, so it must not be kept across an Append or Clear.
// Row checks give nullptr for an index that outlived its entry.
const TMsgNode* TMsgTreeModel::Node(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    const quintptr id = index.internalId();
    if (id == 0)
        return index.row() < fTop.size() ? &fTop[index.row()].Node : nullptr;
    const qsizetype parentRow = qsizetype(id - 1);
    if (parentRow >= fTop.size() || index.row() >= fTop[parentRow].Children.size())
        return nullptr;
    return &fTop[parentRow].Children[index.row()];
}

QList<TMsgNode> TMsgTreeModel::Entries() const
{
    QList<TMsgNode> out;
    for (const TTopEntry& top : fTop) {
        out.append(top.Node);
        out.append(top.Children);
    }
    return out;
}

QModelIndex TMsgTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= ColCount)
        return {};
    if (!parent.isValid())
        return row < fTop.size() ? createIndex(row, column, quintptr(0)) : QModelIndex();
    if (parent.internalId() != 0 || parent.row() >= fTop.size())
        return {}; // two levels only
    if (row >= fTop[parent.row()].Children.size())
        return {};
    return createIndex(row, column, quintptr(parent.row() + 1));
}

QModelIndex TMsgTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    // Undoes the plus 1: id 3 leads back to top-level row 2. Column 0 is used because only that
    // column carries children.
    return createIndex(int(child.internalId() - 1), 0, quintptr(0));
}

int TMsgTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return static_cast<int>(fTop.size());
    // Children have no rows of their own, which ends the tree at the second level.
    if (parent.column() != 0 || parent.internalId() != 0 || parent.row() >= fTop.size())
        return 0;
    return static_cast<int>(fTop[parent.row()].Children.size());
}

int TMsgTreeModel::columnCount(const QModelIndex&) const
{
    return ColCount;
}

QVariant TMsgTreeModel::data(const QModelIndex& index, int role) const
{
    const TMsgNode* node = Node(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: // the hint shows the whole text of the cell
        return index.column() == ColTime ? node->aDate : node->Msg;
    case Qt::ForegroundRole:
        return node->Mode == 2 ? QColor(Qt::red) : QColor(Qt::black);
    case Qt::FontRole:
        if (node->Mode == 2 || node->Mode == 3) {
            // Only the weight is set here; the item delegate takes family and size from the view's
            // font.
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    default:
        return {};
    }
}

QVariant TMsgTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case ColTime:
        return QStringLiteral("Время");
    case ColMsg:
        return QStringLiteral("Сообщение");
    default:
        return {};
    }
}
