#pragma once
// What a user reads in a string grid: the texts of the visible columns of a row, and the
// captions of the visible columns (none where the grid's caption strip is hidden).

#include "platform/grid/XSGridPro.h"

#include <QStringList>

namespace grid_test {

inline QStringList VisibleCells(TXSGridPro& g, int row)
{
    QStringList r;
    for (int c = 0; c < g.ColCount(); ++c)
        if (g.ColAttr(c)->Visible())
            r << g.Cells(c, row);
    return r;
}

inline QStringList VisibleCaptions(TXSGridPro& g)
{
    QStringList r;
    if (!g.TopPanel->isVisibleTo(&g))
        return r;
    for (int c = 0; c < g.ColCount(); ++c)
        if (g.ColAttr(c)->Visible())
            r << g.Captions().value(c);
    return r;
}

} // namespace grid_test
