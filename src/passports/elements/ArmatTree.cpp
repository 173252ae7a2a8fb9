/*
 * Shows a chamber's fittings as a flat five-column table and sorts it on header clicks. A click
 * reaches HeaderClick, which flips the direction and passes column and order to the model's Sort;
 * the order itself comes from ArmatSortOrder, which returns row positions and leaves the rows
 * untouched. The model then moves its rows into that order and remaps the persistent indexes, so
 * focus and selection stay with their fittings. Painting reads the same rows through data, while a
 * delegate underlines the focused row.
 */
#include "passports/elements/ArmatTree.h"

#include "shell/ClientDataModul.h"

#include <QCollator>
#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QStyledItemDelegate>

#include <algorithm>
#include <numeric>

// Text is compared by locale, numbers by value. An unknown column makes all rows equal, so a
// stable sort by it leaves the order as it was.
int CompareArmatNodes(const TArmatNode& a, const TArmatNode& b, int column)
{
    switch (column) {
    case 0: {
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseSensitive);
        const int c = collator.compare(a.Napr, b.Napr);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case 1:
        return CompareInts(a.DiamP, b.DiamP);
    case 2:
        return CompareDoubles(a.StepP, b.StepP);
    case 3:
        return CompareInts(a.DiamO, b.DiamO);
    case 4:
        return CompareDoubles(a.StepO, b.StepO);
    default:
        return 0;
    }
}

// The result lists old positions in their new order: diameters 100, 50, 80 ascending give 1, 2, 0.
// Descending swaps the test to c > 0 and doesn't reverse the ascending result, because a reversal
// would also turn equal rows around: 100, 50, 100 descending must give 0, 2, 1, not 2, 0, 1.
QVector<int> ArmatSortOrder(const QVector<TArmatNode>& rows, int column, Qt::SortOrder order)
{
    QVector<int> positions(rows.size());
    std::iota(positions.begin(), positions.end(), 0);
    const bool ascending = order == Qt::AscendingOrder;
    if (column == 0) {
        // The locale's comparison is costly: each direction's key is made once.
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseSensitive);
        // Keys are indexed by the original row position, the same numbers that the sort moves
        // about, so keys[a] stays the key of rows[a] throughout.
        QVector<QCollatorSortKey> keys;
        keys.reserve(rows.size());
        for (const TArmatNode& n : rows)
            keys.push_back(collator.sortKey(n.Napr));
        std::stable_sort(positions.begin(), positions.end(), [&keys, ascending](int a, int b) {
            const int c = keys[a].compare(keys[b]);
            return ascending ? c < 0 : c > 0;
        });
        return positions;
    }
    std::stable_sort(positions.begin(), positions.end(), [&rows, column, ascending](int a, int b) {
        const int c = CompareArmatNodes(rows[a], rows[b], column);
        return ascending ? c < 0 : c > 0;
    });
    return positions;
}

void SortArmatNodes(QVector<TArmatNode>& rows, int column, Qt::SortOrder order)
{
    const QVector<int> positions = ArmatSortOrder(rows, column, order);
    QVector<TArmatNode> sorted;
    sorted.reserve(rows.size());
    // Moving out of rows is sound because positions holds every index exactly once, so no emptied
    // row is read again.
    for (int p : positions)
        sorted.push_back(std::move(rows[p]));
    rows = std::move(sorted);
}

// The reset makes attached views drop their focus and selection. Rows stay in the order given; an
// earlier header sort isn't applied to them.
void TArmatModel::SetRows(QVector<TArmatNode> rows)
{
    beginResetModel();
    fRows = std::move(rows);
    endResetModel();
}

void TArmatModel::Sort(int column, Qt::SortOrder order)
{
    // Must come before the rows move: on this signal the view's selection model stores its
    // selection as persistent indexes, which are remapped below.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QVector<int> positions = ArmatSortOrder(fRows, column, order);
    QVector<TArmatNode> sorted;
    sorted.reserve(fRows.size());
    // The inverse of positions, from old row to new row. With positions 2, 0, 1 it becomes 1, 2,
    // 0: the row once at 0 is now at 1.
    QVector<int> newRow(fRows.size());
    for (int i = 0; i < positions.size(); ++i) {
        sorted.push_back(std::move(fRows[positions[i]]));
        newRow[positions[i]] = i;
    }
    fRows = std::move(sorted);
    // The focused and selected fittings move with their rows: "Редактировать" and "Удалить"
    // act on the one the user chose, not on whatever the sort put in its place.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before)
        after << (i.row() < newRow.size() ? index(newRow[i.row()], i.column()) : QModelIndex());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int TArmatModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a row, and rows have no children; returning 0 for it keeps the tree view
    // flat.
    return parent.isValid() ? 0 : static_cast<int>(fRows.size());
}

int TArmatModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 5;
}

namespace {

// Anything but exactly 0 counts as closed, so a step of 0.5 reads "закр".
QString StateText(double step)
{
    return step != 0 ? QStringLiteral("закр") : QStringLiteral("откр");
}

// The underlined text of the focused row.
class TFocusDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Runs for every cell painted and compares rows alone, so the whole focused row is underlined,
    // not one cell. It needs the view as the delegate's parent; with no current index the row is
    // -1 and nothing matches.
    void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(o, index);
        auto* view = qobject_cast<const QAbstractItemView*>(parent());
        if (view && view->currentIndex().row() == index.row())
            o->font.setUnderline(true);
    }
};

} // namespace

QVariant TArmatModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= fRows.size())
        return {};
    const TArmatNode& n = fRows[index.row()];
    const int col = index.column();
    if (role == Qt::DisplayRole) {
        switch (col) {
        case 0:
            return n.Napr;
        case 1:
            // A side without its valve shows empty cells, not a diameter of 0 or the default
            // closed state.
            return n.Pod ? QString::number(n.DiamP) : QString();
        case 2:
            return n.Pod ? StateText(n.StepP) : QString();
        case 3:
            return n.Obr ? QString::number(n.DiamO) : QString();
        case 4:
            return n.Obr ? StateText(n.StepO) : QString();
        }
    }
    if (role == Qt::ForegroundRole) {
        // The state columns are coloured before the record check below, so a closed valve is red
        // whatever the row's Id; grey for a missing record applies to the direction and diameter
        // columns.
        if ((col == 2 && n.StepP > 0) || (col == 4 && n.StepO > 0))
            return QColor(Qt::red);
        if (col == 2 || col == 4)
            return QColor(Qt::black);
        return n.Id > 0 ? QColor(Qt::black) : QColor(Qt::gray);
    }
    if (role == Qt::TextAlignmentRole && (col == 1 || col == 3))
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant TArmatModel::headerData(int section, Qt::Orientation o, int role) const
{
    static const QStringList captions = {QStringLiteral("Направление"), QStringLiteral("Диаметр под., мм"),
        QStringLiteral("Сост. под."), QStringLiteral("Диаметр обр., мм"), QStringLiteral("Сост. обр.")};
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < captions.size())
        return captions[section];
    return QAbstractTableModel::headerData(section, o, role);
}

TArmatTree::TArmatTree(QWidget* parent) : QTreeView(parent), fModel(this)
{
    setObjectName(QStringLiteral("ArmatVST"));
    setModel(&fModel);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new TFocusDelegate(this));
    setMinimumHeight(140);
    QHeaderView* h = header();
    h->setSectionsMovable(true);
    h->setSectionsClickable(true);
    h->setSectionResizeMode(QHeaderView::Interactive);
    h->setSortIndicatorShown(true);
    // Section -1 shows no sort arrow until the first click.
    h->setSortIndicator(-1, Qt::AscendingOrder);
    setColumnWidth(0, 220);
    // The signal carries the logical column, so sorting still hits the right field after the user
    // has dragged columns about.
    connect(h, &QHeaderView::sectionClicked, this, [this](int logical) { HeaderClick(logical); });
}

// The pointer refers into the model's own rows: use it at once, since SetRows and Sort replace
// them.
const TArmatNode* TArmatTree::Focused() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() && i.row() < fModel.Rows().size() ? &fModel.Rows()[i.row()] : nullptr;
}

// The direction flips even when another column is clicked. It starts ascending, so the first click
// sorts descending, and a second click, on whichever column, ascending.
void TArmatTree::HeaderClick(int column)
{
    fSortColumn = column;
    fOrder = fOrder == Qt::DescendingOrder ? Qt::AscendingOrder : Qt::DescendingOrder;
    header()->setSortIndicator(column, fOrder);
    fModel.Sort(column, fOrder);
}
