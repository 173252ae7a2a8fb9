/*
 * Steps from the current row towards the end or the start of the grid, tests one column's text
 * with Matches, and hands the first hit to GoToRow; without a hit the grid stays where it is.
 */
#include "platform/grid/SearchGrid.h"

#include "platform/core/Rounding.h"
#include "platform/grid/XSGridPro.h"

TSearchGridFrame::TSearchGridFrame(QWidget* parent) : TSearchFrame(QStringLiteral("SearchGridPanel"), parent) {}

// Reads ParGrid unchecked, so callers test it for null first.
int TSearchGridFrame::SearchColumn() const
{
    // A grid that selects whole rows is searched by its first column.
    return (ParGrid->GridOptions() & goRowSelect) ? 0 : ParGrid->Col();
}

void TSearchGridFrame::SearchDownBtnClick()
{
    if (!ParGrid)
        return;
    const int col = SearchColumn();
    for (int r = ParGrid->Row() + 1; r < ParGrid->RowCount(); ++r)
        if (Matches(ParGrid->Cells(col, r))) {
            GoToRow(r);
            return;
        }
}

void TSearchGridFrame::SearchUpBtnClick()
{
    if (!ParGrid)
        return;
    const int col = SearchColumn();
    for (int r = ParGrid->Row() - 1; r >= ParGrid->FixedRows(); --r)
        if (Matches(ParGrid->Cells(col, r))) {
            GoToRow(r);
            return;
        }
}

void TSearchGridFrame::HomeBtnClick()
{
    if (!ParGrid)
        return;
    ParGrid->SetTopRow(ParGrid->FixedRows());
    ParGrid->SetRow(ParGrid->FixedRows());
}

void TSearchGridFrame::GoToRow(int r)
{
    if (!ParGrid)
        return;
    const double v = static_cast<double>(ParGrid->height()) / (ParGrid->DefaultRowHeight() + 1);
    const int fixed = ParGrid->FixedRows(), count = ParGrid->RowCount();
    if (count - fixed >= v) {
        // Near the end the last page is shown instead of putting row r on top: with v 10, one
        // fixed row and 101 rows, row 95 gives top row 1 + 101 - 10 = 92.
        if (count - 1 - r < v)
            ParGrid->SetTopRow(RoundHalfEven(fixed + count - v));
        else
            ParGrid->SetTopRow(r);
    } else {
        ParGrid->SetTopRow(fixed);
    }
    ParGrid->SetRow(r);
}
