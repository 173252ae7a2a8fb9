/*
 * Keeps a table of records in memory, lets them be browsed, filtered and edited, and sends the
 * collected changes to the server. Reads and writes of a field go through TField to the current
 * record, which is a table cell while browsing and the edit buffer between Edit or Append and Post
 * or Cancel. Rows are reached in two steps: fView lists the positions in fOrder that pass the
 * filter, and fOrder lists the table rows not deleted. Edits are marked in fStatus, with the
 * earlier values in fOriginal and fDeleted, until ApplyUpdates or CancelUpdates settles them.
 */
#include "platform/remote/ClientDataSet.h"

#include "platform/remote/SocketConnection.h"

#include <QRegularExpression>
#include <QThreadPool>

#include <cmath>
#include <limits>
#include <utility>

// ---- filter expressions ----

// A filter is a disjunction of conjunctions of comparisons "Field op Value".
struct TFilterExpr
{
    // One comparison of a cell with a constant. Field is the index of the column and is valid once
    // CompileFilter has returned; Number saves Matches from unpacking the variant for every row.
    struct Cmp
    {
        int Field = -1;
        QString Op;
        QVariant Value; // double or QString
        double Number = 0; // Value when it is a double
    };
    // The outer list is joined by "or", the inner ones by "and". An empty outer list lets every
    // row through.
    QList<QList<Cmp>> AnyOf;
};

