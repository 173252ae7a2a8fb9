#include "platform/remote/Frame.h"

#include "platform/remote/DataPacket.h"

#include <QCborStreamReader>
#include <QCborValue>
#include <QtEndian>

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
    QCborStreamReader& reader, bool fits, TValueType type, TReadChunk readChunk, QVariant& out, QString& error)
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
    out = s;
    return true;
}

// A whole-number or real scalar of the usual field types, read straight into the cell; false
// (nothing read) for anything the general path must check and report.
bool ReadPlainScalar(QCborStreamReader& reader, TValueType type, QVariant& out)
{
    if (reader.isNull()) {
        out = QVariant();
        return true;
    }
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
            out = int(i);
            return true;
        case TValueType::Int16:
            if (i < -32768 || i > 32767)
                return false;
            out = QVariant::fromValue<short>(short(i));
            return true;
        case TValueType::Byte:
            if (i < 0 || i > 255)
                return false;
            out = QVariant::fromValue<uchar>(uchar(i));
            return true;
        case TValueType::Double:
            out = double(i);
            return true;
        default:
            return false;
        }
    }
    if (reader.isDouble() && type == TValueType::Double) {
        out = reader.toDouble();
        return true;
    }
    if (reader.isBool() && type == TValueType::Bool16) {
        out = reader.toBool();
        return true;
    }
    return false;
}

// A short text read whole into a buffer on the stack: rows carry many of them, most empty.
// False (nothing read) when the general path is to read it.
bool ReadShortText(QCborStreamReader& reader, TValueType type, QVariant& out, QString& error, bool& ok)
{
    constexpr qsizetype kShort = 256;
    if (!reader.isString() || !reader.isLengthKnown() || reader.length() >= quint64(kShort) ||
        (type != TValueType::WideString && type != TValueType::Dispatch))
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
    out = n == 0 ? QString() : QString::fromUtf8(buf, n);
    ok = true;
    return true;
}

// One cell of a row, read from the stream and checked against its field type.
bool ReadCell(QCborStreamReader& reader, TValueType type, QVariant& out, QString& error)
{
    if (ReadPlainScalar(reader, type, out)) {
        reader.next();
        return !ReadError(reader, error);
    }
    if (bool ok = false; ReadShortText(reader, type, out, error, ok))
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
        QString e;
        if (!TRemoteValue::PayloadFromCbor(type, v, out, &e)) {
            error = e;
            return false;
        }
        return true;
    }
    // Anything else goes through the general decoder and its checks.
    const QCborValue v = QCborValue::fromCbor(reader);
    if (ReadError(reader, error))
        return false;
    QString e;
    if (!TRemoteValue::PayloadFromCbor(type, v, out, &e)) {
        error = e;
        return false;
    }
    return true;
}

bool ReadRows(QCborStreamReader& reader, TDataPacket& p, QString& error)
{
    if (!reader.isArray()) {
        error = QStringLiteral("строки набора данных не являются массивом");
        return false;
    }
    // The count is announced before the rows; a false one only costs a reallocation.
    if (reader.isLengthKnown() && reader.length() < (1u << 20))
        p.Rows.reserve(static_cast<qsizetype>(reader.length()));
    if (!reader.enterContainer())
        return !ReadError(reader, error) && false;
    const int n = static_cast<int>(p.Fields.size());
    while (reader.hasNext()) {
        if (!reader.isArray() || !reader.enterContainer()) {
            error = QStringLiteral("строка данных не является массивом");
            return false;
        }
        TRow row;
        row.reserve(n);
        while (reader.hasNext()) {
            if (row.size() == n) {
                error = QStringLiteral("в строке больше %1 значений").arg(n);
                return false;
            }
            QVariant cell;
            QString e;
            if (!ReadCell(reader, p.Fields[row.size()].Type, cell, e)) {
                error = QStringLiteral("поле %1: %2")
                            .arg(p.Fields[row.size()].Name, e.isEmpty() ? QStringLiteral("ошибка") : e);
                return false;
            }
            row.append(std::move(cell));
        }
        if (!reader.leaveContainer() || ReadError(reader, error))
            return false;
        if (row.size() != n) {
            error = QStringLiteral("в строке %1 значений вместо %2").arg(row.size()).arg(n);
            return false;
        }
        p.Rows.append(std::move(row));
    }
    if (!reader.leaveContainer())
        return !ReadError(reader, error) && false;
    return !ReadError(reader, error);
}
} // namespace

bool DecodeFramePayload(const QByteArray& payload, QCborMap& frame, QString& error, TDataPacket* rows, bool* hasRows)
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
            if (!ReadRows(reader, p, error))
                return false;
            *rows = std::move(p);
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
    const bool ok = DecodeFramePayload(payload, frame, error, rows, hasRows);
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
