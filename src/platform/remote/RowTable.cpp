/*
 * Holds the rows of a data set as one array per field and converts them to and from packets of
 * rows. A column starts with the array that fits its field type and turns itself into a column of
 * variants once a value of another type is set, so reads go through the column's present kind. The
 * table splits each row into its columns and builds it again on reading. A null flag is kept
 * beside each cell, and both arrays must grow together, since the flags give the column's size and
 * the first column gives the table's row count.
 */
#include "platform/remote/RowTable.h"

#include <algorithm>
#include <iterator>
#include <type_traits>

namespace {
// DateTime and Null fields have no typed array, so their columns hold variants from the start.
TColumn::TKind KindOf(TValueType t)
{
    switch (t) {
    case TValueType::Int32:
    case TValueType::Int16:
    case TValueType::Byte:
    case TValueType::Bool16:
        return TColumn::TKind::Int;
    case TValueType::Single:
    case TValueType::Double:
        return TColumn::TKind::Real;
    case TValueType::WideString:
    case TValueType::Dispatch:
        return TColumn::TKind::Text;
    case TValueType::Bytes:
        return TColumn::TKind::Blob;
    case TValueType::DateTime:
    case TValueType::Null:
        break;
    }
    return TColumn::TKind::Any;
}

// The variant type a cell of the field type holds when it is read from the server or
// converted by an edit.
int OwnTypeId(TValueType t)
{
    switch (t) {
    case TValueType::Int32:
        return QMetaType::Int;
    case TValueType::Int16:
        return QMetaType::Short;
    case TValueType::Byte:
        return QMetaType::UChar;
    case TValueType::Bool16:
        return QMetaType::Bool;
    case TValueType::Single:
        return QMetaType::Float;
    case TValueType::Double:
        return QMetaType::Double;
    case TValueType::WideString:
    case TValueType::Dispatch:
        return QMetaType::QString;
    case TValueType::Bytes:
        return QMetaType::QByteArray;
    case TValueType::DateTime:
    case TValueType::Null:
        break;
    }
    return QMetaType::UnknownType;
}

bool IsNullVariant(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}
} // namespace

TColumn::TColumn(TValueType type) : fType(type), fKind(KindOf(type)) {}

bool TColumn::HoldsOwnType(const QVariant& v) const
{
    // The type must match exactly: an int set in an Int16 field does not count as its own type,
    // though it might fit, because it would read back as a short.
    return v.typeId() == OwnTypeId(fType);
}

QVariant TColumn::Value(qsizetype row) const
{
    const auto r = std::size_t(row);
    // Looked at before the null flag, so that a cell held as a variant comes back just as it was
    // stored, a null one included.
    if (fKind == TKind::Any)
        return fAny[r];
    if (fNull[r])
        return {};
    switch (fKind) {
    case TKind::Int:
        // Four field types share the qint32 array; the cell is narrowed here so that an Int16 cell
        // reads back as a short and not as an int.
        switch (fType) {
        case TValueType::Int16:
            return QVariant::fromValue<short>(static_cast<short>(fInt[r]));
        case TValueType::Byte:
            return QVariant::fromValue<uchar>(static_cast<uchar>(fInt[r]));
        case TValueType::Bool16:
            return fInt[r] != 0;
        default:
            return fInt[r];
        }
    case TKind::Real:
        if (fType == TValueType::Single)
            return static_cast<float>(fReal[r]);
        return fReal[r];
    case TKind::Text:
        return fText[r];
    case TKind::Blob:
        return fBlob[r];
    case TKind::Any:
        break;
    }
    return {};
}

void TColumn::Store(qsizetype row, const QVariant& v)
{
    const auto r = std::size_t(row);
    const bool null = IsNullVariant(v);
    // The flag is set for variant columns too, since IsNull reads nothing else. In a typed column
    // a null also resets its cell, which lets go of an old text or byte string.
    fNull[r] = null ? 1 : 0;
    switch (fKind) {
    case TKind::Int:
        fInt[r] = null ? 0 : (fType == TValueType::Bool16 ? (v.toBool() ? 1 : 0) : v.toInt());
        return;
    case TKind::Real:
        fReal[r] = null ? 0.0 : (fType == TValueType::Single ? double(v.toFloat()) : v.toDouble());
        return;
    case TKind::Text:
        fText[r] = null ? QString() : v.toString();
        return;
    case TKind::Blob:
        fBlob[r] = null ? QByteArray() : v.toByteArray();
        return;
    case TKind::Any:
        fAny[r] = v;
        return;
    }
}

void TColumn::Set(qsizetype row, const QVariant& v)
{
    // An invalid variant is a plain null and leaves the column typed. A valid one of another type,
    // say a text in an Int32 field, first turns the whole column into variants, so that it is kept
    // unconverted.
    if (fKind != TKind::Any && v.isValid() && !HoldsOwnType(v))
        MakeAny();
    Store(row, v);
}

void TColumn::MakeAny()
{
    std::vector<QVariant> any;
    // Takes over the capacity of the flags, so that room made by an earlier Reserve is not lost in
    // the change.
    any.reserve(fNull.capacity());
    for (qsizetype r = 0; r < Size(); ++r)
        any.push_back(Value(r));
    // The kind changes only after the loop, because Value still has to read the old cells from the
    // typed array. The null flags hold for both forms and stay.
    fKind = TKind::Any;
    fAny.swap(any);
    fInt = {};
    fReal = {};
    fText = {};
    fBlob = {};
}

