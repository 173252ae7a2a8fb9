#pragma once

// The in-place editor of a cell of the selection window's parameter tree, made anew for each
// edit. By the parameter's type and the column it opens an edit box (ranges, texts), a date
// picker (date ranges) or a lookup list (directory entries), or changes the value at once
// ("Наличие" of a yes/no or list parameter, "Не задано"). Enter ends the edit, Esc cancels it,
// Up and Down end it as Enter does and move to the row above or below (inside an open list or
// calendar they stay with it).

#include "output/SelElements.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

class TVTCustomEditor final : public QObject
{
public:
    // p: the parameter the node stands for; done is called after every end or cancel.
    TVTCustomEditor(aValue& p, std::function<void()> done, QObject* parent = nullptr);
    ~TVTCustomEditor() override;

    // Chooses the control for the column, or changes the value at once; false for a column
    // outside 1 to 5.
    bool PrepareEdit(QTreeWidget* tree, QTreeWidgetItem* node, int column);
    // Shows and focuses the control; false when the cell has none.
    bool BeginEdit();
    bool CancelEdit();
    // Writes the value; false (with the message shown, the value and the control kept) when the
    // text does not convert.
    bool EndEdit();
    QWidget* Control() const { return fEdit; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillLookupList();
    void Close();

    aValue& fP;
    std::function<void()> fDone;
    QPointer<QWidget> fEdit;
    QTreeWidget* fTree = nullptr;
    QTreeWidgetItem* fNode = nullptr;
    int fColumn = -1;
    bool fNumeric = false;
    // The column's width before a date's editor widened it (-1: not widened).
    int fNarrowWidth = -1;
};

// Caption of the "no entry" item of a lookup list and its id.
inline constexpr int kNoEntryId = -1;
