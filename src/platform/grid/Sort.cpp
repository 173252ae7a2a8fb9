#include "platform/grid/Sort.h"

#include "platform/core/LargeBlocks.h"
#include "platform/grid/GridCellsModel.h"
#include "platform/grid/XSGridPro.h"

#include <QLocale>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <span>
#include <utility>
#include <vector>

namespace {

// A number written plainly, an optional minus, digits and a point with digits after it, as the
// grid writes numbers: read without the locale's parser, to the same double (both round to
// the nearest). False for any other text, which the parser reads.
bool PlainNumber(QStringView t, double& v)
{
    char ascii[40];
    if (t.isEmpty() || t.size() > qsizetype(sizeof ascii))
        return false;
    qsizetype i = t.front() == u'-' ? 1 : 0;
    qsizetype digits = 0, point = -1;
    for (qsizetype k = i; k < t.size(); ++k) {
        const char16_t c = t[k].unicode();
        if (c == u'.' && point < 0 && digits > 0)
            point = k;
        else if (char16_t(c - u'0') < 10)
            ++digits;
        else
            return false;
    }
    if (digits == 0 || point == t.size() - 1)
        return false;
    for (i = 0; i < t.size(); ++i)
        ascii[i] = char(t[i].unicode());
    return std::from_chars(ascii, ascii + t.size(), v).ec == std::errc();
}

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
    const QStringView number(t.data(), t.size());
    double v = 0;
    if (PlainNumber(number, v))
        return v;
    bool ok = false;
    v = QLocale::c().toDouble(number, &ok);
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
    if (c >= 0x400 && c < 0x430)
        return true; // Ѐ..Џ and А..Я, capitals already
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
// text of a language with case rules of its own, go through the locale. The buffers of a
// large grid are whole huge pages: small pages new to the process cost more to touch first
// than all the rest of the sort.
class TTextKeys
{
public:
    TTextKeys(const TGridCellsModel& cells, int col, int first, int n, const QLocale& locale) : fAt(std::size_t(n) + 1)
    {
        const bool ownRules = OwnCaseRules(locale);
        fChars = TLargeArray<char16_t>(cells.CellsLength(col, first, n));
        cells.CopyCells(col, first, n, fChars.data(), fAt.data());
        // Rows whose upper case differs in length from their text, by row.
        std::vector<std::pair<int, QString>> grown;
        for (int i = 0; i < n; ++i) {
            char16_t* t = fChars.data() + fAt[std::size_t(i)];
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
        return QStringView(fChars.data() + from, qsizetype(fAt[std::size_t(i) + 1] - from));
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
        TLargeArray<char16_t> chars(total);
        TLargeArray<std::size_t> at(n + 1);
        auto next = grown.begin();
        std::size_t to = 0;
        for (std::size_t i = 0; i < n; ++i) {
            at[i] = to;
            if (next != grown.end() && std::size_t(next->first) == i) {
                std::copy(next->second.utf16(), next->second.utf16() + next->second.size(), chars.data() + to);
                to += std::size_t(next->second.size());
                ++next;
            } else {
                std::copy(fChars.data() + fAt[i], fChars.data() + fAt[i + 1], chars.data() + to);
                to += fAt[i + 1] - fAt[i];
            }
        }
        at[n] = to;
        fChars = std::move(chars);
        fAt = std::move(at);
    }

    TLargeArray<std::size_t> fAt;
    TLargeArray<char16_t> fChars;
};

// A row in a sort: the leading part of its key as one number that orders as the key does, and
// the row's index in the range sorted.
struct TRanked
{
    quint64 lead;
    quint32 index;
};

// Sorts rows by their leading numbers, rows of equal numbers in the order they came: a radix
// sort of byte-wide digits, from the last, each digit that all the rows share passed over;
// `spare` is room for as many rows.
void SortByLead(TRanked* rows, std::size_t n, TRanked* spare)
{
    std::array<std::array<std::size_t, 256>, 8> counts {};
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t d = 0; d < 8; ++d)
            ++counts[d][(rows[i].lead >> (8 * d)) & 0xFF];
    }
    TRanked* from = rows;
    TRanked* to = spare;
    for (std::size_t d = 0; d < 8; ++d) {
        std::array<std::size_t, 256>& at = counts[d];
        if (n == 0 || at[(from[0].lead >> (8 * d)) & 0xFF] == n)
            continue;
        std::size_t next = 0;
        for (std::size_t& c : at)
            next += std::exchange(c, next);
        for (std::size_t i = 0; i < n; ++i)
            to[at[(from[i].lead >> (8 * d)) & 0xFF]++] = from[i];
        std::swap(from, to);
    }
    if (from != rows)
        std::copy(from, from + n, rows);
}

