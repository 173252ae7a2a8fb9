#include "storage/Apply.h"

#include "storage/Limits.h"

#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <optional>

const QString kReadOnlySessionMessage = QStringLiteral("Сеанс открыт только для чтения: изменение данных запрещено");

namespace {

const QString kNotFound = QStringLiteral("Запись не найдена");
// The rows of its own writes a session keeps at most (TRowsAsRead::Written).
constexpr qsizetype kWrittenRowsKept = 200000;

// Two values as the database gives them, alike when they hold the same: numbers of either
// storage class by value (a real to within its last digits), texts and blobs by content.
bool SameStored(const QVariant& a, const QVariant& b)
{
    const bool aNull = a.isNull(), bNull = b.isNull();
    if (aNull || bNull)
        return aNull == bNull;
    auto number = [](const QVariant& v) {
        switch (v.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::UChar:
        case QMetaType::Float:
        case QMetaType::Double:
            return true;
        default:
            return false;
        }
    };
    if (number(a) && number(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x == y || std::abs(x - y) <= 1e-12 * std::max(std::abs(x), std::abs(y));
    }
    if (a.typeId() == QMetaType::QByteArray || b.typeId() == QMetaType::QByteArray)
        return a.toByteArray() == b.toByteArray();
    return a.toString() == b.toString();
}

class TWriter
{
public:
    TWriter(TStorage& db, const TPreparedProvider& p) : fDb(db), fP(p)
    {
        fTable = FindTable(p.Table);
        if (!fTable)
            throw EStorageError(QStringLiteral("Нет таблицы %1").arg(p.Table));
        fView = IsView(p.Table);
        const QList<TFieldDef>& fields = p.Packet.Fields;
        for (const TFieldDef& f : fields)
            fColumn.append(fTable->Column(p.ColumnOf.value(f.Name, f.Name)));
        for (const QString& k : p.KeyFields) {
            const int i = p.Packet.FieldIndex(k);
            if (i < 0 || !fColumn[i])
                throw EStorageError(QStringLiteral("Ключевое поле %1 не записывается в %2").arg(k, p.Table));
            fKeys.append(i);
        }
        for (const auto& s : p.Scope)
            if (!fTable->Column(s.first))
                throw EStorageError(QStringLiteral("Нет поля %1 в таблице %2").arg(s.first, p.Table));
        for (const TRow& r : p.Packet.Rows)
            fSent.insert(KeyOf(r));
    }

    // Each returns an empty string on success, else the refusal.
    QString Delete(const TRow& o)
    {
        if (!fP.CanDelete || fView)
            return QStringLiteral("Удаление записей запрещено");
        if (const QString foreign = NotSent(o); !foreign.isEmpty())
            return foreign;
        QVariantList params;
        const QString where = Where(o, params);
        if (where.isEmpty())
            return QStringLiteral("Нет ключевых полей для поиска записи");
        return Run(QStringLiteral("DELETE FROM %1 WHERE %2").arg(QuoteIdent(fTable->Name), where), params, true);
    }

    QString Update(const TRow& o, const TRow& n)
    {
        if (!fP.CanUpdate)
            return QStringLiteral("Изменение записей запрещено");
        if (const QString big = TooLarge(n); !big.isEmpty())
            return big;
        if (const QString foreign = NotSent(o); !foreign.isEmpty())
            return foreign;
        QStringList sets;
        QVariantList params;
        QList<int> changing;
        for (int i = 0; i < fColumn.size(); ++i) {
            if (!fColumn[i] || Cell(o, i) == Cell(n, i))
                continue;
            const QString& name = fColumn[i]->Name;
            if (fKeys.contains(i))
                return QStringLiteral("Ключевое поле %1 изменять нельзя").arg(name);
            if (fP.FixedFields.contains(name, Qt::CaseInsensitive) || InScope(name))
                return fP.FixedBecause.value(name.toLower(), QStringLiteral("Поле %1 изменять нельзя").arg(name));
            if (const QString refused = Checked(name, Written(n, i)); !refused.isEmpty())
                return refused;
            sets.append(QuoteIdent(name) + QStringLiteral(" = ?"));
            params.append(TStorage::ToSql(fColumn[i]->Type, Written(n, i)));
            changing.append(i);
        }
        QVariantList keys;
        const QString where = Where(o, keys);
        if (where.isEmpty())
            return QStringLiteral("Нет ключевых полей для поиска записи");
        // Nothing changed: the row only has to exist. A view's update counts no rows (its
        // triggers write them), so its row is looked for first.
        if (sets.isEmpty() || fView) {
            if (!fDb.Exec(QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(QuoteIdent(fTable->Name), where), keys)
                     .next())
                return kNotFound;
            if (sets.isEmpty())
                return {};
        }
        if (const QString changed = ChangedSinceRead(o, n, changing); !changed.isEmpty())
            return changed;
        if (const QString err = Run(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                        .arg(QuoteIdent(fTable->Name), sets.join(QStringLiteral(", ")), where),
                params + keys, !fView);
            !err.isEmpty())
            return err;
        // What this session wrote is what its next update of the row starts from.
        if (fP.AsRead)
            if (const std::optional<QVariantList> now = StoredValues(o, changing))
                for (int j = 0; j < changing.size(); ++j)
                    KeepWritten(o, fColumn[changing[j]]->Name.toLower(), now->at(j));
        return {};
    }

    // Keeps what the prepared rows hold now in the columns an update may change, read in
    // chunks of rows by their keys.
    void KeepAsRead(TRowsAsRead& read) const
    {
        QList<int> columns;
        QSet<QString> names;
        for (int i = 0; i < fColumn.size(); ++i) {
            if (!fColumn[i] || fKeys.contains(i) || fP.FixedFields.contains(fColumn[i]->Name, Qt::CaseInsensitive) ||
                InScope(fColumn[i]->Name) || names.contains(fColumn[i]->Name.toLower()))
                continue;
            names.insert(fColumn[i]->Name.toLower());
            columns.append(i);
        }
        const QList<TRow>& rows = fP.Packet.Rows;
        if (columns.isEmpty() || fKeys.isEmpty() || rows.isEmpty())
            return;
        QStringList select;
        for (int i : fKeys)
            select.append(QuoteIdent(fColumn[i]->Name));
        for (int i : columns)
            select.append(QuoteIdent(fColumn[i]->Name));
        constexpr qsizetype kChunk = 200;
        for (qsizetype from = 0; from < rows.size(); from += kChunk) {
            QStringList any;
            QVariantList params;
            for (qsizetype r = from; r < std::min(rows.size(), from + kChunk); ++r) {
                QStringList key;
                for (int i : fKeys) {
                    key.append(QuoteIdent(fColumn[i]->Name) + QStringLiteral(" = ?"));
                    params.append(TStorage::ToSql(fColumn[i]->Type, Cell(rows[r], i)));
                }
                any.append(QLatin1Char('(') + key.join(QStringLiteral(" AND ")) + QLatin1Char(')'));
            }
            QString where = QLatin1Char('(') + any.join(QStringLiteral(" OR ")) + QLatin1Char(')');
            for (const auto& s : fP.Scope) {
                where += QStringLiteral(" AND %1 = ?").arg(QuoteIdent(fTable->Column(s.first)->Name));
                params.append(s.second);
            }
            QSqlQuery q = fDb.Exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                                       .arg(select.join(QStringLiteral(", ")), QuoteIdent(fTable->Name), where),
                params);
            while (q.next()) {
                TRow key(fColumn.size());
                for (int k = 0; k < fKeys.size(); ++k)
                    key[fKeys[k]] = TStorage::ToPayload(fP.Packet.Fields[fKeys[k]].Type, q.value(k));
                QHash<QString, QVariant>& values = read.Rows[KeyOf(key)];
                for (int j = 0; j < columns.size(); ++j)
                    values.insert(fColumn[columns[j]]->Name.toLower(), q.value(int(fKeys.size()) + j));
            }
        }
    }

    QString Insert(const TRow& r, TRow& stored)
    {
        if (!fP.CanInsert || fView)
            return QStringLiteral("Добавление записей запрещено");
        if (const QString big = TooLarge(r); !big.isEmpty())
            return big;
        QStringList cols;
        QVariantList params;
        for (int i = 0; i < fColumn.size(); ++i) {
            if (!fColumn[i] || InScope(fColumn[i]->Name))
                continue;
            const QVariant v = Written(r, i);
            if (fP.AutoKey && fKeys.size() == 1 && fKeys[0] == i && (!v.isValid() || v.toLongLong() <= 0))
                continue;
            if (const QString refused = Checked(fColumn[i]->Name, v); !refused.isEmpty())
                return refused;
            cols.append(QuoteIdent(fColumn[i]->Name));
            params.append(TStorage::ToSql(fColumn[i]->Type, v));
        }
        for (const auto& s : fP.Scope) {
            cols.append(QuoteIdent(fTable->Column(s.first)->Name));
            params.append(s.second);
        }
        const QString sql = cols.isEmpty()
            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(QuoteIdent(fTable->Name))
            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(QuoteIdent(fTable->Name), cols.join(QStringLiteral(", ")),
                      QStringList(cols.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
        std::optional<QSqlQuery> q;
        try {
            q.emplace(fDb.Exec(sql, params));
        } catch (const EStorageError& e) {
            return QStringLiteral("Ошибка записи: %1").arg(e.Message());
        }
        // Read back what was stored (keys and defaults the database assigned).
        stored = r;
        QStringList readCols;
        QList<int> readIdx;
        for (int i = 0; i < fColumn.size(); ++i) {
            if (!fColumn[i])
                continue;
            readCols.append(QuoteIdent(fColumn[i]->Name));
            readIdx.append(i);
        }
        if (readCols.isEmpty())
            return {};
        QSqlQuery back = fDb.Exec(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                                      .arg(readCols.join(QStringLiteral(", ")), QuoteIdent(fTable->Name)),
            {q->lastInsertId()});
        if (back.next()) {
            while (stored.size() < fColumn.size())
                stored.append(QVariant());
            for (int j = 0; j < readIdx.size(); ++j)
                stored[readIdx[j]] = TStorage::ToPayload(fColumn[readIdx[j]]->Type, back.value(j));
            // A later update of the row within this open starts from what was stored.
            if (fP.AsRead)
                for (int j = 0; j < readIdx.size(); ++j)
                    KeepWritten(stored, fColumn[readIdx[j]]->Name.toLower(), back.value(j));
        }
        return {};
    }

private:
    static QVariant Cell(const TRow& r, int i) { return i < r.size() ? r[i] : QVariant(); }

    // The row's key values as one text, alike for the types a value arrives in.
    QString KeyOf(const TRow& r) const
    {
        QStringList parts;
        for (int i : fKeys) {
            const QVariant v = Cell(r, i);
            parts << (v.isNull() ? QStringLiteral("\u2205") : v.toString());
        }
        return parts.join(QLatin1Char('\x1f'));
    }

    // An update or delete reaches only a row that the prepare sent (or an earlier insert of
    // this open stored): a key sent back that names another row, of another object, network or
    // model, is refused whatever the provider's scope would let through.
    QString NotSent(const TRow& o) const
    {
        if (fSent.contains(KeyOf(o)))
            return {};
        QStringList key;
        for (int i : fKeys)
            key << Cell(o, i).toString();
        const QString where = fP.Model > 0 ? QStringLiteral(" объекта/варианта %1").arg(fP.Model) : QString();
        return QStringLiteral("Запись %1 не входит в данные%2, подготовленные для записи")
            .arg(key.join(QLatin1Char(',')), where);
    }

    // The value written for a cell: a null in a NullAsZero field is 0, and a
    // null text is the empty text, since a cleared text field arrives as null and
    // every text column holds '' for "nothing".
    QVariant Written(const TRow& r, int i) const { return fColumn[i] ? Plain(i, Cell(r, i)) : Cell(r, i); }

    // A blob above the stored limit would make every later load of the row too
    // large to send; it is refused here with its size.
    QString TooLarge(const TRow& r) const
    {
        for (int i = 0; i < fColumn.size(); ++i) {
            if (!fColumn[i] || fColumn[i]->Type != TValueType::Bytes)
                continue;
            const qint64 size = Cell(r, i).toByteArray().size();
            if (size > Limits::kMaxBlobBytes)
                return QStringLiteral("Значение поля %1 слишком велико: %2 байт (допускается не более %3 байт)")
                    .arg(fColumn[i]->Name)
                    .arg(size)
                    .arg(Limits::kMaxBlobBytes);
        }
        return {};
    }

    // The refusal of the provider's check of the field, empty when it has none or passes.
    QString Checked(const QString& column, const QVariant& value) const
    {
        const auto check = fP.ValueChecks.constFind(column.toLower());
        return check == fP.ValueChecks.cend() ? QString() : (*check)(fDb, value);
    }

    bool InScope(const QString& column) const
    {
        for (const auto& s : fP.Scope)
            if (s.first.compare(column, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }

    // The columns of `changing` whose stored value is no longer the one the client read (nor the
    // one this update writes), named in a refusal; empty when none is. Columns the update
    // leaves alone are not compared: edits of other fields of the row by others stand.
    QString ChangedSinceRead(const TRow& o, const TRow& n, const QList<int>& changing) const
    {
        if (!fP.AsRead)
            return {};
        const auto read = fP.AsRead->Rows.constFind(KeyOf(o));
        if (read == fP.AsRead->Rows.cend())
            return {};
        const std::optional<QVariantList> now = StoredValues(o, changing);
        if (!now)
            return {}; // the update itself finds no row
        const TRowsAsRead::TValues own =
            fP.AsRead->Written ? fP.AsRead->Written->value(WrittenKey(o)) : TRowsAsRead::TValues();
        QStringList changed;
        for (int j = 0; j < changing.size(); ++j) {
            const int i = changing[j];
            const QString column = fColumn[i]->Name.toLower();
            const QVariant stored = Plain(i, now->at(j));
            const auto was = read->constFind(column);
            const auto mine = own.constFind(column);
            if (was == read->cend() || SameStored(stored, Plain(i, *was)) ||
                SameStored(stored, TStorage::ToSql(fColumn[i]->Type, Written(n, i))) ||
                (mine != own.cend() && SameStored(stored, Plain(i, *mine))))
                continue;
            changed.append(fP.Packet.Fields[i].Name);
        }
        if (changed.isEmpty())
            return {};
        return changed.size() == 1
            ? QStringLiteral("Поле %1 уже изменено другим пользователем после того, как данные были прочитаны: "
                             "изменение не записано, откройте данные заново")
                  .arg(changed.constFirst())
            : QStringLiteral("Поля %1 уже изменены другим пользователем после того, как данные были прочитаны: "
                             "изменения не записаны, откройте данные заново")
                  .arg(changed.join(QStringLiteral(", ")));
    }

    // The row of the session's own writes that the key values of `row` name.
    QString WrittenKey(const TRow& row) const { return fTable->Name.toLower() + QLatin1Char('\x1e') + KeyOf(row); }

    // The value this session now finds stored in a column of the row: where the row's next
    // update through this provider starts from, and no other session's change through any other.
    void KeepWritten(const TRow& row, const QString& column, const QVariant& value) const
    {
        fP.AsRead->Rows[KeyOf(row)].insert(column, value);
        if (!fP.AsRead->Written)
            return;
        // A session that writes without end forgets what it wrote before rather than grow without end.
        if (fP.AsRead->Written->size() >= kWrittenRowsKept)
            fP.AsRead->Written->clear();
        (*fP.AsRead->Written)[WrittenKey(row)].insert(column, value);
    }

    // A value as the field's writes take it: an empty text for a null text, 0 for a null where
    // the field's null is 0.
    QVariant Plain(int i, const QVariant& v) const
    {
        if (!v.isNull())
            return v;
        if (fP.NullAsZero.contains(fColumn[i]->Name, Qt::CaseInsensitive))
            return 0;
        if (fColumn[i]->Type == TValueType::WideString)
            return QString(QLatin1String(""));
        return v;
    }

    // The stored values of the columns of `fields` in the row the original key values name
    // (within the scope); none when there is no such row.
    std::optional<QVariantList> StoredValues(const TRow& original, const QList<int>& fields) const
    {
        QStringList cols;
        for (int i : fields)
            cols.append(QuoteIdent(fColumn[i]->Name));
        QVariantList params;
        const QString where = Where(original, params);
        QSqlQuery q = fDb.Exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                                   .arg(cols.join(QStringLiteral(", ")), QuoteIdent(fTable->Name), where),
            params);
        if (!q.next())
            return std::nullopt;
        QVariantList values;
        for (int j = 0; j < fields.size(); ++j)
            values.append(q.value(j));
        return values;
    }

    // Conditions on the original key values and the scope; appends their parameters.
    QString Where(const TRow& original, QVariantList& params) const
    {
        if (fKeys.isEmpty())
            return {};
        QStringList conds;
        for (int i : fKeys) {
            conds.append(QuoteIdent(fColumn[i]->Name) + QStringLiteral(" = ?"));
            params.append(TStorage::ToSql(fColumn[i]->Type, Cell(original, i)));
        }
        for (const auto& s : fP.Scope) {
            conds.append(QuoteIdent(fTable->Column(s.first)->Name) + QStringLiteral(" = ?"));
            params.append(s.second);
        }
        return conds.join(QStringLiteral(" AND "));
    }

    QString Run(const QString& sql, const QVariantList& params, bool mustTouch)
    {
        try {
            QSqlQuery q = fDb.Exec(sql, params);
            if (mustTouch && q.numRowsAffected() < 1)
                return kNotFound;
            return {};
        } catch (const EStorageError& e) {
            return QStringLiteral("Ошибка записи: %1").arg(e.Message());
        }
    }

    TStorage& fDb;
    const TPreparedProvider& fP;
    const TTableDef* fTable = nullptr;
    QList<const TColumnDef*> fColumn; // per packet field: its table column, or nullptr
    QList<int> fKeys; // packet indices of the key fields
    QSet<QString> fSent; // the keys of the rows sent
    bool fView = false; // rows are only updated, through the view's triggers
};

} // namespace

void KeepRowsAsRead(
    TStorage& db, TPreparedProvider& provider, std::shared_ptr<QHash<QString, TRowsAsRead::TValues>> written)
{
    provider.AsRead = std::make_shared<TRowsAsRead>();
    provider.AsRead->Written = std::move(written);
    TWriter(db, provider).KeepAsRead(*provider.AsRead);
}

TApplyResult ApplyDelta(
    TStorage& db, const TPreparedProvider& provider, const TDelta& delta, int maxErrors, bool readOnlySession)
{
    TApplyResult res;
    res.InsertedRows = delta.Inserted; // a refused insert answers with the row as sent

    struct TOp
    {
        QString Kind;
        int Row;
    };
    QList<TOp> ops;
    for (int i = 0; i < delta.Deleted.size(); ++i)
        ops.append({QStringLiteral("del"), i});
    for (int i = 0; i < delta.Modified.size(); ++i)
        ops.append({QStringLiteral("upd"), i});
    for (int i = 0; i < delta.Inserted.size(); ++i)
        ops.append({QStringLiteral("ins"), i});

    auto refuse = [&res](const TOp& op, const QString& msg) {
        ++res.ErrorCount;
        res.Errors.append({op.Kind, op.Row, msg});
    };

    if (readOnlySession || !provider.WriteRefusal.isEmpty()) {
        const QString why = readOnlySession ? kReadOnlySessionMessage : provider.WriteRefusal;
        for (const TOp& op : ops)
            refuse(op, why);
        return res;
    }

    TWriter w(db, provider);
    db.Begin();
    try {
        bool stopped = false;
        for (const TOp& op : ops) {
            if (stopped) {
                refuse(op, QStringLiteral("Не выполнено: превышено допустимое число ошибок (%1)").arg(maxErrors));
                continue;
            }
            QString err;
            if (op.Kind == QLatin1String("del"))
                err = w.Delete(delta.Deleted[op.Row]);
            else if (op.Kind == QLatin1String("upd"))
                err = w.Update(delta.Modified[op.Row].first, delta.Modified[op.Row].second);
            else
                err = w.Insert(delta.Inserted[op.Row], res.InsertedRows[op.Row]);
            if (err.isEmpty())
                continue;
            refuse(op, err);
            if (maxErrors >= 0 && res.ErrorCount > maxErrors)
                stopped = true;
        }
        db.Commit();
    } catch (...) {
        db.Rollback();
        throw;
    }
    return res;
}
