#include "platform/grid/Sort.h"

#include "platform/grid/GridCellsModel.h"
#include "platform/grid/XSGridPro.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

double SortNumberKey(const QString& text, QChar decimalPoint)
{
    QString t = text.trimmed();
    // The other separator, once, becomes the locale's, so "1,5" and "1.5" read alike.
    const QChar other = decimalPoint == u'.' ? QChar(u',') : QChar(u'.');
    const qsizetype at = t.indexOf(other);
    if (at >= 0)
        t[at] = decimalPoint;
    if (decimalPoint != u'.')
        t.replace(decimalPoint, u'.');
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

void SortGrid(TXSGridPro* Grid, int Column, int FromRow, int ToRow, const QString& Kind)
{
    if (!Grid || (Kind != QLatin1String("s") && Kind != QLatin1String("n")))
        return;
    if (Column < 0 || Column >= Grid->ColCount())
        return;
    FromRow = std::max(0, FromRow);
    ToRow = std::min(ToRow, Grid->RowCount() - 1);
    if (FromRow >= ToRow)
        return;
    TGridCellsModel* cells = Grid->CellsModel();
    const QLocale locale; // the user's, fetched anew at every call
    const int n = ToRow - FromRow + 1;
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), FromRow);
    // Keys are computed once per row; the comparison of keys is a strict order, and the stable
    // sort keeps rows of equal keys as they stood.
    if (Kind == QLatin1String("s")) {
        std::vector<QString> keys(n);
        for (int i = 0; i < n; ++i)
            keys[i] = locale.toUpper(cells->Cell(Column, FromRow + i));
        std::stable_sort(
            order.begin(), order.end(), [&](int a, int b) { return keys[a - FromRow] < keys[b - FromRow]; });
    } else {
        const QChar point = locale.decimalPoint().isEmpty() ? QChar(u'.') : locale.decimalPoint().front();
        std::vector<double> keys(n);
        for (int i = 0; i < n; ++i)
            keys[i] = SortNumberKey(cells->Cell(Column, FromRow + i), point);
        std::stable_sort(
            order.begin(), order.end(), [&](int a, int b) { return keys[a - FromRow] < keys[b - FromRow]; });
    }
    cells->ReorderRows(FromRow, order);
}
