/*
 * Walks a tree model, parents before their children, and tests the text of one chosen column.
 * SetParTree fills the column box, Search steps with NextNode or PrevNode from the focused node,
 * and FocusNode shows the hit. The steps ask the model, not the view, so expansion plays no part
 * in them.
 */
#include "platform/grid/SearchVST.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>

TSearchVSTFrame::TSearchVSTFrame(QWidget* parent) : TSearchFrame(QStringLiteral("SearchVSTPanel"), parent)
{
    ColumnCBox = new QComboBox(Panel);
    ColumnCBox->setObjectName(QStringLiteral("ColumnCBox"));
    ColumnCBox->setEditable(false);
    auto* lay = static_cast<QHBoxLayout*>(Panel->layout());
    lay->insertWidget(lay->indexOf(WholeCB) + 1, ColumnCBox);
    setTabOrder(WholeCB, ColumnCBox);
}

void TSearchVSTFrame::SetParTree(QTreeView* tree)
{
    fParTree = tree;
    // Cleared before the null test, so without a tree the box has no current entry and Search
    // returns at once.
    ColumnCBox->clear();
    if (!tree || !tree->model())
        return;
    const QAbstractItemModel* m = tree->model();
    for (int c = 0; c < m->columnCount(); ++c) {
        if (tree->isColumnHidden(c))
            continue;
        const QString caption = m->headerData(c, Qt::Horizontal).toString();
        // The entry carries the model's column number, since hidden columns shift the positions:
        // with column 1 hidden, entry 1 holds column 2.
        ColumnCBox->addItem(caption.trimmed().isEmpty() ? QString::number(c) : caption, c);
    }
    if (ColumnCBox->count() > 0)
        ColumnCBox->setCurrentIndex(0);
}

QModelIndex TSearchVSTFrame::NextNode(const QModelIndex& node) const
{
    const QAbstractItemModel* m = fParTree->model();
    if (m->rowCount(node) > 0)
        return m->index(0, 0, node);
    // Without children, climb until a node has a next sibling. Past the last node the climb runs
    // out, and the invalid index ends the search.
    for (QModelIndex n = node; n.isValid(); n = n.parent()) {
        const QModelIndex parent = n.parent();
        if (n.row() + 1 < m->rowCount(parent))
            return m->index(n.row() + 1, 0, parent);
    }
    return {};
}

QModelIndex TSearchVSTFrame::PrevNode(const QModelIndex& node) const
{
    const QAbstractItemModel* m = fParTree->model();
    // A first child is preceded by its parent; for the first top-level node that is the invalid
    // index, which ends the walk.
    if (node.row() == 0)
        return node.parent();
    // Otherwise the previous node is the last and deepest one under the sibling above.
    QModelIndex n = m->index(node.row() - 1, 0, node.parent());
    while (m->rowCount(n) > 0)
        n = m->index(m->rowCount(n) - 1, 0, n);
    return n;
}

QModelIndex TSearchVSTFrame::LastNode() const
{
    const QAbstractItemModel* m = fParTree->model();
    if (m->rowCount() == 0)
        return {};
    QModelIndex n = m->index(m->rowCount() - 1, 0);
    while (m->rowCount(n) > 0)
        n = m->index(m->rowCount(n) - 1, 0, n);
    return n;
}

void TSearchVSTFrame::FocusNode(const QModelIndex& node)
{
    QItemSelectionModel* sel = fParTree->selectionModel();
    sel->clearSelection();
    sel->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Opens the collapsed branches above the node so that the user sees it.
    fParTree->scrollTo(node);
}

void TSearchVSTFrame::Search(bool forwards)
{
    if (!fParTree || !fParTree->model() || ColumnCBox->currentIndex() < 0)
        return;
    const int column = ColumnCBox->currentData().toInt();
    const QAbstractItemModel* m = fParTree->model();
    // Children hang from column 0, so the walk stays there and only the text is read from the
    // chosen column.
    const QModelIndex focused = fParTree->currentIndex().siblingAtColumn(0);
    QModelIndex n;
    if (focused.isValid())
        n = forwards ? NextNode(focused) : PrevNode(focused);
    else
        n = forwards ? m->index(0, 0) : LastNode();
    for (; n.isValid(); n = forwards ? NextNode(n) : PrevNode(n))
        if (Matches(m->data(n.siblingAtColumn(column)).toString())) {
            FocusNode(n);
            return;
        }
}

void TSearchVSTFrame::SearchDownBtnClick()
{
    Search(true);
}
void TSearchVSTFrame::SearchUpBtnClick()
{
    Search(false);
}

void TSearchVSTFrame::HomeBtnClick()
{
    if (!fParTree || !fParTree->model() || fParTree->model()->rowCount() == 0)
        return;
    FocusNode(fParTree->model()->index(0, 0));
}
