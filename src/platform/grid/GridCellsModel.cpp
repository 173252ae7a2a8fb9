#include "platform/grid/GridCellsModel.h"

#include "platform/core/LargeBlocks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

// One column's texts. Each row holds a reference: 0 for an empty cell, a long text's slot with
// the top bit set, or else one past where the cell's text starts in the blocks. Most texts of a
// table are digits and Russian words, so a text is kept in one byte a character where it can:
// a head byte holds its kind and length (a length from 63 on in the two bytes after it), then
// come its characters: bytes of Latin-1, bytes of the Cyrillic page (from 0x80 on, U+0400 +
// the byte less 0x80), or else UTF-16 units. Blocks are never reallocated once full, and a text
// never spans two of them. A text rewritten no longer than it was stays where it was; a longer
// one is written anew at the end, and when more than half of what the blocks hold is left over
// from such rewrites, the live texts are packed again.
class TGridCellsModel::TTextColumn
{
public:
    enum TKind : quint8 { kLatin1, kCyrillic, kUtf16 };

    // How a text is best kept.
    static TKind KindOf(QStringView text)
    {
        bool latin1 = false, cyrillic = false;
        for (const QChar ch : text) {
            const char16_t c = ch.unicode();
            if (c < 0x80)
                continue;
            if (c < 0x100)
                latin1 = true;
            else if (char16_t(c - 0x400) < 0x80)
                cyrillic = true;
            else
                return kUtf16;
        }
        return latin1 && cyrillic ? kUtf16 : cyrillic ? kCyrillic : kLatin1;
    }

    qsizetype Length(int row) const
    {
        const quint32 at = Ref(row);
        if (at == 0)
            return 0;
        if (at & kLong)
            return fLong[at & ~kLong].size();
        return Head(at).length;
    }

    // The text of a row, appended to `out`.
    void Append(int row, QString& out) const { AppendAt(Ref(row), out); }

    // Asks the processor for the characters of a row ahead of reading them: rows read in an
    // order other than the one their texts were written in lie anywhere in the blocks.
    void Prefetch(int row) const
    {
        const quint32 at = Ref(row);
        if (at != 0 && !(at & kLong))
            __builtin_prefetch(Bytes(at));
    }

    // The characters of a row written at out (room for Length(row) of them); their count.
    qsizetype CopyTo(int row, char16_t* out) const
    {
        const quint32 at = Ref(row);
        if (at == 0)
            return 0;
        if (at & kLong) {
            const QString& t = fLong[at & ~kLong];
            std::memcpy(out, t.utf16(), std::size_t(t.size()) * sizeof(char16_t));
            return t.size();
        }
        const THead h = Head(at);
        switch (h.kind) {
        case kLatin1:
            for (qsizetype i = 0; i < h.length; ++i)
                out[i] = char16_t(h.payload[i]);
            break;
        case kCyrillic:
            for (qsizetype i = 0; i < h.length; ++i)
                out[i] = FromCyrillic(h.payload[i]);
            break;
        default:
            std::memcpy(out, h.payload, std::size_t(h.length) * sizeof(char16_t));
            break;
        }
        return h.length;
    }

    QString Text(int row) const
    {
        QString s;
        Append(row, s);
        return s;
    }

    bool Holds(int row, QStringView text) const
    {
        const quint32 at = Ref(row);
        if (at == 0)
            return text.isEmpty();
        if (at & kLong)
            return fLong[at & ~kLong] == text;
        const THead h = Head(at);
        if (h.length != text.size())
            return false;
        const char16_t* t = text.utf16();
        switch (h.kind) {
        case kLatin1:
            for (qsizetype i = 0; i < h.length; ++i)
                if (t[i] != h.payload[i])
                    return false;
            return true;
        case kCyrillic:
            for (qsizetype i = 0; i < h.length; ++i) {
                if (t[i] != FromCyrillic(h.payload[i]))
                    return false;
            }
            return true;
        default:
            return std::memcmp(t, h.payload, std::size_t(h.length) * sizeof(char16_t)) == 0;
        }
    }

