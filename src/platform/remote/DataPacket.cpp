/*
 * Turns a data set, its field list and its rows, into CBOR and back. Encoding has two routes:
 * EncodeDataPacket builds a QCborMap tree, while the rows-frame functions append bytes to one
 * buffer behind a four-byte big-endian length. Both lay a field out as [name, type, size, key
 * flag]. Decoding here works on the tree: DecodeDataPacket checks the field list first, since
 * DecodeRow needs the types to read the rows, and the first error ends it.
 */
#include "platform/remote/DataPacket.h"

#include "platform/remote/CborBytes.h"

#include <QSet>
#include <QtEndian>

int TDataPacket::FieldIndex(const QString& name) const
{
    for (int i = 0; i < Fields.size(); ++i)
        if (Fields[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Yields one value per field whatever the row's length: missing cells become null and surplus ones
// are dropped, so the count check in DecodeRow holds.
QCborArray EncodeRow(const QList<TFieldDef>& fields, const TRow& row)
{
    QCborArray a;
    for (int i = 0; i < fields.size(); ++i)
        a.append(TRemoteValue::PayloadToCbor(fields[i].Type, i < row.size() ? row[i] : QVariant()));
    return a;
}

// On a bad cell, out keeps the cells decoded before it; on a wrong shape or count it is left as it
// was. Use out only after true.
bool DecodeRow(const QList<TFieldDef>& fields, const QCborValue& c, TRow& out, QString& error)
{
    if (!c.isArray()) {
        error = QStringLiteral("строка данных не является массивом");
        return false;
    }
    const QCborArray a = c.toArray();
    if (a.size() != fields.size()) {
        error = QStringLiteral("в строке %1 значений вместо %2").arg(a.size()).arg(fields.size());
        return false;
    }
    out.clear();
    out.reserve(fields.size());
    for (int i = 0; i < fields.size(); ++i) {
        QVariant v;
        QString e;
        if (!TRemoteValue::PayloadFromCbor(fields[i].Type, a.at(i), v, &e)) {
            error = QStringLiteral("поле %1: %2").arg(fields[i].Name, e);
            return false;
        }
        out.append(v);
    }
    return true;
}

QCborMap EncodeDataPacket(const TDataPacket& p)
{
    QCborArray f;
    // The type travels as its enum number, so renumbering TValueType changes the format.
    for (const TFieldDef& d : p.Fields)
        f.append(QCborArray {d.Name, static_cast<qint64>(d.Type), d.Size, d.Key ? 1 : 0});
    QCborArray rows;
    for (const TRow& r : p.Rows)
        rows.append(EncodeRow(p.Fields, r));
    QCborMap m;
    m.insert(QStringLiteral("f"), f);
    m.insert(QStringLiteral("d"), rows);
    return m;
}

bool DecodeDataPacket(const QCborMap& m, TDataPacket& out, QString& error)
{
    out = TDataPacket();
    const QCborValue fv = m.value(QStringLiteral("f"));
    const QCborValue dv = m.value(QStringLiteral("d"));
    if (!fv.isArray() || !dv.isArray()) {
        error = QStringLiteral("набор данных без описания полей или строк");
        return false;
    }
    QSet<QString> names;
    for (const QCborValue& c : fv.toArray()) {
        const QCborArray a = c.toArray();
        if (!c.isArray() || a.size() != 4 || !a.at(0).isString() || !a.at(1).isInteger() || !a.at(2).isInteger() ||
            !a.at(3).isInteger()) {
            error = QStringLiteral("неверное описание поля");
            return false;
        }
        TFieldDef d;
        d.Name = a.at(0).toString();
        const qint64 t = a.at(1).toInteger();
        // The range is tested on the 64-bit number, before the cast could narrow it into a valid
        // type.
        if (t < 0 || t > 10 || !IsFieldType(static_cast<TValueType>(t))) {
            error = QStringLiteral("поле %1: недопустимый тип %2").arg(d.Name).arg(t);
            return false;
        }
        d.Type = static_cast<TValueType>(t);
        const qint64 size = a.at(2).toInteger();
        // The shift binds first: 1048576 passes, 1048577 is refused, and the cast to int below
        // loses nothing.
        if (size < 0 || size > 1 << 20) {
            error = QStringLiteral("поле %1: недопустимый размер").arg(d.Name);
            return false;
        }
        d.Size = static_cast<int>(size);
        // Only the lowest bit marks a key: 3 does, 2 does not.
        d.Key = (a.at(3).toInteger() & 1) != 0;
        // Names are compared in lower case, so "Id" after "ID" is a duplicate; FieldIndex ignores
        // case and could find only the first.
        const QString low = d.Name.toLower();
        if (d.Name.isEmpty() || names.contains(low)) {
            error = QStringLiteral("пустое или повторное имя поля \"%1\"").arg(d.Name);
            return false;
        }
        names.insert(low);
        out.Fields.append(d);
    }
    const QCborArray rows = dv.toArray();
    out.Rows.reserve(rows.size());
    for (const QCborValue& r : rows) {
        TRow row;
        if (!DecodeRow(out.Fields, r, row, error)) {
            out = TDataPacket();
            return false;
        }
        out.Rows.append(std::move(row));
    }
    return true;
}

namespace {
// Appends exactly one item on each path, nulls included, because the row head has already
// announced the number of cells.
void WritePayload(QByteArray& out, TValueType t, const QVariant& v)
{
    using namespace CborBytes;
    if (!v.isValid() || v.isNull())
        return AppendNull(out);
    switch (t) {
    case TValueType::Int32:
        return AppendInt(out, v.toInt());
    case TValueType::Int16:
        // The cast keeps the value within the 16 bits the frame reader accepts: 40000 goes out as
        // -25536.
        return AppendInt(out, static_cast<short>(v.toInt()));
    case TValueType::Byte:
        return AppendInt(out, static_cast<uchar>(v.toUInt()));
    case TValueType::WideString:
    case TValueType::Dispatch:
        return AppendText(out, v.toString());
    case TValueType::Bool16:
        return AppendBool(out, v.toBool());
    case TValueType::Single:
        return AppendDouble(out, static_cast<double>(v.toFloat()));
    case TValueType::Double:
        return AppendDouble(out, v.toDouble());
    case TValueType::DateTime:
        return AppendInt(out, v.toDateTime().toMSecsSinceEpoch());
    case TValueType::Bytes: {
        const QByteArray b = v.toByteArray();
        return AppendBytes(out, b.constData(), b.size());
    }
    case TValueType::Null:
        break;
    }
    AppendNull(out);
}

// The frame up to the head of its row array; the length prefix is left as room.
QByteArray RowsFrameHead(qint64 id, const QString& provider, const QList<TFieldDef>& fields, qsizetype rowCount,
    qsizetype reserve, bool more = false)
{
    using namespace CborBytes;
    QByteArray out;
    out.reserve(reserve + 64 + 32 * fields.size());
    out.append(4, '\0');
    // The count must match the pairs written below: k, id, p, f and d make 5, "more" makes 6.
    AppendHead(out, Map, more ? 6 : 5);
    AppendLatin1(out, "k");
    AppendLatin1(out, "rows");
    AppendLatin1(out, "id");
    AppendInt(out, id);
    AppendLatin1(out, "p");
    AppendText(out, provider);
    if (more) {
        AppendLatin1(out, "more");
        AppendBool(out, true);
    }
    AppendLatin1(out, "f");
    AppendHead(out, Array, static_cast<quint64>(fields.size()));
    for (const TFieldDef& d : fields) {
        AppendHead(out, Array, 4);
        AppendText(out, d.Name);
        AppendInt(out, static_cast<qint64>(d.Type));
        AppendInt(out, d.Size);
        AppendInt(out, d.Key ? 1 : 0);
    }
    // "d" stays last: the buffer ends at the head of the array, so rows can be appended directly,
    // and exactly rowCount of them must follow.
    AppendLatin1(out, "d");
    AppendHead(out, Array, static_cast<quint64>(rowCount));
    return out;
}

QByteArray Sealed(QByteArray out)
{
    // The length leaves out its own four bytes: a buffer of 104 bytes is stamped 100.
    qToBigEndian<quint32>(static_cast<quint32>(out.size() - 4), out.data());
    return out;
}
} // namespace

QByteArray EncodeRowsFrame(qint64 id, const QString& provider, const TDataPacket& p)
{
    QByteArray out = RowsFrameHead(id, provider, p.Fields, p.Rows.size(), 0);
    for (const TRow& r : p.Rows) {
        CborBytes::AppendHead(out, CborBytes::Array, static_cast<quint64>(p.Fields.size()));
        for (int i = 0; i < p.Fields.size(); ++i)
            WritePayload(out, p.Fields[i].Type, i < r.size() ? r[i] : QVariant());
    }
    return Sealed(std::move(out));
}

QByteArray EncodeRowsFrameHead(qint64 id, const QString& provider, const QList<TFieldDef>& fields, qsizetype rowCount,
    qsizetype rowBytes, bool more)
{
    QByteArray out = RowsFrameHead(id, provider, fields, rowCount, 0, more);
    // Counts rows that are not in this buffer: a 204-byte head with rowBytes 1000 is stamped 1200.
    // The caller must send exactly that many bytes next, or the reader looks for the following
    // frame in the wrong place.
    qToBigEndian<quint32>(static_cast<quint32>(out.size() - 4 + rowBytes), out.data());
    return out;
}

QByteArray EncodeRowsFrame(qint64 id, const QString& provider, const QList<TFieldDef>& fields, qsizetype rowCount,
    const QByteArray& encodedRows, bool more)
{
    // Passing the size of the rows reserves their room up front, so the append below need not
    // normally move the head.
    QByteArray out = RowsFrameHead(id, provider, fields, rowCount, encodedRows.size(), more);
    out.append(encodedRows);
    return Sealed(std::move(out));
}