// How many characters from `from` on all the rows' texts share (each text reaches `from`).
qsizetype SharedFrom(const TTextKeys& keys, const TRanked* rows, std::ptrdiff_t n, qsizetype from)
{
    const QStringView head = keys[int(rows[0].index)].sliced(from);
    qsizetype shared = head.size();
    for (std::ptrdiff_t i = 1; i < n && shared > 0; ++i) {
        const QStringView text = keys[int(rows[i].index)].sliced(from);
        const QStringView k = text.first(std::min(shared, text.size()));
        shared = std::mismatch(k.begin(), k.end(), head.begin()).first - k.begin();
    }
    return shared;
}

// The rows of texts in the order of their character codes. Past the beginning that all the
// texts share, a row's next characters are packed into its leading number, each by its rank
// among the characters found there (0 where the text has ended), in as few bits as the ranks
// need: a column of digits packs sixteen characters, one of Russian words some ten. Most rows
// differ in those, and are compared as numbers without their texts being read; rows alike in
// them are sorted the same way by the characters that follow what they all share, and only a
// few such rows are compared as texts.
TLargeArray<TRanked> TextOrder(const TTextKeys& keys)
{
    const int n = keys.Size();
    TLargeArray<TRanked> ranked {std::size_t(n)};
    for (int i = 0; i < n; ++i)
        ranked[std::size_t(i)].index = quint32(i);
    const qsizetype shared = SharedFrom(keys, ranked.data(), n, 0);
    std::vector<quint32> rank(0x10000, 0);
    for (int i = 0; i < n; ++i) {
        for (const QChar c : keys[i].sliced(shared))
            rank[c.unicode()] = 1;
    }
    quint32 used = 0;
    for (quint32& r : rank) {
        if (r != 0)
            r = ++used;
    }
    const int bits = std::max(1, int(std::bit_width(used)));
    const qsizetype packed = 64 / bits;
    // Fewer rows alike than this are compared as texts.
    constexpr std::ptrdiff_t kFewRows = 256;

    TLargeArray<TRanked> spare {std::size_t(n)};
    // Runs of rows alike before a position, in the order of their rows, still to sort from it on.
    struct TRun
    {
        TRanked* rows;
        std::ptrdiff_t n;
        qsizetype from;
    };
    std::vector<TRun> runs {{ranked.data(), n, shared}};
    while (!runs.empty()) {
        TRun run = runs.back();
        runs.pop_back();
        run.from += SharedFrom(keys, run.rows, run.n, run.from);
        for (TRanked* r = run.rows; r != run.rows + run.n; ++r) {
            const QStringView text = keys[int(r->index)];
            quint64 lead = 0;
            for (qsizetype k = run.from; k < run.from + packed; ++k)
                lead = lead << bits | (k < text.size() ? rank[text[k].unicode()] : 0);
            r->lead = lead;
        }
        SortByLead(run.rows, std::size_t(run.n), spare.data());
        // Rows of equal leading numbers hold the same packed characters: their texts either all
        // end among them, and are equal, or all go on to `from` at least.
        const qsizetype from = run.from + packed;
        const auto longer = [&](const TRanked& r) { return keys[int(r.index)].size() > from; };
        const auto before = [&](const TRanked& a, const TRanked& b) {
            const int c = keys[int(a.index)].sliced(from).compare(keys[int(b.index)].sliced(from));
            return c != 0 ? c < 0 : a.index < b.index;
        };
        for (TRanked* alike = run.rows; alike != run.rows + run.n;) {
            TRanked* const end = std::find_if(
                alike + 1, run.rows + run.n, [lead = alike->lead](const TRanked& r) { return r.lead != lead; });
            if (end - alike > 1 && std::any_of(alike, end, longer)) {
                if (end - alike < kFewRows)
                    std::sort(alike, end, before);
                else
                    runs.push_back({alike, end - alike, from});
            }
            alike = end;
        }
    }
    return ranked;
}

// The number as a leading part that orders as numbers do: a zero of either sign is one key.
quint64 NumberLead(double v)
{
    const quint64 bits = std::bit_cast<quint64>(v == 0 ? 0.0 : v);
    return bits >> 63 ? ~bits : bits | (quint64(1) << 63);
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
    TLargeArray<TRanked> ranked;
    if (Kind == QLatin1String("s")) {
        ranked = TextOrder(TTextKeys(*cells, Column, FromRow, n, locale));
    } else {
        const QChar point = locale.decimalPoint().isEmpty() ? QChar(u'.') : locale.decimalPoint().front();
        ranked = TLargeArray<TRanked>(std::size_t(n));
        for (int i = 0; i < n; ++i)
            ranked[std::size_t(i)] = {NumberLead(NumberKey(cells->CellView(Column, FromRow + i), point)), quint32(i)};
        TLargeArray<TRanked> spare {std::size_t(n)};
        SortByLead(ranked.data(), ranked.size(), spare.data());
    }
    TLargeArray<int> order {std::size_t(n)};
    for (int i = 0; i < n; ++i)
        order[std::size_t(i)] = FromRow + int(ranked[std::size_t(i)].index);
    cells->ReorderRows(FromRow, std::span<const int>(order.data(), order.size()));
}
