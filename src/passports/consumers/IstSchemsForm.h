#pragma once

// The list of the source schemes the server knows ("Схемы источников теплоснабжения"): one
// row per scheme, every second row shaded, sorted by a click on a column caption, searched
// with Ctrl+H. It changes nothing on the server: the list is read-only here, and its three
// buttons are there but do nothing, so they are shown disabled.

#include <QDialog>

class TSearchGridFrame;
class TXSGridPro;
class QPushButton;

class TIstSchemsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TIstSchemsForm(QWidget* parent = nullptr);

    // The grid filled again from the server, keeping the current and top rows where they fit.
    void FillGrid();
    // The grid sorted by the column whose caption was clicked; that caption turns blue.
    void SGrid1CaptionClick(int col);

    TXSGridPro* SGrid1 = nullptr;
    TSearchGridFrame* SearchGridFrame = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool fShown = false;
};