namespace {
// Text in quotes gives a string with doubled quotes made single: 'a''b' becomes a'b. The rest must
// be a number, with a comma or a point, or true or false, which become 1 and 0 so that they
// compare as numbers. On failure ok is false and the variant invalid.
QVariant ParseLiteral(const QString& text, bool& ok)
{
    const QString t = text.trimmed();
    ok = true;
    if (t.size() >= 2 && t.startsWith(QLatin1Char('\'')) && t.endsWith(QLatin1Char('\''))) {
        return t.mid(1, t.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
    }
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return 1.0;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return 0.0;
    QString n = t;
    n.replace(QLatin1Char(','), QLatin1Char('.'));
    const double d = n.toDouble(&ok);
    return ok ? QVariant(d) : QVariant();
}

// Splits at "or" first and at "and" inside each part, so "and" binds tighter: A = 1 or B > 2 and C
// = 3 gives {{A = 1}, {B > 2, C = 3}}. Names are resolved to column indexes here, so the result
// fits only the definitions it was compiled with. Throws on an unknown field or a malformed
// condition; blank text gives an expression that passes everything.
std::shared_ptr<const TFilterExpr> CompileFilter(const QString& text, const QList<TFieldDef>& defs)
{
    auto expr = std::make_shared<TFilterExpr>();
    if (text.trimmed().isEmpty())
        return expr;
    static const QRegularExpression orRx(QStringLiteral("\\s+or\\s+"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression andRx(QStringLiteral("\\s+and\\s+"), QRegularExpression::CaseInsensitiveOption);
    // The two-character operators stand before the one-character ones; otherwise "<=" would match
    // as "<" with "=" left at the head of the value.
    static const QRegularExpression cmpRx(
        QStringLiteral("^\\s*\\[?([A-Za-z_][A-Za-z0-9_]*)\\]?\\s*(<>|<=|>=|=|<|>)\\s*(.+?)\\s*$"));
    for (const QString& disj : text.split(orRx)) {
        QList<TFilterExpr::Cmp> all;
        for (const QString& part : disj.split(andRx)) {
            const auto m = cmpRx.match(part);
            if (!m.hasMatch())
                throw EDataSetError(QStringLiteral("Неверное условие фильтра: %1").arg(part.trimmed()));
            TFilterExpr::Cmp c;
            for (int i = 0; i < defs.size(); ++i)
                if (defs[i].Name.compare(m.captured(1), Qt::CaseInsensitive) == 0)
                    c.Field = i;
            if (c.Field < 0)
                throw EDataSetError(QStringLiteral("Поле '%1' не найдено").arg(m.captured(1)));
            c.Op = m.captured(2);
            bool ok = false;
            c.Value = ParseLiteral(m.captured(3), ok);
            c.Number = c.Value.typeId() == QMetaType::Double ? c.Value.toDouble() : 0.0;
            if (!ok)
                throw EDataSetError(QStringLiteral("Неверное значение в фильтре: %1").arg(m.captured(3)));
            all.append(c);
        }
        expr->AnyOf.append(all);
    }
    return expr;
}

int CompareNumbers(double d, double l)
{
    return d < l ? -1 : (d > l ? 1 : 0);
}

// Gives -1, 0 or 1. A string literal is compared with the cell's text, letter case included; a
// numeric one needs a cell that converts to a number. When it does not, comparable is false and
// Matches fails the condition whatever the operator, "<>" too.
int CompareForFilter(const QVariant& cell, const QVariant& lit, bool& comparable)
{
    comparable = true;
    if (lit.typeId() == QMetaType::QString) {
        const int c = cell.toString().compare(lit.toString());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    bool ok = false;
    double d = 0;
    if (cell.typeId() == QMetaType::Bool) {
        d = cell.toBool() ? 1 : 0;
        ok = true;
    } else {
        d = cell.toDouble(&ok);
    }
    if (!ok) {
        comparable = false;
        return 0;
    }
    const double l = lit.toDouble();
    return d < l ? -1 : (d > l ? 1 : 0);
}

// Brings a value to the type of its column before it enters the edit buffer or a search, so that
// later comparisons are between like types. Null of any kind becomes the invalid variant. Values
// that do not convert or do not fit throw instead of being cut: 300 for a Byte is refused, not
// stored as 44.
QVariant Coerce(TValueType t, const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    switch (t) {
    case TValueType::Int32: {
        bool ok = false;
        const int i = v.toInt(&ok);
        if (!ok)
            throw EDataSetError(QStringLiteral("'%1' не является целым числом").arg(v.toString()));
        return i;
    }
    case TValueType::Int16: {
        bool ok = false;
        const int i = v.toInt(&ok);
        if (!ok || i < -32768 || i > 32767)
            throw EDataSetError(QStringLiteral("'%1' не является допустимым целым").arg(v.toString()));
        return QVariant::fromValue<short>(static_cast<short>(i));
    }
    case TValueType::Byte: {
        bool ok = false;
        const int i = v.toInt(&ok);
        if (!ok || i < 0 || i > 255)
            throw EDataSetError(QStringLiteral("'%1' не является допустимым байтом").arg(v.toString()));
        return QVariant::fromValue<uchar>(static_cast<uchar>(i));
    }
    case TValueType::Single:
    case TValueType::Double: {
        bool ok = false;
        QString s;
        double d = 0;
        if (v.typeId() == QMetaType::QString) {
            s = v.toString().trimmed();
            // Accepts a decimal comma as well as a point: "12,5" gives 12.5.
            s.replace(QLatin1Char(','), QLatin1Char('.'));
            d = s.toDouble(&ok);
        } else {
            d = v.toDouble(&ok);
        }
        if (!ok)
            throw EDataSetError(QStringLiteral("'%1' не является числом").arg(v.toString()));
        if (t == TValueType::Single)
            return static_cast<float>(d);
        return d;
    }
    case TValueType::Bool16:
        return v.toBool();
    case TValueType::WideString:
        return v.toString();
    case TValueType::DateTime:
        return v.toDateTime();
    case TValueType::Bytes:
        return v.toByteArray();
    case TValueType::Null:
    case TValueType::Dispatch:
        break;
    }
    return v;
}
} // namespace

// ---- TField ----

// Reads of the current record: cells of the typed columns directly while browsing, the
// variant of the edit buffer (or of a column that holds variants) otherwise.

namespace {
bool IsNullValue(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

// Cuts towards zero: 3.9 gives 3 and -3.9 gives -3. The range is checked on the cut value before
// the cast, because casting a double that does not fit an int is undefined; NaN and infinity are
// refused for the same reason.
int RealToInteger(const TFieldDef& def, double value)
{
    const double d = std::trunc(value);
    if (!std::isfinite(d) || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
        throw EDataSetError(QStringLiteral("%1: значение %2 не помещается в целое").arg(def.Name).arg(value));
    return static_cast<int>(d);
}

// Null reads as 0. The field's declared type picks the rule: reals are cut and range-checked, text
// must be a whole number once trimmed or the call throws.
int VariantToInteger(const TFieldDef& def, const QVariant& v)
{
    if (IsNullValue(v))
        return 0;
    if (def.Type == TValueType::Single || def.Type == TValueType::Double)
        return RealToInteger(def, v.toDouble());
    if (def.Type == TValueType::WideString) {
        bool ok = false;
        const int i = v.toString().trimmed().toInt(&ok);
        if (!ok)
            throw EDataSetError(QStringLiteral("'%1' не является целым числом").arg(v.toString()));
        return i;
    }
    return v.toInt();
}

double VariantToFloat(const TFieldDef& def, const QVariant& v)
{
    if (IsNullValue(v))
        return 0.0;
    if (def.Type == TValueType::WideString) {
        QString s = v.toString().trimmed();
        s.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double d = s.toDouble(&ok);
        if (!ok)
            throw EDataSetError(QStringLiteral("'%1' не является числом").arg(v.toString()));
        return d;
    }
    return v.toDouble();
}

// Null reads as false. Text is true only when it spells "true" in any letter case, so the text "1"
// reads as false; numbers are true when not zero.
bool VariantToBoolean(const TFieldDef& def, const QVariant& v)
{
    if (IsNullValue(v))
        return false;
    if (def.Type == TValueType::Bool16)
        return v.toBool();
    if (def.Type == TValueType::WideString)
        return v.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    return v.toDouble() != 0.0;
}

// A whole number of fewer digits than the precision reads in the general form as the integer
// it is: written as one, it skips the general conversion, which is slow for such values (the
// diameters and lengths of a scheme's thousands of labels).
QString GeneralNumberText(double d, int precision, double wholeBelow)
{
    // For Double, 250.0 gives "250" this way. At wholeBelow the general form turns to an exponent
    // (1e7 with 7 digits is "1e+07"), so from there the general conversion is left to do it. Minus
    // zero is kept out because the cast would lose its sign; NaN and infinity fail the tests and
    // also go the general way.
    if (d == std::trunc(d) && std::fabs(d) < wholeBelow && !(d == 0 && std::signbit(d)))
        return QString::number(static_cast<qint64>(d));
    return QString::number(d, 'g', precision);
}

// Null gives an empty string, so the text alone does not tell null from empty; IsNull does. Single
// is written with 7 significant digits and Double with 15, which hides the binary tail: 0.1 stays
// "0.1". Bytes become one character each, by Latin-1.
QString VariantToString(const TFieldDef& def, const QVariant& v)
{
    if (IsNullValue(v))
        return {};
    switch (def.Type) {
    case TValueType::Bool16:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case TValueType::Byte:
        return QString::number(v.value<uchar>());
    case TValueType::Int16:
        return QString::number(v.value<short>());
    case TValueType::Single:
        return GeneralNumberText(v.toFloat(), 7, 1e7);
    case TValueType::Double:
        return GeneralNumberText(v.toDouble(), 15, 1e15);
    case TValueType::Bytes:
        return QString::fromLatin1(v.toByteArray());
    default:
        return v.toString();
    }
}
} // namespace

bool TField::IsNull() const
{
    qsizetype row = 0;
    if (const TColumn* c = fDs->BrowseCell(fIndex, row))
        return c->IsNull(row);
    return IsNullValue(fDs->CurrentValue(fIndex));
}
QVariant TField::Value() const
{
    return fDs->CurrentValue(fIndex);
}
// The common path of the numeric reads. A cell available for browsing is taken from its typed
// column without building a variant, by fromInt or fromReal; other column kinds and the edit
// buffer go through fromVariant. Both ways must agree for the same value, or a field would read
// differently while being edited, so a change of one conversion usually needs the same change in
// the other.
template <typename T, typename FInt, typename FReal, typename FVariant>
T TField::ReadNumber(T null, FInt fromInt, FReal fromReal, FVariant fromVariant) const
{
    qsizetype row = 0;
    if (const TColumn* c = fDs->BrowseCell(fIndex, row)) {
        if (c->IsNull(row))
            return null;
        if (c->Kind() == TColumn::TKind::Int)
            return fromInt(c->Int(row));
        if (c->Kind() == TColumn::TKind::Real)
            return fromReal(c->Real(row));
        return fromVariant(fDef, c->Value(row));
    }
    return fromVariant(fDef, fDs->CurrentValue(fIndex));
}
int TField::AsInteger() const
{
    return ReadNumber(
        0, [](qint32 i) { return int(i); }, [this](double d) { return RealToInteger(fDef, d); }, VariantToInteger);
}
double TField::AsFloat() const
{
    return ReadNumber(
        0.0, [](qint32 i) { return double(i); }, [](double d) { return d; }, VariantToFloat);
}
bool TField::AsBoolean() const
{
    return ReadNumber(
        false, [](qint32 i) { return i != 0; }, [](double d) { return d != 0.0; }, VariantToBoolean);
}
// A text column gives its string directly; other kinds are formatted by the field's declared type
// in VariantToString, in the same way as values of the edit buffer.
QString TField::AsString() const
{
    qsizetype row = 0;
    if (const TColumn* c = fDs->BrowseCell(fIndex, row)) {
        if (c->IsNull(row))
            return {};
        if (c->Kind() == TColumn::TKind::Text)
            return c->Text(row);
        return VariantToString(fDef, c->Value(row));
    }
    return VariantToString(fDef, fDs->CurrentValue(fIndex));
}
QDateTime TField::AsDateTime() const
{
    const QVariant v = fDs->CurrentValue(fIndex);
    return IsNullValue(v) ? QDateTime() : v.toDateTime();
}
QByteArray TField::AsBytes() const
{
    qsizetype row = 0;
    if (const TColumn* c = fDs->BrowseCell(fIndex, row)) {
        if (c->IsNull(row))
            return {};
        // A column of another kind falls through to the variant conversion below.
        if (c->Kind() == TColumn::TKind::Blob)
            return c->Blob(row);
    }
    const QVariant v = fDs->CurrentValue(fIndex);
    return IsNullValue(v) ? QByteArray() : v.toByteArray();
}
// The value is converted first, so a value that is refused throws and leaves the edit buffer as it
// was. Outside Edit and Append, SetCurrentValue throws.
void TField::SetValue(const QVariant& v)
{
    fDs->SetCurrentValue(fIndex, Coerce(fDef.Type, v));
}

// ---- TClientDataSet ----

TClientDataSet::TClientDataSet(const QString& providerName, TSocketConnection* connection, QObject* parent)
    : QObject(parent), ProviderName(providerName), RemoteServer(connection)
{}

TClientDataSet::~TClientDataSet() = default;

void TClientDataSet::Open()
{
    if (Active())
        return;
    if (!RemoteServer)
        throw EDataSetError(QStringLiteral("Набор данных %1 не связан с сервером").arg(ProviderName));
    LoadTable(RemoteServer->OpenTable(ProviderName));
}

void TClientDataSet::LoadPacket(const TDataPacket& p)
{
    LoadTable(TRowTable::FromPacket(p));
}

// Replaces the whole content: the old rows, pending changes and fields are dropped by Close before
// the new table is taken. TField pointers obtained before this call are dead after it. Listeners
// of a set that was open get RecordsChanged twice, once closed and once with the new rows.
void TClientDataSet::LoadTable(TRowTable t)
{
    Close();
    fTable = std::move(t);
    MakeFields(fTable.Fields());
    const auto rows = std::size_t(fTable.RowCount());
    fOrder.resize(rows);
    // At first the order is simply the table's own: position i holds row i.
    for (std::size_t i = 0; i < rows; ++i)
        fOrder[i] = static_cast<int>(i);
    fStatus.assign(rows, RowStatus::Unmodified);
    // The state must be set before Refilter, because First does nothing on an inactive set and the
    // cursor would stay at -1.
    fState = TDataSetState::dsBrowse;
    // The filter is compiled anew for each table, since its conditions hold column indexes of
    // these definitions.
    if (fFiltered)
        fCompiled = CompileFilter(Filter, fDefs);
    Refilter();
}

namespace {
// From this many rows on, a closed data set's cells are freed on a pool thread: the texts of a
// packet of many thousand rows take a while to give back, and nothing waits for them.
constexpr qsizetype kReleaseApartRows = 5000;

// Takes the table by value: a small one is freed right here on return, a large one is moved to the
// heap and released by the pool. The shared pointer lets the task be copied without copying the
// rows.
void ReleaseRows(TRowTable rows)
{
    if (rows.RowCount() < kReleaseApartRows)
        return;
    auto apart = std::make_shared<TRowTable>(std::move(rows));
    QThreadPool::globalInstance()->start([apart = std::move(apart)]() mutable { apart.reset(); });
}
} // namespace

void TClientDataSet::MakeFields(const QList<TFieldDef>& defs)
{
    fDefs = defs;
    fFields.clear();
    // The name caches hold raw pointers to the fields just destroyed, so they must be emptied
    // whenever fFields is.
    ForgetNames();
    for (int i = 0; i < fDefs.size(); ++i)
        fFields.emplace_back(new TField(this, fDefs[i], i));
}

// Shows the rows of another open set without copying them: fRows points to the source's table,
// while the order, the view and the cursor are this set's own. The source must stay alive and open
// and should not be reloaded meanwhile. Later changes of its order or filter are not followed, and
// writing here is refused by CheckWritable.
void TClientDataSet::BrowseRowsOf(const TClientDataSet& source)
{
    source.CheckActive();
    Close();
    ProviderName = source.ProviderName;
    fRows = &source.fTable;
    MakeFields(source.fDefs);
    fOrder = source.fOrder;
    fView = source.fView;
    fStatus.assign(fOrder.size(), RowStatus::Unmodified);
    fState = TDataSetState::dsBrowse;
    fCursor = fView.empty() ? -1 : 0;
    fEofFlag = fBofFlag = fView.empty();
}

void TClientDataSet::CheckWritable() const
{
    if (fRows != &fTable)
        throw EDataSetError(QStringLiteral("Набор данных %1 открыт только для чтения").arg(ProviderName));
}

void TClientDataSet::Close()
{
    // Remembered before the state changes, so that the signal goes out only when something was
    // really closed, and last, when listeners already find an empty set.
    const bool wasActive = Active();
    fState = TDataSetState::dsInactive;
    // For a set that browses another's rows this only lets go of the pointer; the table released
    // next is its own.
    fRows = &fTable;
    ReleaseRows(std::exchange(fTable, TRowTable()));
    fOrder.clear();
    fStatus.clear();
    fOriginal.clear();
    fView.clear();
    fDeleted.clear();
    fFields.clear();
    ForgetNames();
    fDefs.clear();
    fCursor = -1;
    fEofFlag = fBofFlag = true;
    fEditBuffer.clear();
    fEditRecord = -1;
    fCompiled.reset();
    if (wasActive)
        emit RecordsChanged();
}

TField* TClientDataSet::Fields(int i) const
{
    if (i < 0 || i >= FieldCount())
        throw EDataSetError(QStringLiteral("Поле с номером %1 не найдено").arg(i));
    return fFields[i].get();
}

namespace {
// The two places of the name cache where a name at that address may stand: names that share
// one place take turns in the other, instead of putting each other out at every row.
template <typename THit> std::pair<THit*, THit*> NameCachePlaces(std::array<THit, 64>& hits, const void* at)
{
    // Mixes two shifts of the address so that nearby strings spread over the table. For address
    // 0x1000 the shifts give 512 and 8, together 520, and 520 % 64 = 8; the second place is its
    // neighbour 9. Flipping the lowest bit stays inside the table because its size is even.
    const auto a = reinterpret_cast<quintptr>(at);
    const std::size_t first = std::size_t((a >> 3) ^ (a >> 9)) % hits.size();
    return {&hits[first], &hits[first ^ 1]};
}

// Where a name found by the scan is kept: an empty place, else the second one, whose name
// goes to the first.
template <typename THit> THit& NameCacheRoom(std::pair<THit*, THit*> places)
{
    // The new name goes to the second place and pushes that one's name to the first, whose own
    // name is lost. So the last two names of a pair stay cached.
    if (!places.first->Field)
        return *places.first;
    if (places.second->Field)
        *places.first = std::move(*places.second);
    return *places.second;
}
} // namespace

// Looks in the cache by the address of the string's characters, then scans the fields without
// regard to letter case. The cached QString shares its characters with the caller's, so for
// ordinary shared strings the address is not reused for another text while the entry lives. A miss
// returns null and is not cached, so repeated lookups of an absent name scan each time.
TField* TClientDataSet::FindField(const QString& name) const
{
    static_assert(kNameCache == 64);
    const auto places = NameCachePlaces(fNameHits, name.constData());
    for (TNameHit* hit : {places.first, places.second})
        if (hit->Field && hit->Name.constData() == name.constData() && hit->Name == name)
            return hit->Field;
    for (const auto& f : fFields)
        // Names of other lengths never match; skipping them halves the cost of a lookup.
        if (f->FieldName().size() == name.size() && f->FieldName().compare(name, Qt::CaseInsensitive) == 0) {
            NameCacheRoom(places) = {name, f.get()};
            return f.get();
        }
    return nullptr;
}

TField* TClientDataSet::FindField(QLatin1String name) const
{
    const auto places = NameCachePlaces(fLatin1Hits, name.data());
    // A QLatin1String does not own its characters, and another text may come to stand at the same
    // address. The entry therefore keeps a copy of the bytes and compares it as well as the
    // address.
    for (TLatin1Hit* hit : {places.first, places.second})
        if (hit->Field && hit->At == name.data() && QLatin1String(hit->Name) == name)
            return hit->Field;
    for (const auto& f : fFields)
        if (f->FieldName().size() == name.size() && f->FieldName().compare(name, Qt::CaseInsensitive) == 0) {
            NameCacheRoom(places) = {name.data(), QByteArray(name.data(), name.size()), f.get()};
            return f.get();
        }
    return nullptr;
}

TField* TClientDataSet::FieldByName(QLatin1String name) const
{
    TField* f = FindField(name);
    if (!f)
        throw EDataSetError(QStringLiteral("%1: поле '%2' не найдено").arg(ProviderName, name));
    return f;
}

void TClientDataSet::ForgetNames()
{
    fNameHits.fill(TNameHit());
    fLatin1Hits.fill(TLatin1Hit());
}

TField* TClientDataSet::FieldByName(const QString& name) const
{
    TField* f = FindField(name);
    if (!f)
        throw EDataSetError(QStringLiteral("%1: поле '%2' не найдено").arg(ProviderName, name));
    return f;
}

void TClientDataSet::CheckActive() const
{
    if (!Active())
        throw EDataSetError(QStringLiteral("Набор данных %1 не открыт").arg(ProviderName));
}

// Ends a pending edit by posting it, not by dropping it. The navigation, filter and search methods
// go through here, so moving off a record keeps its changes.
void TClientDataSet::CheckBrowse()
{
    CheckActive();
    if (fState == TDataSetState::dsEdit || fState == TDataSetState::dsInsert)
        Post();
}

// Gives the table row under the cursor, or -1 when there is none. With rows 0 to 3 and row 1
// deleted, fOrder is {0, 2, 3}; a filter passing rows 2 and 3 makes fView {1, 2}, and cursor 0
// leads to fOrder[1] = 2. Keep the three kinds of number apart: fStatus and fOriginal go by table
// row, fEditRecord by position in fOrder.
qsizetype TClientDataSet::CurrentRow() const
{
    if (fCursor < 0 || fCursor >= static_cast<int>(fView.size()))
        return -1;
    return fOrder[std::size_t(fView[std::size_t(fCursor)])];
}

QVariant TClientDataSet::CurrentValue(int field) const
{
    CheckActive();
    if (fState == TDataSetState::dsEdit || fState == TDataSetState::dsInsert)
        return fEditBuffer[field];
    const qsizetype row = CurrentRow();
    return row < 0 ? QVariant() : fRows->Column(field).Value(row);
}

// fStatus is indexed by table row, so each row added to the table needs its status added with it.
// Rows are not taken out of the table when deleted, which keeps the numbers in fOrder valid.
qsizetype TClientDataSet::AppendRecord(const TRow& values, RowStatus status)
{
    const qsizetype row = fTable.AppendRow(values);
    fStatus.push_back(status);
    fOrder.push_back(static_cast<int>(row));
    return row;
}

void TClientDataSet::SetCurrentValue(int field, const QVariant& v)
{
    CheckActive();
    if (fState != TDataSetState::dsEdit && fState != TDataSetState::dsInsert)
        throw EDataSetError(QStringLiteral("Набор данных %1 не находится в режиме редактирования").arg(ProviderName));
    fEditBuffer[field] = v;
    // Only an edited record is announced at each change; an inserted one has no record number
    // until Post.
    if (fState == TDataSetState::dsEdit)
        emit RecordChanged(RecNo());
}

// Takes a table row, not a position in the view. A row passes when all the conditions of at least
// one group hold. A null cell fails every condition, so "A <> 1" leaves out the rows where A is
// null.
bool TClientDataSet::Matches(qsizetype row) const
{
    if (!fFiltered || !fCompiled || fCompiled->AnyOf.isEmpty())
        return true;
    for (const auto& conj : fCompiled->AnyOf) {
        bool all = true;
        for (const auto& c : conj) {
            const TColumn& column = fRows->Column(c.Field);
            if (column.IsNull(row)) {
                all = false;
                break;
            }
            bool cmpOk = true;
            int k = 0;
            // Numbers against a number compare directly; anything else as the variants do.
            if (column.Kind() == TColumn::TKind::Int && c.Value.typeId() == QMetaType::Double)
                k = CompareNumbers(column.Int(row), c.Number);
            else if (column.Kind() == TColumn::TKind::Real && c.Value.typeId() == QMetaType::Double)
                k = CompareNumbers(column.Real(row), c.Number);
            else
                k = CompareForFilter(column.Value(row), c.Value, cmpOk);
            bool ok = false;
            if (cmpOk) {
                if (c.Op == QLatin1String("="))
                    ok = k == 0;
                else if (c.Op == QLatin1String("<>"))
                    ok = k != 0;
                else if (c.Op == QLatin1String("<"))
                    ok = k < 0;
                else if (c.Op == QLatin1String(">"))
                    ok = k > 0;
                else if (c.Op == QLatin1String("<="))
                    ok = k <= 0;
                else if (c.Op == QLatin1String(">="))
                    ok = k >= 0;
            }
            if (!ok) {
                all = false;
                break;
            }
        }
        if (all)
            return true;
    }
    return false;
}

// Tests every undeleted row again but leaves the cursor alone, so the caller has to place it
// afterwards, as Refilter and Delete do.
void TClientDataSet::RebuildView()
{
    fView.clear();
    fView.reserve(fOrder.size());
    for (int i = 0; i < static_cast<int>(fOrder.size()); ++i)
        if (Matches(fOrder[std::size_t(i)]))
            fView.push_back(i);
}

void TClientDataSet::Refilter()
{
    RebuildView();
    First();
    emit RecordsChanged();
}

void TClientDataSet::SetFiltered(bool on)
{
    if (on == fFiltered)
        return;
    // A pending edit is posted before the flag changes, so that Post still works with the filter
    // the view was built with.
    if (Active())
        CheckBrowse();
    fFiltered = on;
    // A closed set has no field definitions to compile against; LoadTable does it when the rows
    // arrive.
    if (!Active())
        return;
    fCompiled = on ? CompileFilter(Filter, fDefs) : nullptr;
    Refilter();
}

void TClientDataSet::SetFilter(const QString& f)
{
    if (Active())
        CheckBrowse();
    // The text is kept even while filtering is off or the set is closed, and is compiled when it
    // comes into use.
    Filter = f;
    if (Active() && fFiltered) {
        fCompiled = CompileFilter(Filter, fDefs);
        Refilter();
    }
}

// Reads any visible record by its number from 1 without moving the cursor. Numbers or fields out
// of range give an invalid variant. The record being edited is read from the buffer, so a grid
// shows the values as they are typed.
QVariant TClientDataSet::RecordValue(int recNo, int field) const
{
    if (!Active() || recNo < 1 || recNo > static_cast<int>(fView.size()) || field < 0 || field >= fDefs.size())
        return {};
    const int rec = fView[recNo - 1];
    if (fState == TDataSetState::dsEdit && rec == fEditRecord)
        return fEditBuffer[field];
    return fRows->Column(field).Value(fOrder[std::size_t(rec)]);
}

int TClientDataSet::RecordCount() const
{
    return Active() ? static_cast<int>(fView.size()) : 0;
}
int TClientDataSet::RecNo() const
{
    return fView.empty() || fCursor < 0 ? 0 : fCursor + 1;
}
void TClientDataSet::SetRecNo(int n)
{
    // Posts a pending edit even when the number then turns out to be out of range and the cursor
    // stays.
    CheckBrowse();
    if (n < 1 || n > static_cast<int>(fView.size()))
        return;
    fCursor = n - 1;
    fEofFlag = fBofFlag = false;
}
// Unlike the other moves this is quiet on a closed set. Eof is set only for an empty view, so a
// loop of First, then Next until Eof, visits each record once and an empty set not at all.
void TClientDataSet::First()
{
    if (!Active())
        return;
    if (fState != TDataSetState::dsBrowse)
        CheckBrowse();
    fCursor = fView.empty() ? -1 : 0;
    fBofFlag = true;
    fEofFlag = fView.empty();
}
void TClientDataSet::Last()
{
    CheckBrowse();
    fCursor = static_cast<int>(fView.size()) - 1;
    fEofFlag = true;
    fBofFlag = fView.empty();
    if (!fView.empty())
        fEofFlag = false;
}
void TClientDataSet::Next()
{
    CheckBrowse();
    if (fCursor + 1 < static_cast<int>(fView.size())) {
        ++fCursor;
        fBofFlag = false;
    } else {
        // The cursor stays on the last record; only the flag tells that there was nothing further.
        fEofFlag = true;
    }
}
void TClientDataSet::Prior()
{
    CheckBrowse();
    if (fCursor > 0) {
        --fCursor;
        fEofFlag = false;
    } else {
        fBofFlag = true;
    }
}
bool TClientDataSet::Eof() const
{
    return !Active() || fEofFlag;
}
bool TClientDataSet::Bof() const
{
    return !Active() || fBofFlag;
}

// Searches the visible records from the first and moves the cursor to the first match; with no
// match the cursor stays. The value is converted to the field's type first and may throw there. A
// null value finds a null cell, and text must match exactly, letter case included.
bool TClientDataSet::Locate(const QString& fieldName, const QVariant& value)
{
    CheckBrowse();
    const TField* f = FieldByName(fieldName);
    const QVariant want = Coerce(f->DataType(), value);
    const TColumn& column = fRows->Column(f->Index());
    // A whole number or a text of its own kind compares directly with the cells.
    const bool wholeNumbers = column.Kind() == TColumn::TKind::Int && want.isValid();
    const bool texts = column.Kind() == TColumn::TKind::Text && want.typeId() == QMetaType::QString;
    const qint32 wantInt = wholeNumbers ? (want.typeId() == QMetaType::Bool ? want.toBool() : want.toInt()) : 0;
    const QString wantText = texts ? want.toString() : QString();
    for (int i = 0; i < static_cast<int>(fView.size()); ++i) {
        const qsizetype row = fOrder[std::size_t(fView[std::size_t(i)])];
        bool found = false;
        if (column.IsNull(row))
            found = !want.isValid();
        else if (!want.isValid())
            found = false;
        else if (wholeNumbers)
            found = column.Int(row) == wantInt;
        else if (texts)
            found = column.Text(row) == wantText;
        else
            found = column.Value(row) == want;
        if (found) {
            fCursor = i;
            fEofFlag = fBofFlag = false;
            return true;
        }
    }
    return false;
}

void TClientDataSet::Edit()
{
    CheckActive();
    CheckWritable();
    // A second call during an edit must not reload the buffer, or the values entered so far would
    // be lost.
    if (fState == TDataSetState::dsEdit || fState == TDataSetState::dsInsert)
        return;
    const qsizetype row = CurrentRow();
    if (row < 0)
        throw EDataSetError(QStringLiteral("Набор данных %1 пуст: нечего редактировать").arg(ProviderName));
    fEditBuffer = fTable.Row(row);
    // The position in fOrder is kept, not the record number, because Post and RecordValue need to
    // know the record itself.
    fEditRecord = fView[fCursor];
    fState = TDataSetState::dsEdit;
}

void TClientDataSet::Append()
{
    CheckBrowse();
    CheckWritable();
    // All fields of the new record start as invalid variants, that is null. Nothing enters the
    // table until Post, so Cancel has only the buffer to clear.
    fEditBuffer = TRow(fDefs.size());
    fEditRecord = -1;
    fState = TDataSetState::dsInsert;
}

// Writes the edit buffer to the table; the server hears of it only in ApplyUpdates. An edited
// record keeps its place in the view even if it no longer passes the filter, until the view is
// next rebuilt. In browse state there is nothing to write.
void TClientDataSet::Post()
{
    CheckActive();
    if (fState == TDataSetState::dsEdit) {
        const int row = fOrder[std::size_t(fEditRecord)];
        if (!fTable.RowEquals(row, fEditBuffer)) {
            // The earlier values are saved only at the first change since the last exchange with
            // the server: 5 edited to 6 and then to 7 keeps 5 as the original, and the server is
            // sent the pair 5 and 7. An inserted row stays Inserted and needs no original.
            if (fStatus[std::size_t(row)] == RowStatus::Unmodified) {
                fOriginal[row] = fTable.Row(row);
                fStatus[std::size_t(row)] = RowStatus::Modified;
            }
            fTable.SetRow(row, fEditBuffer);
        }
        fState = TDataSetState::dsBrowse;
        fEditBuffer.clear();
        fEditRecord = -1;
        emit RecordChanged(RecNo());
        return;
    } else if (fState == TDataSetState::dsInsert) {
        const qsizetype row = AppendRecord(fEditBuffer, RowStatus::Inserted);
        fState = TDataSetState::dsBrowse;
        const int idx = static_cast<int>(fOrder.size()) - 1;
        // A new record that fails the filter is stored and will be sent, but does not show, and
        // the cursor remains where it was.
        if (Matches(row)) {
            fView.push_back(idx);
            fCursor = static_cast<int>(fView.size()) - 1;
            fEofFlag = fBofFlag = false;
        }
        fEditBuffer.clear();
        fEditRecord = -1;
        emit RecordsChanged();
        return;
    }
    fEditBuffer.clear();
    fEditRecord = -1;
}

void TClientDataSet::Cancel()
{
    // Leaving an edit has to be announced because the record may have been shown with the buffer's
    // values; a dropped insertion was not in the view.
    const bool wasEditing = fState == TDataSetState::dsEdit;
    if (fState == TDataSetState::dsEdit || fState == TDataSetState::dsInsert)
        fState = TDataSetState::dsBrowse;
    fEditBuffer.clear();
    fEditRecord = -1;
    if (wasEditing)
        emit RecordChanged(RecNo());
}

void TClientDataSet::Delete()
{
    CheckActive();
    CheckWritable();
    // An unposted record exists only in the buffer, so dropping the buffer is the whole deletion.
    if (fState == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    Cancel();
    const qsizetype row = CurrentRow();
    if (row < 0)
        throw EDataSetError(QStringLiteral("Набор данных %1 пуст: нечего удалять").arg(ProviderName));
    const int idx = fView[fCursor];
    const RowStatus status = fStatus[std::size_t(row)];
    // The server must be given the row as it knows it, so a modified row is recorded with its
    // original values. A row that was inserted here and not yet sent is simply forgotten, as the
    // server never had it.
    if (status == RowStatus::Modified)
        fDeleted.push_back(std::move(fOriginal[int(row)]));
    else if (status == RowStatus::Unmodified)
        fDeleted.push_back(fTable.Row(row));
    fOriginal.erase(int(row));
    fOrder.erase(fOrder.begin() + idx);
    const int keep = fCursor;
    // Positions after idx have moved down by one, so fView no longer fits fOrder and has to be
    // built again.
    RebuildView();
    if (fView.empty()) {
        fCursor = -1;
        fEofFlag = fBofFlag = true;
    } else {
        // The cursor keeps its position and so lands on the following record; when the last of 5
        // was deleted, it goes from 4 to 3.
        fCursor = std::min(keep, static_cast<int>(fView.size()) - 1);
        fEofFlag = fBofFlag = false;
    }
    emit RecordsChanged();
}

// Inserted rows deleted again before sending count neither here nor there, since they are in
// neither fOrder nor fDeleted.
int TClientDataSet::ChangeCount() const
{
    int n = static_cast<int>(fDeleted.size());
    for (const int row : fOrder)
        if (fStatus[std::size_t(row)] != RowStatus::Unmodified)
            ++n;
    return n;
}

// Posts a pending edit, sends all changes in one delta and then settles each row by the answer.
// Nothing local is altered before the answer, so if the call throws, all changes stay pending and
// can be sent again. Returns the server's error count, and 0 without a call when nothing has
// changed.
int TClientDataSet::ApplyUpdates(int maxErrors)
{
    CheckBrowse();
    fLastErrors.clear();
    if (!RemoteServer)
        throw EDataSetError(QStringLiteral("Набор данных %1 не связан с сервером").arg(ProviderName));
    TDelta d;
    // They lead from the k-th entry of a delta list back to its table row; the server's errors
    // name rows by that k and the kind of change.
    std::vector<int> insIdx, updIdx;
    for (const int row : fOrder) {
        const RowStatus status = fStatus[std::size_t(row)];
        if (status == RowStatus::Inserted) {
            d.Inserted.append(fTable.Row(row));
            insIdx.push_back(row);
        } else if (status == RowStatus::Modified) {
            d.Modified.append({fOriginal[row], fTable.Row(row)});
            updIdx.push_back(row);
        }
    }
    for (const TRow& r : fDeleted)
        d.Deleted.append(r);
    if (d.IsEmpty())
        return 0;

    const TApplyResult res = RemoteServer->ApplyProvider(ProviderName, fDefs, d, maxErrors);
    fLastErrors = res.Errors;
    auto failed = [&](const QString& kind, int row) {
        for (const TApplyError& e : res.Errors)
            if (e.Kind == kind && e.Row == row)
                return true;
        return false;
    };
    // Rows the server took become unmodified; refused rows stay pending.
    for (int k = 0; k < static_cast<int>(insIdx.size()); ++k) {
        if (failed(QStringLiteral("ins"), k))
            continue;
        const int row = insIdx[std::size_t(k)];
        // The server's version of the row replaces the local one where it was returned.
        if (k < res.InsertedRows.size())
            fTable.SetRow(row, res.InsertedRows[k]);
        fStatus[std::size_t(row)] = RowStatus::Unmodified;
    }
    for (int k = 0; k < static_cast<int>(updIdx.size()); ++k) {
        if (failed(QStringLiteral("upd"), k))
            continue;
        const int row = updIdx[std::size_t(k)];
        fStatus[std::size_t(row)] = RowStatus::Unmodified;
        // The accepted values are now the baseline, so a later edit must save its own original.
        fOriginal.erase(row);
    }
    std::vector<TRow> stillDeleted;
    for (int k = 0; k < static_cast<int>(fDeleted.size()); ++k)
        if (failed(QStringLiteral("del"), k))
            stillDeleted.push_back(fDeleted[k]);
    fDeleted.swap(stillDeleted);
    // The server may have filled in keys of inserted rows.
    if (!insIdx.empty())
        emit RecordsChanged();
    return res.ErrorCount;
}

// Returns to the last state agreed with the server: inserted rows leave the order, modified ones
// get their original values back, deleted ones return. Then the view is rebuilt and the cursor
// goes to the first record.
void TClientDataSet::CancelUpdates()
{
    if (!Active())
        return;
    Cancel();
    std::vector<int> kept;
    kept.reserve(fOrder.size() + fDeleted.size());
    for (const int row : fOrder) {
        RowStatus& status = fStatus[std::size_t(row)];
        if (status == RowStatus::Inserted)
            continue;
        if (status == RowStatus::Modified) {
            fTable.SetRow(row, fOriginal[row]);
            status = RowStatus::Unmodified;
        }
        kept.push_back(row);
    }
    fOriginal.clear();
    fOrder.swap(kept);
    // This must follow the swap, because AppendRecord adds to fOrder and the swap would discard
    // the addition. Restored rows become new table rows at the end, not at their former places.
    for (const TRow& d : fDeleted)
        AppendRecord(d, RowStatus::Unmodified);
    fDeleted.clear();
    Refilter();
}
