#pragma once
// Data sets as they travel between server and client (docs/protocol.md).

#include "platform/remote/RemoteValue.h"

#include <QCborArray>
#include <QCborMap>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

struct TFieldDef
{
    QString Name;
    TValueType Type = TValueType::Int32;
    int Size = 0;
    bool Key = false;
};

using TRow = QList<QVariant>; // one payload per field; an invalid QVariant is null

struct TDataPacket
{
    QList<TFieldDef> Fields;
    QList<TRow> Rows;

    int FieldIndex(const QString& name) const; // case-insensitive, -1 when absent
};

QCborMap EncodeDataPacket(const TDataPacket& p); // members "f" and "d"
bool DecodeDataPacket(const QCborMap& m, TDataPacket& out, QString& error);

// A whole "rows" frame (length prefix included), written straight from the
// packet without building a CBOR tree: fields come before rows, so that the
// reader can decode the rows as they stream by.
QByteArray EncodeRowsFrame(qint64 id, const QString& provider, const TDataPacket& p);
// The same with rows encoded beforehand: encodedRows holds rowCount CBOR arrays
// one after another, each with one payload per field. With more, the frame is a part of a
// longer answer and says so ("more": true); the parts after it follow.
QByteArray EncodeRowsFrame(qint64 id, const QString& provider, const QList<TFieldDef>& fields, qsizetype rowCount,
    const QByteArray& encodedRows, bool more = false);
// The frame of EncodeRowsFrame up to its rows, its length counting rowBytes of rows after it:
// the head and the rows written one after the other make the frame without a copy of the rows.
QByteArray EncodeRowsFrameHead(qint64 id, const QString& provider, const QList<TFieldDef>& fields, qsizetype rowCount,
    qsizetype rowBytes, bool more = false);

QCborArray EncodeRow(const QList<TFieldDef>& fields, const TRow& row);
bool DecodeRow(const QList<TFieldDef>& fields, const QCborValue& c, TRow& out, QString& error);

// The changes of a client data set sent by ApplyUpdates.
struct TDelta
{
    QList<TRow> Inserted;
    QList<QPair<TRow, TRow>> Modified; // original, new
    QList<TRow> Deleted; // original values

    bool IsEmpty() const { return Inserted.isEmpty() && Modified.isEmpty() && Deleted.isEmpty(); }
};

struct TApplyError
{
    QString Kind; // "ins", "upd" or "del"
    int Row = 0; // index within its kind
    QString Message;
};

struct TApplyResult
{
    int ErrorCount = 0;
    QList<TApplyError> Errors;
    QList<TRow> InsertedRows; // stored values of inserted rows, in order sent
};
