#include "platform/remote/Frame.h"

#include "platform/remote/DataPacket.h"
#include "platform/remote/RowTable.h"

#include <QCborStreamReader>
#include <QCborValue>
#include <QtEndian>

#include <cmath>
#include <limits>

QByteArray EncodeFrame(const QCborMap& frame)
{
    const QByteArray payload = frame.toCborValue().toCbor();
    QByteArray out;
    out.resize(4);
    qToBigEndian<quint32>(static_cast<quint32>(payload.size()), out.data());
    out.append(payload);
    return out;
}

namespace {
bool ReadError(QCborStreamReader& reader, QString& error)
{
    if (reader.lastError() == QCborError::NoError)
        return false;
    error = QStringLiteral("неверный формат кадра (%1)").arg(reader.lastError().toString());
    return true;
}

// A text or byte string read whole, chunk by chunk, when its field takes one.
template <typename TString, typename TReadChunk>
bool ReadStringCell(
    QCborStreamReader& reader, bool fits, TValueType type, TReadChunk readChunk, TColumn& out, QString& error)
{
    if (!fits) {
        error = QStringLiteral("значение не соответствует типу %1").arg(ValueTypeName(type));
        return false;
    }
    TString s;
    auto r = readChunk();
    while (r.status == QCborStreamReader::Ok) {
        s += r.data;
        r = readChunk();
    }
    if (r.status == QCborStreamReader::Error) {
        if (!ReadError(reader, error))
            error = QStringLiteral("неверный формат кадра");
        return false;
    }
    out.Append(s);
    return true;
}

// A whole-number or real scalar of the usual field types, appended straight to the column;
// false (nothing read) for anything the general path must check and report.
bool ReadPlainScalar(QCborStreamReader& reader, TColumn& out)
{
    const TValueType type = out.Type();
    if (reader.isNull()) {
        out.AppendNull();
        return true;
    }
    if (out.Kind() == TColumn::TKind::Any)
        return false;
    double real = 0;
    if (reader.isUnsignedInteger() || reader.isNegativeInteger()) {
        qint64 i = 0;
        if (reader.isUnsignedInteger()) {
            const quint64 u = reader.toUnsignedInteger();
            if (u > quint64(std::numeric_limits<qint64>::max()))
                return false;
            i = qint64(u);
        } else {
            const quint64 n = quint64(reader.toNegativeInteger()); // the value is -n
            if (n - 1 > quint64(std::numeric_limits<qint64>::max()))
                return false;
            i = -qint64(n - 1) - 1;
        }
        switch (type) {
        case TValueType::Int32:
            if (i < std::numeric_limits<qint32>::min() || i > std::numeric_limits<qint32>::max())
                return false;
            out.AppendInt(qint32(i));
            return true;
        case TValueType::Int16:
            if (i < -32768 || i > 32767)
                return false;
            out.AppendInt(qint32(i));
            return true;
        case TValueType::Byte:
            if (i < 0 || i > 255)
                return false;
            out.AppendInt(qint32(i));
            return true;
        case TValueType::Double:
        case TValueType::Single:
            real = double(i);
            break;
        default:
            return false;
        }
    } else if (reader.isDouble() && (type == TValueType::Double || type == TValueType::Single)) {
        real = reader.toDouble();
    } else if (reader.isBool() && type == TValueType::Bool16) {
        out.AppendInt(reader.toBool() ? 1 : 0);
        return true;
    } else {
        return false;
    }
    if (type == TValueType::Single) {
        // Beyond a Single's range is refused by the general path.
        if (std::isfinite(real) && std::fabs(real) > double(std::numeric_limits<float>::max()))
            return false;
        real = double(float(real));
    }
    out.AppendReal(real);
    return true;
}

// A short text read whole into a buffer on the stack: rows carry many of them, most empty.
// False (nothing read) when the general path is to read it.
bool ReadShortText(QCborStreamReader& reader, TColumn& out, QString& error, bool& ok)
{
    constexpr qsizetype kShort = 256;
    if (!reader.isString() || !reader.isLengthKnown() || reader.length() >= quint64(kShort) ||
        (out.Type() != TValueType::WideString && out.Type() != TValueType::Dispatch))
        return false;
    char buf[kShort];
    qsizetype n = 0;
    auto r = reader.readStringChunk(buf, kShort);
    while (r.status == QCborStreamReader::Ok) {
        n += r.data;
        r = reader.readStringChunk(buf + n, kShort - n);
    }
    if (r.status == QCborStreamReader::Error || !QByteArrayView(buf, n).isValidUtf8()) {
        if (!ReadError(reader, error))
            error =
                QStringLiteral("неверный формат кадра (%1)").arg(QCborError {QCborError::InvalidUtf8String}.toString());
        ok = false;
        return true;
    }
    // As the general path: an empty text is a null string.
    out.AppendText(n == 0 ? QString() : QString::fromUtf8(buf, n));
    ok = true;
    return true;
}

// A cell decoded by the general checks, appended to its column.
bool AppendChecked(TColumn& out, const QCborValue& v, QString& error)
{
    QVariant cell;
    QString e;
    if (!TRemoteValue::PayloadFromCbor(out.Type(), v, cell, &e)) {
        error = e;
        return false;
    }
    out.Append(cell);
    return true;
}

// One cell of a row, read from the stream, checked against its field type and appended to
// the field's column.
bool ReadCell(QCborStreamReader& reader, TColumn& out, QString& error)
{
    const TValueType type = out.Type();
    if (ReadPlainScalar(reader, out)) {
        reader.next();
        return !ReadError(reader, error);
    }
    if (bool ok = false; ReadShortText(reader, out, error, ok))
        return ok;
    if (reader.isString())
        return ReadStringCell<QString>(
            reader, type == TValueType::WideString || type == TValueType::Dispatch, type,
            [&] { return reader.readString(); }, out, error);
    if (reader.isByteArray())
        return ReadStringCell<QByteArray>(
            reader, type == TValueType::Bytes, type, [&] { return reader.readByteArray(); }, out, error);
    // The common scalars are read directly; their ranges are checked as everywhere.
    if (reader.isUnsignedInteger() || reader.isNegativeInteger() || reader.isDouble() || reader.isFloat() ||
        reader.isBool() || reader.isNull()) {
        QCborValue v;
        if (reader.isUnsignedInteger()) {
            const quint64 u = reader.toUnsignedInteger();
            v = u > static_cast<quint64>(std::numeric_limits<qint64>::max()) ? QCborValue(static_cast<double>(u))
                                                                             : QCborValue(static_cast<qint64>(u));
        } else if (reader.isNegativeInteger()) {
            // The value is -n, n at least 1.
            const quint64 n = static_cast<quint64>(reader.toNegativeInteger());
            v = n - 1 > static_cast<quint64>(std::numeric_limits<qint64>::max())
                ? QCborValue(-static_cast<double>(n))
                : QCborValue(-static_cast<qint64>(n - 1) - 1);
        } else if (reader.isDouble()) {
            v = QCborValue(reader.toDouble());
        } else if (reader.isFloat()) {
            v = QCborValue(static_cast<double>(reader.toFloat()));
        } else if (reader.isBool()) {
            v = QCborValue(reader.toBool());
        } else {
            v = QCborValue(QCborValue::Null);
        }
        reader.next();
        if (ReadError(reader, error))
            return false;
        return AppendChecked(out, v, error);
    }
    // Anything else goes through the general decoder and its checks.
    const QCborValue v = QCborValue::fromCbor(reader);
    if (ReadError(reader, error))
        return false;
    return AppendChecked(out, v, error);
}

bool ReadRows(QCborStreamReader& reader, TRowTable& t, QString& error)
{
    if (!reader.isArray()) {
        error = QStringLiteral("строки набора данных не являются массивом");
        return false;
    }
    // The count is announced before the rows; a false one only costs a reallocation.
    if (reader.isLengthKnown() && reader.length() < (1u << 20))
        t.Reserve(static_cast<qsizetype>(reader.length()));
    if (!reader.enterContainer())
        return !ReadError(reader, error) && false;
    const int n = t.FieldCount();
    while (reader.hasNext()) {
        if (!reader.isArray() || !reader.enterContainer()) {
            error = QStringLiteral("строка данных не является массивом");
            return false;
        }
        int cells = 0;
        while (reader.hasNext()) {
            if (cells == n) {
                error = QStringLiteral("в строке больше %1 значений").arg(n);
                return false;
            }
            QString e;
            if (!ReadCell(reader, t.Column(cells), e)) {
                error = QStringLiteral("поле %1: %2")
                            .arg(t.Fields()[cells].Name, e.isEmpty() ? QStringLiteral("ошибка") : e);
                return false;
            }
            ++cells;
        }
        if (!reader.leaveContainer() || ReadError(reader, error))
            return false;
        if (cells != n) {
            error = QStringLiteral("в строке %1 значений вместо %2").arg(cells).arg(n);
            return false;
        }
        if (n == 0)
            t.CountEmptyRow();
    }
    if (!reader.leaveContainer())
        return !ReadError(reader, error) && false;
    return !ReadError(reader, error);
}
} // namespace