    // False when the cell already held the text.
    bool Set(int row, QStringView text, int rowCount)
    {
        if (row >= static_cast<int>(fAt.size())) {
            if (text.isEmpty())
                return false;
            fAt.resize(std::size_t(rowCount), 0);
        }
        quint32& at = fAt[std::size_t(row)];
        if (at == 0) {
            // The common case of a grid being filled: nothing to compare or release.
            if (text.isEmpty())
                return false;
            at = Store(text, rowCount);
            return true;
        }
        if (Holds(row, text))
            return false;
        if (!(at & kLong) && !text.isEmpty() && text.size() <= kMaxPacked) {
            const THead old = Head(at);
            const TKind kind = KindOf(text);
            if (HeadBytes(text.size()) == old.headBytes && PayloadBytes(kind, text.size()) <= old.payloadBytes()) {
                // Rewritten in place; what the text no longer uses is left over.
                fDead += old.payloadBytes() - PayloadBytes(kind, text.size());
                Write(Bytes(at), kind, text);
                return true;
            }
        }
        Release(at);
        at = text.isEmpty() ? 0 : Store(text, rowCount);
        if (fDead > kCompactFloor && fDead * 2 > fUsed)
            Compact();
        return true;
    }

    // An empty cell takes a text of Latin-1 characters; false when the cell is not empty.
    bool SetLatin1(int row, const char* chars, qsizetype n, int rowCount)
    {
        if (row >= static_cast<int>(fAt.size()))
            fAt.resize(std::size_t(rowCount), 0);
        quint32& at = fAt[std::size_t(row)];
        if (at != 0 || n == 0 || n > kMaxPacked)
            return false;
        if (!MakeRoom(quint32(HeadBytes(n) + n), rowCount))
            return false;
        TBlock& b = fBlocks.back();
        quint8* p = b.bytes.data() + b.used;
        const qsizetype head = WriteHead(p, kLatin1, n);
        std::memcpy(p + head, chars, std::size_t(n));
        at = Commit(quint32(head + n));
        return true;
    }

    // Rows from n on are forgotten.
    void Truncate(int n)
    {
        if (n <= 0) {
            *this = TTextColumn();
            return;
        }
        if (n >= static_cast<int>(fAt.size()))
            return;
        for (std::size_t r = std::size_t(n); r < fAt.size(); ++r)
            Release(fAt[r]);
        fAt.resize(std::size_t(n));
        fAt.shrink_to_fit();
        if (fDead > kCompactFloor && fDead * 2 > fUsed)
            Compact();
    }

    void Swap(int a, int b)
    {
        const int n = static_cast<int>(fAt.size());
        if (a >= n && b >= n)
            return;
        if (std::max(a, b) >= n)
            fAt.resize(std::size_t(std::max(a, b) + 1), 0);
        std::swap(fAt[std::size_t(a)], fAt[std::size_t(b)]);
    }

    // The row at first + i takes the reference that row order[i] held.
    void Reorder(int first, std::span<const int> order, std::vector<quint32, TLargeAllocator<quint32>>& scratch)
    {
        const std::size_t n = order.size();
        if (fAt.size() <= std::size_t(first))
            return;
        if (fAt.size() < first + n)
            fAt.resize(first + n, 0);
        scratch.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            scratch[i] = fAt[std::size_t(order[i])];
        std::copy(scratch.begin(), scratch.end(), fAt.begin() + first);
    }

private:
    // Blocks of 2 MB, one huge page each. The first block of a column grows with it, so that a
    // small grid stays small; the others, and the first of a grid of many rows, take their whole
    // size at once.
    static constexpr int kBlockBits = 21;
    static constexpr quint32 kBlockBytes = 1u << kBlockBits;
    static constexpr quint32 kBlockMask = kBlockBytes - 1;
    static constexpr int kManyRows = 1 << 18;
    static constexpr quint32 kLong = 0x80000000u;
    // Texts longer than this are kept whole, each in a string of its own.
    static constexpr qsizetype kMaxPacked = 1024;
    // The blocks address at most this many bytes.
    static constexpr qsizetype kMaxBytes = qsizetype(kLong) - 1;
    static constexpr qsizetype kCompactFloor = 1 << 21;
    // A head byte's length that says the length follows in two bytes.
    static constexpr quint8 kLongerLength = 63;

