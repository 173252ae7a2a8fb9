#include "platform/remote/Frame.h"

#include "platform/remote/DataPacket.h"
#include "platform/remote/RowTable.h"

#include <QCborStreamReader>
#include <QCborValue>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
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
// From this payload length on, a frame at the start of the buffer is taken with the buffer
// rather than copied out of it.
constexpr qsizetype kTakeWholeBytes = 64 * 1024;

// What went wrong in the reader, in the words of the messages the user reads (the reader's own
// texts are English).
QString CborErrorText(QCborError e)
{
    switch (e.c) {
    case QCborError::NoError:
        return QString();
    case QCborError::AdvancePastEnd:
    case QCborError::EndOfFile:
        return QStringLiteral("данные кадра оборваны");
    case QCborError::InputOutputError:
        return QStringLiteral("ошибка чтения данных");
    case QCborError::GarbageAtEnd:
        return QStringLiteral("лишние данные после кадра");
    case QCborError::UnexpectedBreak:
        return QStringLiteral("неожиданный признак конца");
    case QCborError::UnknownType:
        return QStringLiteral("неизвестный тип значения");
    case QCborError::IllegalType:
        return QStringLiteral("недопустимый тип значения");
    case QCborError::IllegalNumber:
        return QStringLiteral("недопустимое число");
    case QCborError::IllegalSimpleType:
        return QStringLiteral("недопустимое простое значение");
    case QCborError::InvalidUtf8String:
        return QStringLiteral("текст не в кодировке UTF-8");
    case QCborError::DataTooLarge:
        return QStringLiteral("слишком большое значение");
    case QCborError::NestingTooDeep:
        return QStringLiteral("слишком глубокая вложенность");
    case QCborError::UnsupportedType:
        return QStringLiteral("неподдерживаемый тип значения");
    case QCborError::UnknownError:
        break;
    }
    return QStringLiteral("ошибка разбора данных");
}