template <typename F> void TColumn::OnCells(F f)
{
    switch (fKind) {
    case TKind::Int:
        return f(fInt);
    case TKind::Real:
        return f(fReal);
    case TKind::Text:
        return f(fText);
    case TKind::Blob:
        return f(fBlob);
    case TKind::Any:
        return f(fAny);
    }
}

void TColumn::Reserve(qsizetype n)
{
    fNull.reserve(std::size_t(n));
    OnCells([n](auto& cells) { cells.reserve(std::size_t(n)); });
}

void TColumn::AppendNull()
{
    fNull.push_back(1);
    OnCells([](auto& cells) { cells.emplace_back(); });
}

void TColumn::AppendText(QString v)
{
    // A column that has turned to variants no longer uses its text array; the value then goes the
    // general way.
    if (fKind != TKind::Text)
        return Append(QVariant(std::move(v)));
    fText.push_back(std::move(v));
    fNull.push_back(0);
}

void TColumn::AppendBlob(QByteArray v)
{
    if (fKind != TKind::Blob)
        return Append(QVariant(std::move(v)));
    fBlob.push_back(std::move(v));
    fNull.push_back(0);
}

void TColumn::Append(const QVariant& v)
{
    // The cell is added as null first, so that a change to variants inside Set finds flags and
    // cells of equal length and converts the new cell with the rest.
    AppendNull();
    Set(Size() - 1, v);
}

void TColumn::AppendColumn(TColumn&& other)
{
    const auto take = [](auto& to, auto& from) {
        to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
    };
    // Equal kinds let whole arrays be moved over. The element type of this column's array picks
    // the matching array of the other at compile time.
    if (other.fKind == fKind) {
        take(fNull, other.fNull);
        OnCells([&](auto& cells) {
            using TCells = std::decay_t<decltype(cells)>;
            if constexpr (std::is_same_v<TCells, std::vector<qint32>>)
                take(cells, other.fInt);
            else if constexpr (std::is_same_v<TCells, std::vector<double>>)
                take(cells, other.fReal);
            else if constexpr (std::is_same_v<TCells, std::vector<QString>>)
                take(cells, other.fText);
            else if constexpr (std::is_same_v<TCells, std::vector<QByteArray>>)
                take(cells, other.fBlob);
            else
                take(cells, other.fAny);
        });
    } else {
        // One of them holds variants: cell by cell, as the decoder would have appended them.
        for (qsizetype r = 0; r < other.Size(); ++r) {
            if (other.IsNull(r))
                AppendNull();
            else
                Append(other.Value(r));
        }
    }
    // Moving the cells out leaves the other arrays at their old length; a fresh column makes it
    // empty and typed again.
    other = TColumn(other.fType);
}

// ---- TRowTable ----

TRowTable::TRowTable(const QList<TFieldDef>& fields) : fFields(fields)
{
    fColumns.reserve(std::size_t(fields.size()));
    for (const TFieldDef& d : fields)
        fColumns.emplace_back(d.Type);
}

TRowTable TRowTable::FromPacket(const TDataPacket& p)
{
    TRowTable t(p.Fields);
    t.Reserve(p.Rows.size());
    for (const TRow& r : p.Rows)
        t.AppendRow(r);
    return t;
}

TDataPacket TRowTable::ToPacket() const
{
    TDataPacket p;
    p.Fields = fFields;
    p.Rows.reserve(RowCount());
    for (qsizetype r = 0; r < RowCount(); ++r)
        p.Rows.append(Row(r));
    return p;
}

bool TRowTable::SameFields(const TRowTable& other) const
{
    // Names are compared with regard to case, and a different number of fields makes the tables
    // unequal.
    const auto same = [](const TFieldDef& a, const TFieldDef& b) {
        return a.Name == b.Name && a.Type == b.Type && a.Size == b.Size && a.Key == b.Key;
    };
    return std::equal(fFields.cbegin(), fFields.cend(), other.fFields.cbegin(), other.fFields.cend(), same);
}

bool TRowTable::AppendRows(TRowTable&& other)
{
    // Checked before a column is touched, so a refusal leaves both tables whole.
    if (!SameFields(other))
        return false;
    for (std::size_t i = 0; i < fColumns.size(); ++i)
        fColumns[i].AppendColumn(std::move(other.fColumns[i]));
    fEmptyRows += other.fEmptyRows;
    other = TRowTable(fFields);
    return true;
}

void TRowTable::Reserve(qsizetype rows)
{
    for (TColumn& c : fColumns)
        c.Reserve(rows);
}

TRow TRowTable::Row(qsizetype row) const
{
    TRow r;
    r.reserve(FieldCount());
    for (const TColumn& c : fColumns)
        r.append(c.Value(row));
    return r;
}

bool TRowTable::RowEquals(qsizetype row, const TRow& values) const
{
    // A row with too few or too many values is never equal, whereas SetRow and AppendRow fill up
    // or cut such a row.
    if (values.size() != FieldCount())
        return false;
    for (int i = 0; i < FieldCount(); ++i)
        if (fColumns[std::size_t(i)].Value(row) != values[i])
            return false;
    return true;
}

void TRowTable::SetRow(qsizetype row, const TRow& values)
{
    for (int i = 0; i < FieldCount(); ++i)
        fColumns[std::size_t(i)].Set(row, i < values.size() ? values[i] : QVariant());
}

qsizetype TRowTable::AppendRow(const TRow& values)
{
    // Without columns there are no flags to count, so a counter stands for the rows: with 5 of
    // them the new row gets number 5 and the count becomes 6.
    if (fColumns.empty())
        return fEmptyRows++;
    for (int i = 0; i < FieldCount(); ++i)
        fColumns[std::size_t(i)].Append(i < values.size() ? values[i] : QVariant());
    return RowCount() - 1;
}
