#include "platform/remote/ClientDataSet.h"

#include "platform/remote/SocketConnection.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

// ---- filter expressions ----

// A filter is a disjunction of conjunctions of comparisons "Field op Value".
struct TFilterExpr
{
    struct Cmp
    {
        int Field = -1;
        QString Op;
        QVariant Value; // double or QString
    };
    QList<QList<Cmp>> AnyOf;
};

namespace {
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

std::shared_ptr<const TFilterExpr> CompileFilter(const QString& text, const QList<TFieldDef>& defs)
{
    auto expr = std::make_shared<TFilterExpr>();
    if (text.trimmed().isEmpty())
        return expr;
    static const QRegularExpression orRx(QStringLiteral("\\s+or\\s+"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression andRx(QStringLiteral("\\s+and\\s+"), QRegularExpression::CaseInsensitiveOption);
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
            if (!ok)
                throw EDataSetError(QStringLiteral("Неверное значение в фильтре: %1").arg(m.captured(3)));
            all.append(c);
        }
        expr->AnyOf.append(all);
    }
    return expr;
}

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

bool TField::IsNull() const
{
    const QVariant& v = fDs->CurrentValue(fIndex);
    return !v.isValid() || v.isNull();
}
QVariant TField::Value() const
{
    return fDs->CurrentValue(fIndex);
}
int TField::AsInteger() const
{
    const QVariant& v = fDs->CurrentValue(fIndex);
    if (IsNull())
        return 0;
    if (fDef.Type == TValueType::Single || fDef.Type == TValueType::Double) {
        const double d = std::trunc(v.toDouble());
        if (!std::isfinite(d) || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
            throw EDataSetError(
                QStringLiteral("%1: значение %2 не помещается в целое").arg(fDef.Name).arg(v.toDouble()));
        return static_cast<int>(d);
    }
    if (fDef.Type == TValueType::WideString) {
        bool ok = false;
        const int i = v.toString().trimmed().toInt(&ok);
        if (!ok)
            throw EDataSetError(QStringLiteral("'%1' не является целым числом").arg(v.toString()));
        return i;
    }
    return v.toInt();
}
double TField::AsFloat() const
{
    if (IsNull())
        return 0.0;
    const QVariant& v = fDs->CurrentValue(fIndex);
    if (fDef.Type == TValueType::WideString) {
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
bool TField::AsBoolean() const
{
    if (IsNull())
        return false;
    const QVariant& v = fDs->CurrentValue(fIndex);
    if (fDef.Type == TValueType::Bool16)
        return v.toBool();
    if (fDef.Type == TValueType::WideString)
        return v.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    return v.toDouble() != 0.0;
}
QString TField::AsString() const
{
    if (IsNull())
        return {};
    const QVariant& v = fDs->CurrentValue(fIndex);
    switch (fDef.Type) {
    case TValueType::Bool16:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case TValueType::Byte:
        return QString::number(v.value<uchar>());
    case TValueType::Int16:
        return QString::number(v.value<short>());
    case TValueType::Single:
        return QString::number(v.toFloat(), 'g', 7);
    case TValueType::Double:
        return QString::number(v.toDouble(), 'g', 15);
    case TValueType::Bytes:
        return QString::fromLatin1(v.toByteArray());
    default:
        return v.toString();
    }
}
QDateTime TField::AsDateTime() const
{
    return IsNull() ? QDateTime() : fDs->CurrentValue(fIndex).toDateTime();
}
QByteArray TField::AsBytes() const
{
    return IsNull() ? QByteArray() : fDs->CurrentValue(fIndex).toByteArray();
}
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
    LoadPacket(RemoteServer->OpenProvider(ProviderName));
}

void TClientDataSet::LoadPacket(const TDataPacket& p)
{
    Close();
    fDefs = p.Fields;
    fFields.clear();
    ForgetNames();
    for (int i = 0; i < fDefs.size(); ++i)
        fFields.emplace_back(new TField(this, fDefs[i], i));
    fRecords.reserve(p.Rows.size());
    for (const TRow& r : p.Rows) {
        Record rec;
        rec.Values = r;
        while (rec.Values.size() < fDefs.size())
            rec.Values.append(QVariant());
        fRecords.push_back(std::move(rec));
    }
    fState = TDataSetState::dsBrowse;
    if (fFiltered)
        fCompiled = CompileFilter(Filter, fDefs);
    Refilter();
}

void TClientDataSet::Close()
{
    const bool wasActive = Active();
    fState = TDataSetState::dsInactive;
    fRecords.clear();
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

TField* TClientDataSet::FindField(const QString& name) const
{
    TNameHit& hit = fNameHits[(reinterpret_cast<quintptr>(name.constData()) >> 3) % kNameCache];
    if (hit.Field && hit.Name.constData() == name.constData() && hit.Name == name)
        return hit.Field;
    for (const auto& f : fFields)
        // Names of other lengths never match; skipping them halves the cost of a lookup.
        if (f->FieldName().size() == name.size() && f->FieldName().compare(name, Qt::CaseInsensitive) == 0) {
            hit = {name, f.get()};
            return f.get();
        }
    return nullptr;
}

TField* TClientDataSet::FindField(QLatin1String name) const
{
    TLatin1Hit& hit = fLatin1Hits[(reinterpret_cast<quintptr>(name.data()) >> 3) % kNameCache];
    if (hit.Field && hit.At == name.data() && QLatin1String(hit.Name) == name)
        return hit.Field;
    for (const auto& f : fFields)
        if (f->FieldName().size() == name.size() && f->FieldName().compare(name, Qt::CaseInsensitive) == 0) {
            hit = {name.data(), QByteArray(name.data(), name.size()), f.get()};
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

void TClientDataSet::CheckBrowse()
{
    CheckActive();
    if (fState == TDataSetState::dsEdit || fState == TDataSetState::dsInsert)
        Post();
}

const TClientDataSet::Record* TClientDataSet::CurrentRecord() const
{
    if (fCursor < 0 || fCursor >= static_cast<int>(fView.size()))
        return nullptr;
    return &fRecords[fView[fCursor]];
}
TClientDataSet::Record* TClientDataSet::CurrentRecord()
{
    return const_cast<Record*>(static_cast<const TClientDataSet*>(this)->CurrentRecord());
}

const QVariant& TClientDataSet::CurrentValue(int field) const
{
    static const QVariant kNull;
    CheckActive();
    if (fState == TDataSetState::dsEdit || fState == TDataSetState::dsInsert)
        return fEditBuffer[field];
    const Record* r = CurrentRecord();
    return r ? r->Values[field] : kNull;
}

void TClientDataSet::SetCurrentValue(int field, const QVariant& v)
{
    CheckActive();
    if (fState != TDataSetState::dsEdit && fState != TDataSetState::dsInsert)
        throw EDataSetError(QStringLiteral("Набор данных %1 не находится в режиме редактирования").arg(ProviderName));
    fEditBuffer[field] = v;
    if (fState == TDataSetState::dsEdit)
        emit RecordChanged(RecNo());
}

bool TClientDataSet::Matches(const Record& r) const
{
    if (!fFiltered || !fCompiled || fCompiled->AnyOf.isEmpty())
        return true;
    for (const auto& conj : fCompiled->AnyOf) {
        bool all = true;
        for (const auto& c : conj) {
            const QVariant& cell = r.Values[c.Field];
            bool cmpOk = true;
            if (!cell.isValid() || cell.isNull()) {
                all = false;
                break;
            }
            const int k = CompareForFilter(cell, c.Value, cmpOk);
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

void TClientDataSet::Refilter()
{
    fView.clear();
    fView.reserve(fRecords.size());
    for (int i = 0; i < static_cast<int>(fRecords.size()); ++i)
        if (Matches(fRecords[i]))
            fView.push_back(i);
    First();
    emit RecordsChanged();
}

void TClientDataSet::SetFiltered(bool on)
{
    if (on == fFiltered)
        return;
    if (Active())
        CheckBrowse();
    fFiltered = on;
    if (!Active())
        return;
    fCompiled = on ? CompileFilter(Filter, fDefs) : nullptr;
    Refilter();
}

void TClientDataSet::SetFilter(const QString& f)
{
    if (Active())
        CheckBrowse();
    Filter = f;
    if (Active() && fFiltered) {
        fCompiled = CompileFilter(Filter, fDefs);
        Refilter();
    }
}

QVariant TClientDataSet::RecordValue(int recNo, int field) const
{
    if (!Active() || recNo < 1 || recNo > static_cast<int>(fView.size()) || field < 0 || field >= fDefs.size())
        return {};
    const int rec = fView[recNo - 1];
    if (fState == TDataSetState::dsEdit && rec == fEditRecord)
        return fEditBuffer[field];
    return fRecords[rec].Values[field];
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
    CheckBrowse();
    if (n < 1 || n > static_cast<int>(fView.size()))
        return;
    fCursor = n - 1;
    fEofFlag = fBofFlag = false;
}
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

bool TClientDataSet::Locate(const QString& fieldName, const QVariant& value)
{
    CheckBrowse();
    const TField* f = FieldByName(fieldName);
    const QVariant want = Coerce(f->DataType(), value);
    for (int i = 0; i < static_cast<int>(fView.size()); ++i) {
        const QVariant& cell = fRecords[fView[i]].Values[f->Index()];
        const bool bothNull = (!cell.isValid() || cell.isNull()) && !want.isValid();
        if (bothNull || (want.isValid() && cell == want)) {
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
    if (fState == TDataSetState::dsEdit || fState == TDataSetState::dsInsert)
        return;
    const Record* r = CurrentRecord();
    if (!r)
        throw EDataSetError(QStringLiteral("Набор данных %1 пуст: нечего редактировать").arg(ProviderName));
    fEditBuffer = r->Values;
    fEditRecord = fView[fCursor];
    fState = TDataSetState::dsEdit;
}

void TClientDataSet::Append()
{
    CheckBrowse();
    fEditBuffer = TRow(fDefs.size());
    fEditRecord = -1;
    fState = TDataSetState::dsInsert;
}

void TClientDataSet::Post()
{
    CheckActive();
    if (fState == TDataSetState::dsEdit) {
        Record& r = fRecords[fEditRecord];
        if (r.Values != fEditBuffer) {
            if (r.Status == RowStatus::Unmodified) {
                r.Original = r.Values;
                r.Status = RowStatus::Modified;
            }
            r.Values = fEditBuffer;
        }
        fState = TDataSetState::dsBrowse;
        fEditBuffer.clear();
        fEditRecord = -1;
        emit RecordChanged(RecNo());
        return;
    } else if (fState == TDataSetState::dsInsert) {
        Record r;
        r.Values = fEditBuffer;
        r.Status = RowStatus::Inserted;
        fRecords.push_back(std::move(r));
        fState = TDataSetState::dsBrowse;
        const int idx = static_cast<int>(fRecords.size()) - 1;
        if (Matches(fRecords.back())) {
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
    if (fState == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    Cancel();
    const Record* r = CurrentRecord();
    if (!r)
        throw EDataSetError(QStringLiteral("Набор данных %1 пуст: нечего удалять").arg(ProviderName));
    const int idx = fView[fCursor];
    if (r->Status != RowStatus::Inserted)
        fDeleted.push_back(r->Status == RowStatus::Modified ? r->Original : r->Values);
    fRecords.erase(fRecords.begin() + idx);
    const int keep = fCursor;
    fView.clear();
    for (int i = 0; i < static_cast<int>(fRecords.size()); ++i)
        if (Matches(fRecords[i]))
            fView.push_back(i);
    if (fView.empty()) {
        fCursor = -1;
        fEofFlag = fBofFlag = true;
    } else {
        fCursor = std::min(keep, static_cast<int>(fView.size()) - 1);
        fEofFlag = fBofFlag = false;
    }
    emit RecordsChanged();
}

int TClientDataSet::ChangeCount() const
{
    int n = static_cast<int>(fDeleted.size());
    for (const Record& r : fRecords)
        if (r.Status != RowStatus::Unmodified)
            ++n;
    return n;
}

int TClientDataSet::ApplyUpdates(int maxErrors)
{
    CheckBrowse();
    fLastErrors.clear();
    if (!RemoteServer)
        throw EDataSetError(QStringLiteral("Набор данных %1 не связан с сервером").arg(ProviderName));
    TDelta d;
    std::vector<int> insIdx, updIdx;
    for (int i = 0; i < static_cast<int>(fRecords.size()); ++i) {
        const Record& r = fRecords[i];
        if (r.Status == RowStatus::Inserted) {
            d.Inserted.append(r.Values);
            insIdx.push_back(i);
        } else if (r.Status == RowStatus::Modified) {
            d.Modified.append({r.Original, r.Values});
            updIdx.push_back(i);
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
        Record& r = fRecords[insIdx[k]];
        if (k < res.InsertedRows.size())
            r.Values = res.InsertedRows[k];
        r.Status = RowStatus::Unmodified;
        r.Original.clear();
    }
    for (int k = 0; k < static_cast<int>(updIdx.size()); ++k) {
        if (failed(QStringLiteral("upd"), k))
            continue;
        Record& r = fRecords[updIdx[k]];
        r.Status = RowStatus::Unmodified;
        r.Original.clear();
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

void TClientDataSet::CancelUpdates()
{
    if (!Active())
        return;
    Cancel();
    std::vector<Record> kept;
    for (Record& r : fRecords) {
        if (r.Status == RowStatus::Inserted)
            continue;
        if (r.Status == RowStatus::Modified) {
            r.Values = r.Original;
            r.Original.clear();
            r.Status = RowStatus::Unmodified;
        }
        kept.push_back(std::move(r));
    }
    for (TRow& d : fDeleted) {
        Record r;
        r.Values = std::move(d);
        kept.push_back(std::move(r));
    }
    fDeleted.clear();
    fRecords.swap(kept);
    Refilter();
}
