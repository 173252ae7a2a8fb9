#include "passports/elements/ArmatTree.h"

#include "platform/ui/HeaderFit.h"

#include "shell/ClientDataModul.h"

#include <QCollator>
#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QStyledItemDelegate>

#include <algorithm>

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

void SortArmatNodes(QVector<TArmatNode>& rows, int column, Qt::SortOrder order)
{
    if (column == 0) {
        // The locale's comparison is costly: each direction's key is made once.
        QVector<std::pair<QCollatorSortKey, int>> keys;
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseSensitive);
        keys.reserve(rows.size());
        for (int i = 0; i < rows.size(); ++i)
            keys.push_back({collator.sortKey(rows[i].Napr), i});
        std::stable_sort(keys.begin(), keys.end(), [order](const auto& a, const auto& b) {
            const int c = a.first.compare(b.first);
            return order == Qt::AscendingOrder ? c < 0 : c > 0;
        });
        QVector<TArmatNode> sorted;
        sorted.reserve(rows.size());
        for (const auto& k : keys)
            sorted.push_back(std::move(rows[k.second]));
        rows = std::move(sorted);
        return;
    }
    std::stable_sort(rows.begin(), rows.end(), [column, order](const TArmatNode& a, const TArmatNode& b) {
        const int c = CompareArmatNodes(a, b, column);
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
}

void TArmatModel::SetRows(QVector<TArmatNode> rows)
{
    beginResetModel();
    fRows = std::move(rows);
    endResetModel();
}

void TArmatModel::Sort(int column, Qt::SortOrder order)
{
    emit layoutAboutToBeChanged();
    SortArmatNodes(fRows, column, order);
    emit layoutChanged();
}

int TArmatModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(fRows.size());
}

int TArmatModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 5;
}

namespace {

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
    h->setSortIndicator(-1, Qt::AscendingOrder);
    setColumnWidth(0, 220);
    WrapHeaderCaptions(h);
    connect(h, &QHeaderView::sectionClicked, this, [this](int logical) { HeaderClick(logical); });
}

const TArmatNode* TArmatTree::Focused() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() && i.row() < fModel.Rows().size() ? &fModel.Rows()[i.row()] : nullptr;
}

void TArmatTree::HeaderClick(int column)
{
    fSortColumn = column;
    fOrder = fOrder == Qt::DescendingOrder ? Qt::AscendingOrder : Qt::DescendingOrder;
    header()->setSortIndicator(column, fOrder);
    fModel.Sort(column, fOrder);
}
