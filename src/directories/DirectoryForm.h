#pragma once

// The window of one directory (TPrinForm, TNaznForm, ...), built from its declaration: a grid
// with one row per record of the server's list, read again every time the window is shown and
// on each refresh; add, edit and delete buttons that the access rule enables and that change
// nothing; where declared, sorting by a caption click, the search panel under Ctrl+H and a
// refresh button. Nothing is kept between fills: the rows live only in the grid.

#include "directories/DirectoryDecl.h"

#include <QDialog>

class QAbstractButton;
class TSearchGridFrame;
class TXSGridPro;

class TDirectoryForm : public QDialog
{
    Q_OBJECT
public:
    TDirectoryForm(const TDirectoryDecl& decl, QWidget* owner = nullptr);

    const TDirectoryDecl& Decl() const { return fDecl; }
    TXSGridPro* Grid() const { return fGrid; }
    TSearchGridFrame* SearchPanel() const { return fSearch; }
    QAbstractButton* RefreshButton() const { return fRefresh; }

    // Asks the server for the list again and fills the grid; a refresh keeps the current row
    // (the last one when the list got shorter).
    void FillGrid();
    // A click on a column caption: the caption turns blue and the rows sort by that column.
    void CaptionClick(int col);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void BuildHeader(class QVBoxLayout* root);

    const TDirectoryDecl& fDecl;
    TXSGridPro* fGrid = nullptr;
    TSearchGridFrame* fSearch = nullptr;
    QAbstractButton* fRefresh = nullptr;
};