bool ReadError(QCborStreamReader& reader, QString& error)
{
    if (reader.lastError() == QCborError::NoError)
        return false;
    error = QStringLiteral("неверный формат кадра (%1)").arg(CborErrorText(reader.lastError()));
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

// A real appended to a real column; false (nothing appended) for anything the general path
// must check and report.
bool AppendPlainReal(TColumn& out, double real)
{
    if (out.Kind() != TColumn::TKind::Real)
        return false;
    if (out.Type() == TValueType::Single) {
        // Beyond a Single's range is refused by the general path.
        if (std::isfinite(real) && std::fabs(real) > double(std::numeric_limits<float>::max()))
            return false;
        real = double(float(real));
    }
    out.AppendReal(real);
    return true;
}

// A whole number appended to a column of whole numbers in its range or to a real column.
bool AppendPlainWhole(TColumn& out, qint64 i)
{
    if (out.Kind() == TColumn::TKind::Real)
        return AppendPlainReal(out, double(i));
    if (out.Kind() != TColumn::TKind::Int)
        return false;
    switch (out.Type()) {
    case TValueType::Int32:
        if (i < std::numeric_limits<qint32>::min() || i > std::numeric_limits<qint32>::max())
            return false;
        break;
    case TValueType::Int16:
        if (i < -32768 || i > 32767)
            return false;
        break;
    case TValueType::Byte:
        if (i < 0 || i > 255)
            return false;
        break;
    default:
        return false;
    }
    out.AppendInt(qint32(i));
    return true;
}

bool AppendPlainBool(TColumn& out, bool b)
{
    if (out.Kind() != TColumn::TKind::Int || out.Type() != TValueType::Bool16)
        return false;
    out.AppendInt(b ? 1 : 0);
    return true;
}

// A whole-number or real scalar of the usual field types, appended straight to the column;
// false (nothing read) for anything the general path must check and report.
bool ReadPlainScalar(QCborStreamReader& reader, TColumn& out)
{
    if (reader.isNull()) {
        out.AppendNull();
        return true;
    }
    if (reader.isUnsignedInteger()) {
        const quint64 u = reader.toUnsignedInteger();
        return u <= quint64(std::numeric_limits<qint64>::max()) && AppendPlainWhole(out, qint64(u));
    }
    if (reader.isNegativeInteger()) {
        const quint64 n = quint64(reader.toNegativeInteger()); // the value is -n
        return n - 1 <= quint64(std::numeric_limits<qint64>::max()) && AppendPlainWhole(out, -qint64(n - 1) - 1);
    }
    if (reader.isDouble())
        return AppendPlainReal(out, reader.toDouble());
    if (reader.isBool())
        return AppendPlainBool(out, reader.toBool());
    return false;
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
            error = QStringLiteral("неверный формат кадра (%1)").arg(CborErrorText({QCborError::InvalidUtf8String}));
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

bool CellError(const TRowTable& t, int field, const QString& e, QString& error)
{
    error = QStringLiteral("поле %1: %2").arg(t.Fields()[field].Name, e.isEmpty() ? QStringLiteral("ошибка") : e);
    return false;
}

bool ReadRow(QCborStreamReader& reader, TRowTable& t, QString& error)
{
    const int n = t.FieldCount();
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
        if (!ReadCell(reader, t.Column(cells), e))
            return CellError(t, cells, e, error);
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
    return true;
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
    while (reader.hasNext())
        if (!ReadRow(reader, t, error))
            return false;
    if (!reader.leaveContainer())
        return !ReadError(reader, error) && false;
    return !ReadError(reader, error);
}

// ---- rows read from the bytes themselves ----
// The rows of a packet are plain: definite arrays of nulls, whole numbers, doubles, booleans
// and definite strings. Those are decoded here straight from the bytes; any other item (a
// tag, a half or single float, a chunked string, a value of the wrong kind, a row of another
// length) is handed to the stream reader above on exactly its own bytes, so that it is
// checked and reported as everywhere.

// A head of an item at pos: major type, additional information and argument; false when it
// runs past the end or its argument is not given there (indefinite length, reserved values).
bool ItemHead(const uchar* p, qsizetype end, qsizetype& pos, int& major, quint64& arg)
{
    if (pos >= end)
        return false;
    const uchar b = p[pos];
    major = b >> 5;
    const int info = b & 31;
    if (info < 24) {
        arg = quint64(info);
        ++pos;
        return true;
    }
    if (info > 27)
        return false;
    const qsizetype n = qsizetype(1) << (info - 24);
    if (end - pos - 1 < n)
        return false;
    arg = 0;
    for (qsizetype i = 1; i <= n; ++i)
        arg = (arg << 8) | p[pos + i];
    pos += 1 + n;
    return true;
}

// Where the item at pos ends (its nested items and chunks included); -1 when it does not end
// within the bytes or is not well formed.
qsizetype ItemEnd(const uchar* p, qsizetype end, qsizetype pos, int depth = 0)
{
    if (pos >= end || depth > 256)
        return -1;
    const int major = p[pos] >> 5;
    if ((p[pos] & 31) == 31) {
        if (major < 2 || major > 5)
            return -1;
        ++pos;
        for (;;) {
            if (pos >= end)
                return -1;
            if (p[pos] == 0xff)
                return pos + 1;
            for (int k = major == 5 ? 2 : 1; k > 0; --k)
                if ((pos = ItemEnd(p, end, pos, depth + 1)) < 0)
                    return -1;
        }
    }
    int m = 0;
    quint64 arg = 0;
    if (!ItemHead(p, end, pos, m, arg))
        return -1;
    switch (m) {
    case 2:
    case 3:
        return arg > quint64(end - pos) ? -1 : pos + qsizetype(arg);
    case 4:
    case 5: {
        if (arg > quint64(end - pos))
            return -1; // every item takes a byte at least
        const quint64 items = m == 5 ? arg * 2 : arg;
        for (quint64 i = 0; i < items; ++i)
            if ((pos = ItemEnd(p, end, pos, depth + 1)) < 0)
                return -1;
        return pos;
    }
    case 6:
        return ItemEnd(p, end, pos, depth + 1);
    default:
        return pos;
    }
}

// A stream reader on the item at pos alone; the whole rest when the item does not end
// within the bytes (the reader then reports what is wrong).
struct TItemReader
{
    TItemReader(const QByteArray& payload, qsizetype pos)
        : Start(pos),
          Reader(QByteArray::fromRawData(payload.constData() + pos,
              ItemLength(reinterpret_cast<const uchar*>(payload.constData()), payload.size(), pos)))
    {}
    static qsizetype ItemLength(const uchar* p, qsizetype end, qsizetype pos)
    {
        const qsizetype e = ItemEnd(p, end, pos);
        return (e < 0 ? end : e) - pos;
    }
    qsizetype End() const { return Start + Reader.currentOffset(); }
    qsizetype Start;
    QCborStreamReader Reader;
};

enum class TFast { Done, Other };

// The last text decoded into a column: a cell of the same bytes shares its string, as the
// names and codes that repeat from row to row do.
struct TLastText
{
    const char* At = nullptr;
    qsizetype Size = 0;
    qsizetype Row = -1;
};

// One cell of a plain kind decoded from its bytes into its column.
TFast FastCell(const uchar* p, qsizetype end, qsizetype& pos, TColumn& out, TLastText& last)
{
    const uchar b = p[pos];
    if (b == 0xf6) {
        out.AppendNull();
        ++pos;
        return TFast::Done;
    }
    if (b == 0xf4 || b == 0xf5) {
        if (!AppendPlainBool(out, b == 0xf5))
            return TFast::Other;
        ++pos;
        return TFast::Done;
    }
    qsizetype at = pos;
    int major = 0;
    quint64 arg = 0;
    if (!ItemHead(p, end, at, major, arg))
        return TFast::Other;
    switch (major) {
    case 0:
        if (arg > quint64(std::numeric_limits<qint64>::max()) || !AppendPlainWhole(out, qint64(arg)))
            return TFast::Other;
        break;
    case 1: // the value is -1 - arg
        if (arg > quint64(std::numeric_limits<qint64>::max()) || !AppendPlainWhole(out, -1 - qint64(arg)))
            return TFast::Other;
        break;
    case 3: {
        if (out.Kind() != TColumn::TKind::Text || arg > quint64(end - at))
            return TFast::Other;
        const char* text = reinterpret_cast<const char*>(p + at);
        const qsizetype n = qsizetype(arg);
        if (!QByteArrayView(text, n).isValidUtf8())
            return TFast::Other;
        if (n == 0) {
            out.AppendText(QString()); // as the stream reader's path: an empty text is a null string
        } else if (last.Row >= 0 && last.Size == n && std::memcmp(last.At, text, std::size_t(n)) == 0) {
            out.AppendText(out.Text(last.Row));
        } else {
            out.AppendText(QString::fromUtf8(text, n));
            last = {text, n, out.Size() - 1};
        }
        at += n;
        break;
    }
    case 2: {
        // An empty byte string is left to the stream reader, which decides its form.
        if (out.Kind() != TColumn::TKind::Blob || arg == 0 || arg > quint64(end - at))
            return TFast::Other;
        const qsizetype n = qsizetype(arg);
        out.AppendBlob(QByteArray(reinterpret_cast<const char*>(p + at), n));
        at += n;
        break;
    }
    case 7:
        if (b != 0xfb) // a double; half and single floats go the general way
            return TFast::Other;
        {
            double d = 0;
            std::memcpy(&d, &arg, sizeof d);
            if (!AppendPlainReal(out, d))
                return TFast::Other;
        }
        break;
    default:
        return TFast::Other;
    }
    pos = at;
    return TFast::Done;
}

// One row from its bytes; a row that is not a definite array of the field count goes to the
// stream reader whole.
bool FastRow(const QByteArray& payload, qsizetype& pos, TRowTable& t, std::vector<TLastText>& texts, QString& error)
{
    const auto* p = reinterpret_cast<const uchar*>(payload.constData());
    const qsizetype end = payload.size();
    const int n = t.FieldCount();
    qsizetype at = pos;
    int major = 0;
    quint64 arg = 0;
    if (n == 0 || !ItemHead(p, end, at, major, arg) || major != 4 || arg != quint64(n)) {
        TItemReader item(payload, pos);
        if (!ReadRow(item.Reader, t, error))
            return false;
        pos = item.End();
        return true;
    }
    for (int i = 0; i < n; ++i) {
        if (at < end && FastCell(p, end, at, t.Column(i), texts[std::size_t(i)]) == TFast::Done)
            continue;
        TItemReader item(payload, at);
        QString e;
        if (!ReadCell(item.Reader, t.Column(i), e))
            return CellError(t, i, e, error);
        at = item.End();
    }
    pos = at;
    return true;
}

// The rows array at pos into t; pos moves past it.
bool FastRows(const QByteArray& payload, qsizetype& pos, TRowTable& t, QString& error)
{
    const auto* p = reinterpret_cast<const uchar*>(payload.constData());
    const qsizetype end = payload.size();
    const bool chunked = pos < end && p[pos] == 0x9f;
    qsizetype at = pos;
    int major = 0;
    quint64 count = 0;
    if (chunked) {
        ++at;
    } else if (!ItemHead(p, end, at, major, count) || major != 4) {
        TItemReader item(payload, pos);
        if (!ReadRows(item.Reader, t, error))
            return false;
        pos = item.End();
        return true;
    }
    // The count is announced before the rows; a false one only costs a reallocation.
    if (!chunked && count < (1u << 20))
        t.Reserve(qsizetype(count));
    std::vector<TLastText> texts(std::size_t(t.FieldCount()));
    for (quint64 row = 0; chunked || row < count; ++row) {
        if (at >= end) {
            error = QStringLiteral("неверный формат кадра (строки оборваны)");
            return false;
        }
        if (chunked && p[at] == 0xff) {
            ++at;
            break;
        }
        if (!FastRow(payload, at, t, texts, error))
            return false;
    }
    pos = at;
    return true;
}

// How far before the frame's end the start of its last row is looked for (a row longer than
// this is found by walking the rows instead).
constexpr qsizetype kLastRowReach = 64 * 1024;

// The last row of a rows array that starts at from, found from the frame's end and read into
// t: a row of the field count whose cells read as its fields and whose end is followed by
// exactly the frame's tail (tailEntries entries of the sized frame map) up to the last byte.
// Where it ends, or -1 when none is found within reach (t is then untouched). Bytes inside the
// last row could read as such a row too, so the row found stands for the last one only until
// the packet is decoded whole: whoever acts on it checks it then.
qsizetype LastRowFromEnd(const QByteArray& payload, qsizetype from, TRowTable& t, qint64 tailEntries)
{
    const auto* p = reinterpret_cast<const uchar*>(payload.constData());
    const qsizetype end = payload.size();
    const int fieldCount = t.FieldCount();
    if (tailEntries < 0 || fieldCount <= 0 || fieldCount > 255)
        return -1;
    const uchar head = fieldCount < 24 ? uchar(0x80 | fieldCount) : uchar(0x98);
    const qsizetype headBytes = fieldCount < 24 ? 1 : 2;
    for (qsizetype at = end - headBytes; at > from && at >= end - kLastRowReach; --at) {
        if (p[at] != head || (headBytes == 2 && p[at + 1] != uchar(fieldCount)))
            continue;
        const qsizetype rowEnd = ItemEnd(p, end, at);
        qsizetype e = rowEnd;
        for (qint64 k = 0; e >= 0 && k < 2 * tailEntries; ++k)
            e = ItemEnd(p, end, e);
        if (e != end)
            continue;
        TRowTable row(t.Fields());
        std::vector<TLastText> texts(static_cast<std::size_t>(fieldCount));
        QString error;
        qsizetype cell = at;
        if (FastRow(payload, cell, row, texts, error) && cell == rowEnd) {
            t = std::move(row);
            return rowEnd;
        }
    }
    return -1;
}

// Only the last row of the rows array at pos into t, the rows before it skipped undecoded; pos
// moves past the array. The row is looked for from the frame's end first (tailEntries: the
// entries of the frame map after the rows, -1 when it is not sized), else, when walk is set,
// the rows are walked (false when it is not). An array of unknown length is not read (false).
bool LastRowOnly(const QByteArray& payload, qsizetype& pos, TRowTable& t, qint64 tailEntries, bool walk, QString& error)
{
    const auto* p = reinterpret_cast<const uchar*>(payload.constData());
    const qsizetype end = payload.size();
    qsizetype at = pos;
    int major = 0;
    quint64 count = 0;
    if (!ItemHead(p, end, at, major, count) || major != 4) {
        error = QStringLiteral("неверный формат кадра (строки не массив известной длины)");
        return false;
    }
    if (count > 0) {
        const qsizetype rowsEnd = LastRowFromEnd(payload, at, t, tailEntries);
        if (rowsEnd >= 0) {
            pos = rowsEnd;
            return true;
        }
        if (!walk) {
            error = QStringLiteral("последняя строка не найдена с конца кадра");
            return false;
        }
    }
    qsizetype last = -1;
    for (quint64 row = 0; row < count; ++row) {
        last = at;
        if ((at = ItemEnd(p, end, at)) < 0) {
            error = QStringLiteral("неверный формат кадра (строки оборваны)");
            return false;
        }
    }
    if (last >= 0) {
        std::vector<TLastText> texts(std::size_t(t.FieldCount()));
        if (!FastRow(payload, last, t, texts, error))
            return false;
    }
    pos = at;
    return true;
}

// An item of the frame at pos, read whole; pos moves past it.
bool ReadItemAt(const QByteArray& payload, qsizetype& pos, QCborValue& out, QString& error)
{
    if (pos >= payload.size()) {
        error = QStringLiteral("неверный формат кадра (ключ без значения)");
        return false;
    }
    TItemReader item(payload, pos);
    out = QCborValue::fromCbor(item.Reader);
    if (ReadError(item.Reader, error))
        return false;
    pos = item.End();
    return true;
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

namespace {
bool CheckFrameEnd(const QByteArray& payload, qsizetype end, const QCborMap& frame, QString& error)
{
    if (end != payload.size()) {
        error = QStringLiteral("лишние данные после кадра");
        return false;
    }
    if (!frame.value(QStringLiteral("k")).isString()) {
        error = QStringLiteral("в кадре нет вида");
        return false;
    }
    return true;
}

// The entries of the frame's map after its rows: left entries of them (-1: up to the break of a
// map of unknown length).
bool ReadFrameTail(const QByteArray& payload, qsizetype pos, qint64 left, QCborMap& frame, QString& error)
{
    for (;; --left) {
        if (left == 0)
            break;
        if (left < 0 && pos < payload.size() && static_cast<uchar>(payload[pos]) == 0xff) {
            ++pos;
            break;
        }
        if (left < 0 && pos >= payload.size()) {
            error = QStringLiteral("неверный формат кадра");
            return false;
        }
        QCborValue key;
        QCborValue value;
        if (!ReadItemAt(payload, pos, key, error) || !ReadItemAt(payload, pos, value, error))
            return false;
        frame.insert(key, value);
    }
    return CheckFrameEnd(payload, pos, frame, error);
}
} // namespace

namespace {
// How the rows of a frame are read: all of them, the last one alone, or the last one alone only
// where it is found from the frame's end.
enum class TRowsRead { All, LastRow, LastRowFromEnd };

bool DecodeFrame(
    const QByteArray& payload, QCborMap& frame, QString& error, TRowTable* rows, bool* hasRows, TRowsRead read)
{
    if (hasRows)
        *hasRows = false;
    frame = QCborMap();
    QCborStreamReader reader(payload);
    const bool sized = reader.isMap() && reader.isLengthKnown();
    const quint64 entries = sized ? reader.length() : 0;
    if (!reader.isMap() || !reader.enterContainer()) {
        if (ReadError(reader, error))
            return false;
        error = QStringLiteral("кадр не является словарём");
        return false;
    }
    quint64 entry = 0;
    for (; reader.hasNext(); ++entry) {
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
            qsizetype pos = reader.currentOffset();
            const qint64 tail = sized ? qint64(entries - entry - 1) : -1;
            if (!(read == TRowsRead::All ? FastRows(payload, pos, t, error)
                                         : LastRowOnly(payload, pos, t, tail, read == TRowsRead::LastRow, error)))
                return false;
            *rows = std::move(t);
            if (hasRows)
                *hasRows = true;
            // The reader stands before the rows; the entries after them are read from the bytes.
            return ReadFrameTail(payload, pos, tail, frame, error);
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
    return CheckFrameEnd(payload, reader.currentOffset(), frame, error);
}
} // namespace

bool DecodeFramePayload(const QByteArray& payload, QCborMap& frame, QString& error, TRowTable* rows, bool* hasRows)
{
    return DecodeFrame(payload, frame, error, rows, hasRows, TRowsRead::All);
}

bool DecodeFramePayloadLastRow(
    const QByteArray& payload, QCborMap& frame, QString& error, TRowTable* rows, bool* hasRows, bool walk)
{
    return DecodeFrame(payload, frame, error, rows, hasRows, walk ? TRowsRead::LastRow : TRowsRead::LastRowFromEnd);
}

bool MayBeRowsFramePayload(const QByteArray& payload)
{
    QCborStreamReader reader(payload);
    if (!reader.isMap() || !reader.enterContainer() || !reader.hasNext() || !reader.isString())
        return true;
    if (QCborValue::fromCbor(reader).toString() != QLatin1String("k") || !reader.isString())
        return true;
    return QCborValue::fromCbor(reader).toString() == QLatin1String("rows");
}

TFrameReader::Status TFrameReader::Next(QCborMap& frame, QString& error, TDataPacket* rows, bool* hasRows)
{
    return Take(frame, error, rows, nullptr, hasRows);
}

TFrameReader::Status TFrameReader::Next(QCborMap& frame, QString& error, TRowTable* rows, bool* hasRows)
{
    return Take(frame, error, nullptr, rows, hasRows);
}

TFrameReader::Status TFrameReader::Peek(qsizetype& len, QString& error)
{
    if (fFailed) {
        error = QStringLiteral("поток кадров повреждён");
        return Status::Error;
    }
    if (fBuffer.size() - fPos < 4)
        return Status::NeedMore;
    const quint32 n = qFromBigEndian<quint32>(fBuffer.constData() + fPos);
    if (n == 0 || static_cast<qint64>(n) > fMax) {
        fFailed = true;
        error = QStringLiteral("недопустимая длина кадра: %1 байт").arg(n);
        return Status::Error;
    }
    len = static_cast<qsizetype>(n);
    if (fBuffer.size() - fPos - 4 < len) {
        // A long frame comes in many reads: its room is taken once rather than grown read by read.
        if (fBuffer.capacity() < fPos + 4 + len)
            fBuffer.reserve(fPos + 4 + len);
        return Status::NeedMore;
    }
    return Status::Frame;
}

void TFrameReader::Consume(qsizetype len)
{
    fPos += 4 + len;
    // Drop consumed bytes once they make up most of the buffer, not on every frame.
    if (fPos == fBuffer.size()) {
        fBuffer.clear();
        fPos = 0;
    } else if (fPos > (1 << 20) && fPos * 2 > fBuffer.size()) {
        fBuffer.remove(0, fPos);
        fPos = 0;
    }
}

void TFrameReader::ReadFrom(QIODevice& device)
{
    const qint64 available = device.bytesAvailable();
    if (available <= 0)
        return;
    const qsizetype had = fBuffer.size();
    // Within the room a long frame's length reserved (Peek), the bytes land where they stay.
    fBuffer.resize(had + qsizetype(available));
    const qint64 got = device.read(fBuffer.data() + had, available);
    fBuffer.resize(had + qsizetype(std::max<qint64>(got, 0)));
}

TFrameReader::Status TFrameReader::NextPayload(QByteArray& payload, QString& error)
{
    qsizetype len = 0;
    const Status st = Peek(len, error);
    if (st != Status::Frame)
        return st;
    if (fPos == 0 && len >= kTakeWholeBytes) {
        // A long frame at the start of the buffer takes the buffer itself: only what follows
        // it (the start of the next frames, if any) is copied into a new one.
        QByteArray rest(fBuffer.constData() + 4 + len, fBuffer.size() - 4 - len);
        payload = std::move(fBuffer);
        payload.truncate(4 + len);
        payload.remove(0, 4); // the start moves on: nothing is copied
        fBuffer = std::move(rest);
        return Status::Frame;
    }
    payload = QByteArray(fBuffer.constData() + fPos + 4, len);
    Consume(len);
    return Status::Frame;
}

TFrameReader::Status TFrameReader::Take(
    QCborMap& frame, QString& error, TDataPacket* packet, TRowTable* table, bool* hasRows)
{
    qsizetype len = 0;
    const Status st = Peek(len, error);
    if (st != Status::Frame)
        return st;
    const QByteArray payload = QByteArray::fromRawData(fBuffer.constData() + fPos + 4, len);
    const bool ok = table ? DecodeFramePayload(payload, frame, error, table, hasRows)
                          : DecodeFramePayload(payload, frame, error, packet, hasRows);
    Consume(len);
    if (!ok) {
        fFailed = true;
        return Status::Error;
    }
    return Status::Frame;
}