bool DecodeFramePayload(const QByteArray& payload, QCborMap& frame, QString& error, TDataPacket* rows, bool* hasRows)
{
    bool streamed = false;
    TRowTable table;
    const bool ok = DecodeFramePayload(payload, frame, error, rows ? &table : nullptr, &streamed);
    if (hasRows)
        *hasRows = ok && streamed;
    if (ok && streamed)
        *rows = table.ToPacket();
    return ok;
}

bool DecodeFramePayload(const QByteArray& payload, QCborMap& frame, QString& error, TRowTable* rows, bool* hasRows)
{
    if (hasRows)
        *hasRows = false;
    frame = QCborMap();
    QCborStreamReader reader(payload);
    if (!reader.isMap() || !reader.enterContainer()) {
        if (ReadError(reader, error))
            return false;
        error = QStringLiteral("кадр не является словарём");
        return false;
    }
    while (reader.hasNext()) {
        const QCborValue key = QCborValue::fromCbor(reader);
        if (ReadError(reader, error))
            return false;
        if (!reader.hasNext()) {
            error = QStringLiteral("неверный формат кадра (ключ без значения)");
            return false;
        }
        if (rows && key.isString() && key.toString() == QLatin1String("d") && frame.contains(QStringLiteral("f")) &&
            !(hasRows && *hasRows)) {
            // The field list has been seen: check it, then stream the rows.
            QCborMap head;
            head.insert(QStringLiteral("f"), frame.value(QStringLiteral("f")));
            head.insert(QStringLiteral("d"), QCborArray());
            TDataPacket p;
            if (!DecodeDataPacket(head, p, error))
                return false;
            TRowTable t(p.Fields);
            if (!ReadRows(reader, t, error))
                return false;
            *rows = std::move(t);
            if (hasRows)
                *hasRows = true;
            continue;
        }
        const QCborValue value = QCborValue::fromCbor(reader);
        if (ReadError(reader, error))
            return false;
        frame.insert(key, value);
    }
    if (!reader.leaveContainer() || ReadError(reader, error)) {
        if (error.isEmpty())
            error = QStringLiteral("неверный формат кадра");
        return false;
    }
    if (reader.currentOffset() != payload.size()) {
        error = QStringLiteral("лишние данные после кадра");
        return false;
    }
    if (!frame.value(QStringLiteral("k")).isString()) {
        error = QStringLiteral("в кадре нет вида");
        return false;
    }
    return true;
}

