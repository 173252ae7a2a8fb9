#pragma once
// What a call prepared for a provider: the rows that `open` sends and, for a
// writable provider, where and how `apply` may write them.

#include "platform/remote/DataPacket.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

// The client data sets of the client; `open` of any other name is an error.
const QStringList& KnownProviders();
bool IsKnownProvider(const QString& name);

class TStorage;

// The stored values of a writable provider's rows as its prepare read them (by row key, then by
// lower-case column name, as the database gives them), brought up to date by the applies of the
// session that prepared them: what the client started from.
struct TRowsAsRead
{
    using TValues = QHash<QString, QVariant>; // by lower-case column name
    QHash<QString, TValues> Rows;
    // What the session itself last wrote, through whichever of its providers (by table and row
    // key): a value of its own is no other session's change.
    std::shared_ptr<QHash<QString, TValues>> Written;
};

struct TPreparedProvider
{
    TDataPacket Packet;
    // Where a long answer's rows go in parts as they are read, when the client takes parts
    // (empty when it does not): the rows of the parts, encoded, and how many they are.
    using TPartSink = std::function<void(const QList<TFieldDef>& fields, const QByteArray& rows, qsizetype count)>;
    // A large read-only answer read when it is opened, of the fields the open names (every
    // field when it names none), so that columns nobody reads are never read nor sent. Packet
    // then holds the fields it can give, and the rows after those sent as parts.
    using TRead = std::function<TPreparedProvider(TStorage& db, const QStringList& fields, const TPartSink& part)>;
    TRead Read;
    // Rows already in their wire form (Packet then holds only the fields): a
    // large read-only answer is encoded once, as it is read.
    bool Encoded = false;
    QByteArray EncodedRows;
    qsizetype EncodedCount = 0;

    // Writing. An empty Table makes the provider read-only.
    QString Table;
    QStringList KeyFields; // fields whose original values identify the row
    // A single integer key that the server assigns when an inserted row holds
    // null or a value <= 0 there.
    bool AutoKey = false;
    bool CanInsert = true;
    bool CanUpdate = true;
    bool CanDelete = true;
    // Fields that an update may not change (rights, identity).
    QStringList FixedFields;
    // Why a fixed field may not change, where a right it lacks is the reason (lower-case field
    // name -> why); the others are refused as fixed.
    QHash<QString, QString> FixedBecause;
    // column = value conditions added to every update and delete, and forced
    // on every insert: what the session may touch at all.
    QList<QPair<QString, QVariant>> Scope;
    // Fields whose null is stored as 0: columns where 0 means "none" (a line end bound to
    // nothing) and the client writes none as an empty value.
    QStringList NullAsZero;
    // Fields that a column of another name stores (field name -> column), where a provider
    // keeps the name its clients read.
    QHash<QString, QString> ColumnOf;
    // What a value written into a field must satisfy beyond its column's type, where another
    // table says what it may be (lower-case column name -> the check: empty when the value may
    // be stored, else the refusal). Every insert is checked, and every update that changes the
    // field.
    QHash<QString, std::function<QString(TStorage& db, const QVariant& value)>> ValueChecks;
    // When not empty, why the session may not write these rows: every row of an
    // apply is refused with it.
    QString WriteRefusal;
    // The model the rows were prepared in, named when an apply reaches beyond them; 0: none.
    int Model = 0;
    // What the rows held when they were prepared (KeepRowsAsRead); an update of a column that
    // another session has changed since is refused. Shared by the copies of the provider, so
    // that every open of the prepared rows starts from what this session last wrote. Null: no
    // such check (nothing to update, or a read-only session).
    std::shared_ptr<TRowsAsRead> AsRead;

    bool Writable() const { return !Table.isEmpty(); }

    static TPreparedProvider ReadOnly(TDataPacket p)
    {
        TPreparedProvider r;
        r.Packet = std::move(p);
        return r;
    }
    static TPreparedProvider ReadOnlyRead(QList<TFieldDef> fields, TRead read)
    {
        TPreparedProvider r;
        r.Packet.Fields = std::move(fields);
        r.Read = std::move(read);
        return r;
    }
    static TPreparedProvider ReadOnlyEncoded(QList<TFieldDef> fields, QByteArray rows, qsizetype count)
    {
        TPreparedProvider r;
        r.Packet.Fields = std::move(fields);
        r.Encoded = true;
        r.EncodedRows = std::move(rows);
        r.EncodedCount = count;
        return r;
    }
};

// The fields of `all` that `wanted` names (case-insensitive), in the order of `all`; every
// field when `wanted` is empty.
QList<TFieldDef> WantedFields(const QList<TFieldDef>& all, const QStringList& wanted);
// The packet cut to those fields.
TDataPacket WithFields(const TDataPacket& p, const QStringList& wanted);

// About how many bytes the values of a row take on the wire.
qint64 RowWireBytes(const TRow& row);
// Leaves the first rows of the packet whose values take at most `bytes`, and
// at least one row.
void TrimToBytes(TDataPacket& p, qint64 bytes);