    struct TBlock
    {
        TLargeArray<quint8> bytes;
        quint32 used = 0;
        quint32 capacity = 0;
    };
    struct THead
    {
        TKind kind;
        qsizetype length;
        qsizetype headBytes;
        const quint8* payload;
        qsizetype payloadBytes() const { return PayloadBytes(kind, length); }
    };

    static char16_t FromCyrillic(quint8 b) { return b < 0x80 ? char16_t(b) : char16_t(0x380 + b); }
    static qsizetype HeadBytes(qsizetype length) { return length < kLongerLength ? 1 : 3; }
    static qsizetype PayloadBytes(TKind kind, qsizetype length) { return kind == kUtf16 ? 2 * length : length; }

    void AppendAt(quint32 at, QString& out) const
    {
        if (at == 0)
            return;
        if (at & kLong) {
            out += fLong[at & ~kLong];
            return;
        }
        const THead h = Head(at);
        const qsizetype from = out.size();
        switch (h.kind) {
        case kLatin1:
            out += QLatin1String(reinterpret_cast<const char*>(h.payload), h.length);
            return;
        case kCyrillic: {
            out.resize(from + h.length);
            char16_t* d = reinterpret_cast<char16_t*>(out.data()) + from;
            for (qsizetype i = 0; i < h.length; ++i)
                d[i] = FromCyrillic(h.payload[i]);
            return;
        }
        default:
            out.resize(from + h.length);
            std::memcpy(out.data() + from, h.payload, std::size_t(h.length) * sizeof(char16_t));
            return;
        }
    }

    quint32 Ref(int row) const { return row < static_cast<int>(fAt.size()) ? fAt[std::size_t(row)] : 0; }

    quint8* Bytes(quint32 at) const
    {
        const quint32 off = at - 1;
        return fBlocks[off >> kBlockBits].bytes.data() + (off & kBlockMask);
    }

    THead Head(quint32 at) const
    {
        const quint8* p = Bytes(at);
        const TKind kind = TKind(p[0] >> 6);
        const qsizetype shortLength = p[0] & 0x3F;
        if (shortLength < kLongerLength)
            return {kind, shortLength, 1, p + 1};
        return {kind, qsizetype(p[1]) | qsizetype(p[2]) << 8, 3, p + 3};
    }

    static qsizetype WriteHead(quint8* p, TKind kind, qsizetype length)
    {
        if (length < kLongerLength) {
            p[0] = quint8(kind << 6 | length);
            return 1;
        }
        p[0] = quint8(kind << 6 | kLongerLength);
        p[1] = quint8(length);
        p[2] = quint8(length >> 8);
        return 3;
    }

    // Writes the head and the characters of a text of the given kind at p.
    static void Write(quint8* p, TKind kind, QStringView text)
    {
        p += WriteHead(p, kind, text.size());
        const char16_t* t = text.utf16();
        switch (kind) {
        case kLatin1:
            for (qsizetype i = 0; i < text.size(); ++i)
                p[i] = quint8(t[i]);
            return;
        case kCyrillic:
            for (qsizetype i = 0; i < text.size(); ++i)
                p[i] = t[i] < 0x80 ? quint8(t[i]) : quint8(t[i] - 0x380);
            return;
        default:
            std::memcpy(p, t, std::size_t(text.size()) * sizeof(char16_t));
            return;
        }
    }

    void Release(quint32 at)
    {
        if (at == 0)
            return;
        if (at & kLong) {
            fLong[at & ~kLong] = QString();
            fFreeLong.push_back(at & ~kLong);
            return;
        }
        const THead h = Head(at);
        fDead += h.headBytes + h.payloadBytes();
    }

    // Room for `bytes` more in the last block, or false when the blocks can address no more.
    bool MakeRoom(quint32 bytes, int rowCount)
    {
        if (!fBlocks.empty()) {
            TBlock& b = fBlocks.back();
            if (b.used + bytes <= b.capacity)
                return true;
            if (b.used + bytes <= kBlockBytes && fBlocks.size() == 1) {
                const quint32 capacity = std::min(kBlockBytes, std::max(b.used + bytes, b.capacity * 2));
                TLargeArray<quint8> grown(capacity);
                std::memcpy(grown.data(), b.bytes.data(), b.used);
                b.bytes = std::move(grown);
                b.capacity = capacity;
                return true;
            }
        }
        if (qsizetype(fBlocks.size() + 1) << kBlockBits > kMaxBytes)
            return false;
        const quint32 capacity = fBlocks.empty() && rowCount < kManyRows ? std::max(bytes, 512u) : kBlockBytes;
        fBlocks.push_back(TBlock {TLargeArray<quint8>(capacity), 0, capacity});
        return true;
    }