TFrameReader::Status TFrameReader::Next(QCborMap& frame, QString& error, TDataPacket* rows, bool* hasRows)
{
    return Take(frame, error, rows, nullptr, hasRows);
}

TFrameReader::Status TFrameReader::Next(QCborMap& frame, QString& error, TRowTable* rows, bool* hasRows)
{
    return Take(frame, error, nullptr, rows, hasRows);
}

TFrameReader::Status TFrameReader::Take(
    QCborMap& frame, QString& error, TDataPacket* packet, TRowTable* table, bool* hasRows)
{
    if (fFailed) {
        error = QStringLiteral("поток кадров повреждён");
        return Status::Error;
    }
    if (fBuffer.size() - fPos < 4)
        return Status::NeedMore;
    const quint32 len = qFromBigEndian<quint32>(fBuffer.constData() + fPos);
    if (len == 0 || static_cast<qint64>(len) > fMax) {
        fFailed = true;
        error = QStringLiteral("недопустимая длина кадра: %1 байт").arg(len);
        return Status::Error;
    }
    if (fBuffer.size() - fPos - 4 < static_cast<qsizetype>(len))
        return Status::NeedMore;
    const QByteArray payload = QByteArray::fromRawData(fBuffer.constData() + fPos + 4, len);
    const bool ok = table ? DecodeFramePayload(payload, frame, error, table, hasRows)
                          : DecodeFramePayload(payload, frame, error, packet, hasRows);
    fPos += 4 + static_cast<qsizetype>(len);
    // Drop consumed bytes once they make up most of the buffer, not on every frame.
    if (fPos == fBuffer.size()) {
        fBuffer.clear();
        fPos = 0;
    } else if (fPos > (1 << 20) && fPos * 2 > fBuffer.size()) {
        fBuffer.remove(0, fPos);
        fPos = 0;
    }
    if (!ok) {
        fFailed = true;
        return Status::Error;
    }
    return Status::Frame;
}
