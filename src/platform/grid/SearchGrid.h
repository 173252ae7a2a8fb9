#pragma once
// The search panel of a grid: finds the next row, down or up from the current one, whose
// text matches, and moves the grid there.

#include "platform/grid/SearchFrame.h"

class TXSGridPro;

class TSearchGridFrame : public TSearchFrame
{
    Q_OBJECT
public:
    explicit TSearchGridFrame(QWidget* parent = nullptr);

    // The grid searched; the owner assigns it.
    TXSGridPro* ParGrid = nullptr;

    void SearchDownBtnClick() override;
    void SearchUpBtnClick() override;
    void HomeBtnClick() override;
    // Scrolls so that row r is in sight and makes it the current row.
    void GoToRow(int r);

private:
    int SearchColumn() const;
};