    // The reference to what was just written at the end of the last block.
    quint32 Commit(quint32 bytes)
    {
        TBlock& b = fBlocks.back();
        const quint32 off = quint32((fBlocks.size() - 1) << kBlockBits) + b.used;
        b.used += bytes;
        fUsed += bytes;
        return off + 1;
    }

    quint32 Store(QStringView text, int rowCount)
    {
        if (text.size() > kMaxPacked)
            return StoreLong(text);
        const TKind kind = KindOf(text);
        const quint32 bytes = quint32(HeadBytes(text.size()) + PayloadBytes(kind, text.size()));
        if (!MakeRoom(bytes, rowCount))
            return StoreLong(text);
        Write(fBlocks.back().bytes.data() + fBlocks.back().used, kind, text);
        return Commit(bytes);
    }

    quint32 StoreLong(QStringView text)
    {
        quint32 slot;
        if (!fFreeLong.empty()) {
            slot = fFreeLong.back();
            fFreeLong.pop_back();
            fLong[slot] = text.toString();
        } else {
            slot = quint32(fLong.size());
            fLong.push_back(text.toString());
        }
        return slot | kLong;
    }

    void Compact()
    {
        TTextColumn packed;
        packed.fLong = std::move(fLong);
        packed.fFreeLong = std::move(fFreeLong);
        packed.fAt = std::move(fAt);
        const int rows = static_cast<int>(packed.fAt.size());
        for (quint32& at : packed.fAt) {
            if (at == 0 || (at & kLong))
                continue;
            const THead h = Head(at);
            const quint32 bytes = quint32(h.headBytes + h.payloadBytes());
            if (packed.MakeRoom(bytes, rows)) {
                std::memcpy(packed.fBlocks.back().bytes.data() + packed.fBlocks.back().used, Bytes(at), bytes);
                at = packed.Commit(bytes);
            } else {
                QString text;
                AppendAt(at, text);
                at = packed.StoreLong(text);
            }
        }
        *this = std::move(packed);
    }

    std::vector<quint32, TLargeAllocator<quint32>> fAt;
    std::vector<TBlock> fBlocks;
    std::vector<QString> fLong;
    std::vector<quint32> fFreeLong;
    qsizetype fUsed = 0; // bytes taken in the blocks, live or not
    qsizetype fDead = 0; // of them, bytes no row refers to
};

namespace {
const QList<int> kTextRoles {Qt::DisplayRole, Qt::EditRole};

// Writes value with `decimals` digits after `point` into out (room for 64 characters) as QLocale
// writes it: rounded to nearest with halves away from zero, and a zero never signed. Returns
// the length, or 0 for a value it leaves to the locale (not finite, too large, too many digits).
int FixedDigits(double value, int decimals, char point, char* out)
{
    static constexpr double kPow10[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    if (!std::isfinite(value) || decimals < 0 || decimals >= int(std::size(kPow10)))
        return 0;
    if (value == 0)
        value = 0.0;
    // The value in halves of the last digit, exactly where it is below 2^52: an odd whole
    // number of halves is a tie, which the next double away from zero rounds the locale's way.
    const double scale = 2 * kPow10[decimals];
    const double halves = value * scale;
    if (std::fabs(halves) >= 4503599627370496.0)
        return 0;
    if (std::fma(value, scale, -halves) == 0 && std::fmod(std::fabs(halves), 2.0) == 1.0)
        value = std::nextafter(value, value < 0 ? -HUGE_VAL : HUGE_VAL);
    const auto r = std::to_chars(out, out + 64, value, std::chars_format::fixed, decimals);
    if (r.ec != std::errc())
        return 0;
    if (decimals > 0)
        *(r.ptr - decimals - 1) = point;
    return int(r.ptr - out);
}
} // namespace

TGridCellsModel::TGridCellsModel(QObject* parent) : QAbstractTableModel(parent)
{
    TakeLocale();
}

TGridCellsModel::~TGridCellsModel() = default;

std::size_t TGridCellsModel::MappedBytes()
{
    return LargeBytesMapped();
}

int TGridCellsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : fRowCount;
}

int TGridCellsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(fCols.size());
}

QVariant TGridCellsModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    if (!index.isValid())
        return {};
    return Cell(index.column(), index.row());
}

bool TGridCellsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole && role != Qt::DisplayRole)
        return false;
    if (!index.isValid() || index.column() >= columnCount() || index.row() >= rowCount())
        return false;
    SetCell(index.column(), index.row(), value.toString());
    return true;
}

Qt::ItemFlags TGridCellsModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

void TGridCellsModel::SetRowCount(int n)
{
    TakeLocale();
    n = std::max(0, n);
    const int old = fRowCount;
    if (n == old)
        return;
    if (n > old) {
        beginInsertRows(QModelIndex(), old, n - 1);
        fRowCount = n;
        endInsertRows();
    } else {
        beginRemoveRows(QModelIndex(), n, old - 1);
        fRowCount = n;
        for (auto& c : fCols)
            c->Truncate(n);
        endRemoveRows();
    }
}

void TGridCellsModel::SetColCount(int n)
{
    n = std::max(0, n);
    const int old = columnCount();
    if (n == old)
        return;
    if (n > old) {
        beginInsertColumns(QModelIndex(), old, n - 1);
        while (static_cast<int>(fCols.size()) < n)
            fCols.push_back(std::make_unique<TTextColumn>());
        endInsertColumns();
    } else {
        // Texts of dropped columns go, so that growing again shows empty cells.
        beginRemoveColumns(QModelIndex(), n, old - 1);
        fCols.resize(std::size_t(n));
        endRemoveColumns();
    }
}

const TGridCellsModel::TTextColumn* TGridCellsModel::ColumnAt(int col) const
{
    return col >= 0 && col < static_cast<int>(fCols.size()) ? fCols[std::size_t(col)].get() : nullptr;
}

QStringView TGridCellsModel::CellView(int col, int row) const
{
    fScratch.resize(0);
    if (const TTextColumn* c = ColumnAt(col); c && row >= 0 && row < fRowCount)
        c->Append(row, fScratch);
    return fScratch;
}

qsizetype TGridCellsModel::CellLength(int col, int row) const
{
    const TTextColumn* c = ColumnAt(col);
    return c && row >= 0 && row < fRowCount ? c->Length(row) : 0;
}

qsizetype TGridCellsModel::CopyCell(int col, int row, char16_t* out) const
{
    const TTextColumn* c = ColumnAt(col);
    return c && row >= 0 && row < fRowCount ? c->CopyTo(row, out) : 0;
}

// Calls read(column, row) for the rows of first..first+n-1 that the grid has, in order, asking for the
// texts some rows ahead: rows read in an order other than the one their texts were written in
// lie anywhere in the blocks.
template <typename TRead> void TGridCellsModel::ReadRows(int col, int first, int n, const TRead& read) const
{
    const TTextColumn* c = ColumnAt(col);
    if (!c)
        return;
    constexpr int kAhead = 16;
    const int end = std::min(first + n, fRowCount);
    for (int row = std::max(first, 0); row < end; ++row) {
        if (row + kAhead < end)
            c->Prefetch(row + kAhead);
        read(*c, row);
    }
}

std::size_t TGridCellsModel::CellsLength(int col, int first, int n) const
{
    std::size_t total = 0;
    ReadRows(col, first, n, [&](const TTextColumn& c, int row) { total += std::size_t(c.Length(row)); });
    return total;
}

void TGridCellsModel::CopyCells(int col, int first, int n, char16_t* out, std::size_t* at) const
{
    std::size_t to = 0;
    int next = 0; // the first of at not yet written
    ReadRows(col, first, n, [&](const TTextColumn& c, int row) {
        for (; next <= row - first; ++next)
            at[next] = to;
        to += std::size_t(c.CopyTo(row, out + to));
    });
    for (; next <= n; ++next)
        at[next] = to;
}

QString TGridCellsModel::Cell(int col, int row) const
{
    const TTextColumn* c = ColumnAt(col);
    return c && row >= 0 && row < fRowCount ? c->Text(row) : QString();
}

