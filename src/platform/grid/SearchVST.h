#pragma once
// The search panel of a tree list: finds the next node, in tree order from the focused one,
// whose text in the chosen column matches, whether its branch is expanded or not, and makes
// it the focused and only selected node (opening its branch to show it).

#include "platform/grid/SearchFrame.h"

#include <QModelIndex>
#include <QPointer>
#include <QTreeView>

class QComboBox;

class TSearchVSTFrame : public TSearchFrame
{
    Q_OBJECT
public:
    explicit TSearchVSTFrame(QWidget* parent = nullptr);

    QComboBox* ColumnCBox;

    // Binds the tree and fills the column choice with its visible columns.
    void SetParTree(QTreeView* tree);

    void SearchDownBtnClick() override;
    void SearchUpBtnClick() override;
    void HomeBtnClick() override;

private:
    void Search(bool forwards);
    void FocusNode(const QModelIndex& node);
    QModelIndex NextNode(const QModelIndex& node) const;
    QModelIndex PrevNode(const QModelIndex& node) const;
    QModelIndex LastNode() const;

    QPointer<QTreeView> fParTree;
};
