#include "platform/grid/Sort.h"

#include "platform/grid/GridCellsModel.h"
#include "platform/grid/XSGridPro.h"

#include <QLocale>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <memory>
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

// The upper case of a character that maps to one character, in place; false for one whose upper
// case may be more than that. Latin and Cyrillic letters, nearly every text of a grid, are
// mapped here without a table.
inline bool UpperInPlace(char16_t& c)
{
    if (c < 0x80) {
        if (char16_t(c - u'a') < 26)
            c = char16_t(c - 0x20);
        return true;
    }
    if (c >= 0x430 && c < 0x450) {
        c = char16_t(c - 0x20);
        return true;
    }
    if (c >= 0x450 && c < 0x460) {
        c = char16_t(c - 0x50);
        return true;
    }
    if (SpecialCase(c))
        return false;
    const char32_t u = QChar::toUpper(char32_t(c));
    if (u > 0xFFFF)
        return false;
    c = char16_t(u);
    return true;
}

// The upper-cased texts of a column's rows, one after another in one buffer: each text is
// copied from its cell into the buffer, taken at once for them all, and upper-cased there
// character by character; the few whose upper case is not one character for one, and every
// text of a language with case rules of its own, go through the locale.
class TTextKeys
{
public:
    TTextKeys(const TGridCellsModel& cells, int col, int first, int n, const QLocale& locale) : fAt(std::size_t(n) + 1)
    {
        const bool ownRules = OwnCaseRules(locale);
        std::size_t total = 0;
        for (int i = 0; i < n; ++i)
            total += std::size_t(cells.CellLength(col, first + i));
        fChars.reset(new char16_t[std::max<std::size_t>(total, 1)]);
        cells.CopyCells(col, first, n, fChars.get(), fAt.data());
        // Rows whose upper case differs in length from their text, by row.
        std::vector<std::pair<int, QString>> grown;
        for (int i = 0; i < n; ++i) {
            char16_t* t = fChars.get() + fAt[std::size_t(i)];
            const qsizetype length = qsizetype(fAt[std::size_t(i) + 1] - fAt[std::size_t(i)]);
            bool mapped = !ownRules;
            for (qsizetype k = 0; mapped && k < length; ++k)
                mapped = UpperInPlace(t[k]);
            if (!mapped) {
                // From the cell again: the characters before the one that stopped are upper case.
                QString text(length, Qt::Uninitialized);
                cells.CopyCell(col, first + i, reinterpret_cast<char16_t*>(text.data()));
                const QString upper = locale.toUpper(text);
                if (upper.size() == length)
                    std::copy(upper.utf16(), upper.utf16() + length, t);
                else
                    grown.emplace_back(i, upper);
            }
        }
        if (!grown.empty())
            Regrow(grown);
    }

    QStringView operator[](int i) const
    {
        const std::size_t from = fAt[std::size_t(i)];
        return QStringView(fChars.get() + from, qsizetype(fAt[std::size_t(i) + 1] - from));
    }
    int Size() const { return static_cast<int>(fAt.size()) - 1; }

private:
    // The buffer laid out anew with the rows whose upper case grew or shrank.
    void Regrow(const std::vector<std::pair<int, QString>>& grown)
    {
        const std::size_t n = fAt.size() - 1;
        std::size_t total = fAt[n];
        for (const auto& [row, upper] : grown)
            total = total - (fAt[std::size_t(row) + 1] - fAt[std::size_t(row)]) + std::size_t(upper.size());
        std::unique_ptr<char16_t[]> chars(new char16_t[std::max<std::size_t>(total, 1)]);
        std::vector<std::size_t> at(n + 1);
        auto next = grown.begin();
        std::size_t to = 0;
        for (std::size_t i = 0; i < n; ++i) {
            at[i] = to;
            if (next != grown.end() && std::size_t(next->first) == i) {
                std::copy(next->second.utf16(), next->second.utf16() + next->second.size(), chars.get() + to);
                to += std::size_t(next->second.size());
                ++next;
            } else {
                std::copy(fChars.get() + fAt[i], fChars.get() + fAt[i + 1], chars.get() + to);
                to += fAt[i + 1] - fAt[i];
            }
        }
        at[n] = to;
        fChars = std::move(chars);
        fAt = std::move(at);
    }

    std::vector<std::size_t> fAt;
    std::unique_ptr<char16_t[]> fChars;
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
