#include "platform/grid/GridCellsModel.h"

#include <algorithm>
#include <cstring>

// One column's texts. Each row holds a reference: 0 for an empty cell, a long text's slot with
// the top bit set, or else one past where the cell's text starts in the blocks: a unit holding
// its length, then its characters. Blocks are never reallocated once full, and a text never
// spans two of them. A text rewritten no longer than it was stays where it was; a longer one is
// written anew at the end, and when more than half of what the blocks hold is left over from
// such rewrites, the live texts are packed again.
class TGridCellsModel::TTextColumn
{
public:
    QStringView View(int row) const
    {
        const quint32 at = row < static_cast<int>(fAt.size()) ? fAt[std::size_t(row)] : 0;
        if (at == 0)
            return {};
        if (at & kLong)
            return fLong[at & ~kLong];
        const quint32 off = at - 1;
        const char16_t* p = fBlocks[off >> kBlockBits].data() + (off & kBlockMask);
        return QStringView(p + 1, qsizetype(p[0]));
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
        if (View(row) == text)
            return false;
        if (at != 0 && !(at & kLong) && text.size() > 0 && text.size() <= Length(at)) {
            // Rewritten in place; what the text no longer uses is left over.
            char16_t* p = Unit(at);
            fDead += p[0] - text.size();
            p[0] = char16_t(text.size());
            std::memcpy(p + 1, text.utf16(), std::size_t(text.size()) * sizeof(char16_t));
            return true;
        }
        Release(at);
        at = text.isEmpty() ? 0 : Store(text);
        if (fDead > kCompactFloor && fDead * 2 > fUsed)
            Compact();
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
    void Reorder(int first, const std::vector<int>& order, std::vector<quint32>& scratch)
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
    // 64 KiB blocks: under the allocator's threshold for mapping memory of its own, so that blocks
    // freed by one grid are reused by the next instead of being mapped and zeroed anew.
    static constexpr int kBlockBits = 15;
    static constexpr quint32 kBlockUnits = 1u << kBlockBits;
    static constexpr quint32 kBlockMask = kBlockUnits - 1;
    static constexpr quint32 kLong = 0x80000000u;
    // Texts longer than this are kept whole, each in a string of its own.
    static constexpr qsizetype kMaxPacked = 1024;
    // The blocks address at most this many units.
    static constexpr qsizetype kMaxUnits = qsizetype(kLong) - 1;
    static constexpr qsizetype kCompactFloor = 1 << 20;

    char16_t* Unit(quint32 at)
    {
        const quint32 off = at - 1;
        return fBlocks[off >> kBlockBits].data() + (off & kBlockMask);
    }
    qsizetype Length(quint32 at) const
    {
        const quint32 off = at - 1;
        return fBlocks[off >> kBlockBits][off & kBlockMask];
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
        fDead += Length(at) + 1;
    }

    quint32 Store(QStringView text)
    {
        const qsizetype units = text.size() + 1;
        if (text.size() > kMaxPacked)
            return StoreLong(text);
        if (fBlocks.empty() || qsizetype(fBlocks.back().size()) + units > qsizetype(kBlockUnits)) {
            if (qsizetype(fBlocks.size() + 1) << kBlockBits > kMaxUnits)
                return StoreLong(text);
            fBlocks.emplace_back();
            // The first block grows with the column, so that a small grid stays small; the
            // others take their whole size at once.
            if (fBlocks.size() > 1)
                fBlocks.back().reserve(kBlockUnits);
        }
        std::vector<char16_t>& b = fBlocks.back();
        const quint32 off = quint32((fBlocks.size() - 1) << kBlockBits) + quint32(b.size());
        b.push_back(char16_t(text.size()));
        b.insert(b.end(), text.utf16(), text.utf16() + text.size());
        fUsed += units;
        return off + 1;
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
        for (quint32& at : packed.fAt)
            if (at != 0 && !(at & kLong))
                at = packed.Store(QStringView(Unit(at) + 1, Length(at)));
        *this = std::move(packed);
    }

    std::vector<quint32> fAt;
    std::vector<std::vector<char16_t>> fBlocks;
    std::vector<QString> fLong;
    std::vector<quint32> fFreeLong;
    qsizetype fUsed = 0; // units taken in the blocks, live or not
    qsizetype fDead = 0; // of them, units no row refers to
};

namespace {
const QList<int> kTextRoles {Qt::DisplayRole, Qt::EditRole};
} // namespace

TGridCellsModel::TGridCellsModel(QObject* parent) : QAbstractTableModel(parent) {}

TGridCellsModel::~TGridCellsModel() = default;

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
    return col >= 0 && col < columnCount() ? fCols[std::size_t(col)].get() : nullptr;
}

QStringView TGridCellsModel::CellView(int col, int row) const
{
    const TTextColumn* c = ColumnAt(col);
    if (!c || row < 0 || row >= fRowCount)
        return {};
    return c->View(row);
}

QString TGridCellsModel::Cell(int col, int row) const
{
    return CellView(col, row).toString();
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

QStringList TGridCellsModel::Row(int row) const
{
    if (row < 0 || row >= fRowCount)
        return {};
    QStringList r;
    r.reserve(columnCount());
    for (const auto& c : fCols)
        r << c->View(row).toString();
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

void TGridCellsModel::ReorderRows(int first, const std::vector<int>& order)
{
    const int n = static_cast<int>(order.size());
    if (first < 0 || n == 0 || first > fRowCount - n)
        return;
    std::vector<char> seen(std::size_t(n), 0);
    for (const int from : order) {
        // Anything but a permutation of the range would lose rows.
        if (from < first || from >= first + n || seen[std::size_t(from - first)])
            return;
        seen[std::size_t(from - first)] = 1;
    }
    std::vector<quint32> scratch;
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