void TGridCellsModel::SetCell(int col, int row, const QString& text)
{
    if (!WriteCell(col, row, text))
        return;
    const QModelIndex i = index(row, col);
    emit dataChanged(i, i, kTextRoles);
}

bool TGridCellsModel::WriteCell(int col, int row, QStringView text)
{
    if (row < 0 || row >= fRowCount || !ColumnAt(col))
        return false;
    return fCols[std::size_t(col)]->Set(row, text, fRowCount);
}

bool TGridCellsModel::WriteCell(int col, int row, QLatin1String text)
{
    if (row < 0 || row >= fRowCount || !ColumnAt(col))
        return false;
    TTextColumn& c = *fCols[std::size_t(col)];
    // A cell being filled takes the characters as they are, without a string made for them.
    if (c.SetLatin1(row, text.data(), text.size(), fRowCount))
        return true;
    return c.Set(row, QString(text), fRowCount);
}

void TGridCellsModel::TakeLocale()
{
    fLocale = QLocale();
    fLocale.setNumberOptions(fLocale.numberOptions() | QLocale::OmitGroupSeparator);
    const QString point = fLocale.decimalPoint();
    const bool plain = fLocale.zeroDigit() == QLatin1String("0") && fLocale.negativeSign() == QLatin1String("-") &&
        point.size() == 1 && point[0].unicode() < 0x100;
    fPoint = plain ? char(point[0].unicode()) : 0;
}

bool TGridCellsModel::WriteNumber(int col, int row, double value, int decimals)
{
    char digits[64];
    const int n = fPoint ? FixedDigits(value, decimals, fPoint, digits) : 0;
    if (n == 0)
        return WriteCell(col, row, fLocale.toString(value, 'f', decimals));
    return WriteCell(col, row, QLatin1String(digits, n));
}

bool TGridCellsModel::WriteNumber(int col, int row, qint64 value)
{
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, value);
    return WriteCell(col, row, QLatin1String(digits, r.ptr - digits));
}

QStringList TGridCellsModel::Row(int row) const
{
    if (row < 0 || row >= fRowCount)
        return {};
    QStringList r;
    r.reserve(columnCount());
    for (const auto& c : fCols)
        r << c->Text(row);
    return r;
}

void TGridCellsModel::SetRow(int row, const QStringList& texts)
{
    if (row < 0 || row >= fRowCount)
        return;
    for (int c = 0; c < columnCount(); ++c)
        fCols[std::size_t(c)]->Set(row, c < texts.size() ? QStringView(texts[c]) : QStringView(), fRowCount);
    RowsChanged(row, row);
}

void TGridCellsModel::SwapRows(int a, int b)
{
    if (a == b || a < 0 || b < 0 || a >= fRowCount || b >= fRowCount)
        return;
    for (auto& c : fCols)
        c->Swap(a, b);
}

void TGridCellsModel::ReorderRows(int first, std::span<const int> order)
{
    const int n = static_cast<int>(order.size());
    if (first < 0 || n == 0 || first > fRowCount - n)
        return;
    std::vector<bool> seen(std::size_t(n), false);
    for (const int from : order) {
        // Anything but a permutation of the range would lose rows.
        if (from < first || from >= first + n || seen[std::size_t(from - first)])
            return;
        seen[std::size_t(from - first)] = true;
    }
    std::vector<quint32, TLargeAllocator<quint32>> scratch;
    for (auto& c : fCols)
        c->Reorder(first, order, scratch);
    RowsChanged(first, first + n - 1);
}

void TGridCellsModel::RowsChanged(int first, int last)
{
    if (columnCount() == 0 || first > last)
        return;
    emit dataChanged(index(first, 0), index(last, columnCount() - 1), kTextRoles);
}

void TGridCellsModel::MoveColumn(int from, int to)
{
    const int n = columnCount();
    if (from == to || from < 0 || to < 0 || from >= n || to >= n)
        return;
    auto at = fCols.begin();
    if (from < to)
        std::rotate(at + from, at + from + 1, at + to + 1);
    else
        std::rotate(at + to, at + from, at + from + 1);
    RowsChanged(0, fRowCount - 1);
}
