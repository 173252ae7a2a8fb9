#include "platform/grid/Sort.h"

#include "platform/grid/GridCellsModel.h"
#include "platform/grid/XSGridPro.h"

#include <QLocale>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace {

// The number a text sorts by: the other separator, once, becomes the given one, so "1,5" and
// "1.5" read alike; a text that is no finite number is 0. Short texts are read from the stack.
double NumberKey(QStringView text, QChar decimalPoint)
{
    text = text.trimmed();
    QVarLengthArray<QChar, 48> t(text.begin(), text.end());
    const QChar other = decimalPoint == u'.' ? QChar(u',') : QChar(u'.');
    const auto at = std::find(t.begin(), t.end(), other);
    if (at != t.end())
        *at = decimalPoint;
    if (decimalPoint != u'.')
        std::replace(t.begin(), t.end(), decimalPoint, QChar(u'.'));
    bool ok = false;
    const double v = QLocale::c().toDouble(QStringView(t.data(), t.size()), &ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

// Whether a character's upper case may differ from its one-to-one mapping: those that grow
// into several characters (ß, ligatures, some Greek and Armenian), and surrogates.
bool SpecialCase(char16_t c)
{
    return c == 0x00DF || c == 0x0149 || c == 0x01F0 || c == 0x0390 || c == 0x03B0 || c == 0x0587 ||
        (c >= 0x1E96 && c <= 0x1E9A) || (c >= 0x1F50 && c <= 0x1FFF) || (c >= 0xD800 && c <= 0xDFFF) ||
        (c >= 0xFB00 && c <= 0xFB17);
}

// Languages whose upper case has rules of their own (the dotted i, accents dropped).
bool OwnCaseRules(const QLocale& l)
{
    const QLocale::Language lang = l.language();
    return lang == QLocale::Turkish || lang == QLocale::Azerbaijani || lang == QLocale::Lithuanian ||
        lang == QLocale::Greek;
}

// The upper-cased texts of a column's rows, one after another in one buffer: most texts map
// character by character, which needs no string of their own; the others go through the locale.
class TTextKeys
{
public:
    TTextKeys(const TGridCellsModel& cells, int col, int first, int n, const QLocale& locale) : fAt(std::size_t(n) + 1)
    {
        const bool ownRules = OwnCaseRules(locale);
        // Upper case keeps the length of nearly every text: the buffer is taken at once.
        std::size_t total = 0;
        for (int i = 0; i < n; ++i)
            total += std::size_t(cells.CellLength(col, first + i));
        fChars.reserve(total);
        for (int i = 0; i < n; ++i) {
            const QStringView t = cells.CellView(col, first + i);
            const std::size_t start = fChars.size();
            fAt[std::size_t(i)] = start;
            bool mapped = !ownRules;
            for (auto c = t.begin(); mapped && c != t.end(); ++c) {
                const char32_t u = QChar::toUpper(char32_t(c->unicode()));
                mapped = !SpecialCase(c->unicode()) && u <= 0xFFFF;
                fChars.push_back(char16_t(u));
            }
            if (!mapped) {
                fChars.resize(start);
                const QString upper = locale.toUpper(t.toString());
                fChars.insert(fChars.end(), upper.utf16(), upper.utf16() + upper.size());
            }
        }
        fAt[std::size_t(n)] = fChars.size();
    }

    QStringView operator[](int i) const
    {
        const std::size_t from = fAt[std::size_t(i)];
        return QStringView(fChars.data() + from, qsizetype(fAt[std::size_t(i) + 1] - from));
    }
    int Size() const { return static_cast<int>(fAt.size()) - 1; }

private:
    std::vector<std::size_t> fAt;
    std::vector<char16_t> fChars;
};

// Rows first..first+n-1 in the order their keys give; rows of equal keys keep their order.
template <typename TKeys> std::vector<int> SortedRows(int first, int n, const TKeys& keys)
{
    std::vector<int> order(std::size_t(n), 0);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[a] < keys[b]; });
    for (int& r : order)
        r += first;
    return order;
}

} // namespace

double SortNumberKey(const QString& text, QChar decimalPoint)
{
    return NumberKey(text, decimalPoint);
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
    // Keys are computed once per row and the rows' order is sorted by them; only then do the
    // rows move, each column's references to its texts put in the new order at once.
    std::vector<int> order;
    if (Kind == QLatin1String("s")) {
        order = SortedRows(FromRow, n, TTextKeys(*cells, Column, FromRow, n, locale));
    } else {
        const QChar point = locale.decimalPoint().isEmpty() ? QChar(u'.') : locale.decimalPoint().front();
        std::vector<double> keys(n);
        for (int i = 0; i < n; ++i)
            keys[i] = NumberKey(cells->CellView(Column, FromRow + i), point);
        order = SortedRows(FromRow, n, keys);
    }
    cells->ReorderRows(FromRow, order);
}
