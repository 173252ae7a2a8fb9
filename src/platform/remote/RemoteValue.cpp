/*
 * Converts typed values between three forms: C++ values, a type tag with a QVariant payload, and
 * CBOR. Outgoing values get their payload brought to the tagged type and are written as a pair of
 * tag and payload. Incoming ones are checked for kind and range before anything is stored, so a
 * refused value leaves the target as it was. The payload converters also work alone, for callers
 * that already know the type. By-reference arguments build on the same values: they start with the
 * variable's current content and later convert an answer back into it.
 */
#include "platform/remote/RemoteValue.h"

#include <QCborArray>

#include <cmath>
#include <limits>

// Null carries no data and Dispatch is left out as well; the upper bound also turns away numbers
// cast to the enum that name no type.
bool IsFieldType(TValueType t)
{
    return t != TValueType::Null && t != TValueType::Dispatch && static_cast<int>(t) <= 10;
}

QString ValueTypeName(TValueType t)
{
    switch (t) {
    case TValueType::Null:
        return QStringLiteral("null");
    case TValueType::Int32:
        return QStringLiteral("int32");
    case TValueType::WideString:
        return QStringLiteral("wide string");
    case TValueType::Bool16:
        return QStringLiteral("bool16");
    case TValueType::Byte:
        return QStringLiteral("byte");
    case TValueType::Single:
        return QStringLiteral("single");
    case TValueType::Double:
        return QStringLiteral("double");
    case TValueType::DateTime:
        return QStringLiteral("date-time");
    case TValueType::Bytes:
        return QStringLiteral("bytes");
    case TValueType::Int16:
        return QStringLiteral("int16");
    case TValueType::Dispatch:
        return QStringLiteral("dispatch");
    }
    // Reached when a number outside the enumerators was cast to TValueType; the switch has no
    // default, so compilers can warn about an enumerator that was forgotten.
    return QStringLiteral("unknown");
}

namespace {
TRemoteValue Make(TValueType t, const QVariant& v)
{
    return TRemoteValue::FromVariant(t, v);
}
} // namespace

TRemoteValue TRemoteValue::Int16(short v)
{
    // fromValue keeps the variant a short; the plain QVariant constructor would take the promoted
    // int.
    return Make(TValueType::Int16, QVariant::fromValue<short>(v));
}
TRemoteValue TRemoteValue::Bool16(bool v)
{
    return Make(TValueType::Bool16, v);
}
TRemoteValue TRemoteValue::Byte(std::uint8_t v)
{
    return Make(TValueType::Byte, QVariant::fromValue<uchar>(v));
}
TRemoteValue TRemoteValue::Single(float v)
{
    return Make(TValueType::Single, v);
}
TRemoteValue TRemoteValue::Double(double v)
{
    return Make(TValueType::Double, v);
}
TRemoteValue TRemoteValue::DateTime(const QDateTime& v)
{
    return Make(TValueType::DateTime, v);
}
TRemoteValue TRemoteValue::Bytes(const QByteArray& v)
{
    return Make(TValueType::Bytes, v);
}
TRemoteValue TRemoteValue::Dispatch(const QString& g)
{
    return Make(TValueType::Dispatch, g);
}

// Converts the payload to the C++ type that belongs to t, so the tag and the variant agree
// whatever the caller passed in. Narrow types are cut down rather than refused: 300 taken as Byte
// becomes 44. Text that is no number gives 0 for a numeric type, with the tag kept.
TRemoteValue TRemoteValue::FromVariant(TValueType t, const QVariant& v)
{
    TRemoteValue r;
    // A null payload of a typed value travels as a plain null.
    if (t == TValueType::Null || !v.isValid() || v.isNull())
        return r;
    r.fType = t;
    switch (t) {
    case TValueType::Int32:
        r.fValue = v.toInt();
        break;
    case TValueType::WideString:
        r.fValue = v.toString();
        break;
    case TValueType::Bool16:
        r.fValue = v.toBool();
        break;
    case TValueType::Byte:
        r.fValue = QVariant::fromValue<uchar>(static_cast<uchar>(v.toUInt()));
        break;
    case TValueType::Single:
        r.fValue = v.toFloat();
        break;
    case TValueType::Double:
        r.fValue = v.toDouble();
        break;
    case TValueType::DateTime:
        r.fValue = v.toDateTime();
        break;
    case TValueType::Bytes:
        r.fValue = v.toByteArray();
        break;
    case TValueType::Int16:
        r.fValue = QVariant::fromValue<short>(static_cast<short>(v.toInt()));
        break;
    case TValueType::Dispatch:
        r.fValue = v.toString();
        break;
    case TValueType::Null:
        break;
    }
    return r;
}

int TRemoteValue::ToInt() const
{
    switch (fType) {
    case TValueType::Null:
        return 0;
    case TValueType::Single:
    case TValueType::Double: {
        double d = fValue.toDouble();
        // Casting a double that does not fit an int is undefined, so NaN, infinities and values
        // out of range give 0 before the cast is reached. Within range the fraction is dropped:
        // -3.9 gives -3.
        if (!std::isfinite(d) || d > std::numeric_limits<int>::max() || d < std::numeric_limits<int>::min())
            return 0;
        return static_cast<int>(d);
    }
    case TValueType::Bool16:
        return fValue.toBool() ? -1 : 0; // a 16-bit boolean true is all bits set
    default:
        return fValue.toInt();
    }
}

// Unlike ToInt, a true Bool16 reads as 1 here, not -1.
double TRemoteValue::ToDouble() const
{
    return fType == TValueType::Null ? 0.0 : fValue.toDouble();
}
bool TRemoteValue::ToBool() const
{
    switch (fType) {
    case TValueType::Null:
        return false;
    case TValueType::Bool16:
        return fValue.toBool();
    case TValueType::WideString:
    case TValueType::Dispatch: {
        const QString s = fValue.toString().trimmed();
        // Text counts as true for the word in any letter case or for a non-zero whole number: "
        // TRUE " and "2" are true, while "0.5" is false because toInt cannot parse it and returns
        // 0.
        return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s.toInt() != 0;
    }
    case TValueType::Bytes:
        return !fValue.toByteArray().isEmpty();
    case TValueType::DateTime:
        return fValue.toDateTime().isValid();
    default:
        return fValue.toDouble() != 0.0;
    }
}
QString TRemoteValue::ToString() const
{
    switch (fType) {
    case TValueType::Null:
        return {};
    case TValueType::Bool16:
        return fValue.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case TValueType::Byte:
        // Formatted as a number, so the byte 65 gives "65" and not the letter "A".
        return QString::number(fValue.value<uchar>());
    case TValueType::Int16:
        return QString::number(fValue.value<short>());
    default:
        return fValue.toString();
    }
}
QByteArray TRemoteValue::ToBytes() const
{
    // Needs no check for null: an empty variant converts to an empty array, and likewise to an
    // invalid date in ToDateTime.
    return fValue.toByteArray();
}
QDateTime TRemoteValue::ToDateTime() const
{
    return fValue.toDateTime();
}

QCborValue TRemoteValue::PayloadToCbor(TValueType t, const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QCborValue(QCborValue::Null);
    switch (t) {
    case TValueType::Null:
        return QCborValue(QCborValue::Null);
    case TValueType::Int32:
        return QCborValue(static_cast<qint64>(v.toInt()));
    case TValueType::Int16:
        return QCborValue(static_cast<qint64>(static_cast<short>(v.toInt())));
    case TValueType::Byte:
        return QCborValue(static_cast<qint64>(static_cast<uchar>(v.toUInt())));
    case TValueType::WideString:
    case TValueType::Dispatch:
        return QCborValue(v.toString());
    case TValueType::Bool16:
        return QCborValue(v.toBool());
    case TValueType::Single:
        return QCborValue(static_cast<double>(v.toFloat()));
    case TValueType::Double:
        return QCborValue(v.toDouble());
    case TValueType::DateTime:
        // Only the instant is sent, as milliseconds since the epoch; the time zone is lost, and
        // PayloadFromCbor gives the date back in UTC.
        return QCborValue(v.toDateTime().toMSecsSinceEpoch());
    case TValueType::Bytes:
        return QCborValue(v.toByteArray());
    }
    return QCborValue(QCborValue::Null);
}

namespace {
// Returns false so that a caller can set the message and refuse in one statement; err may be null
// when nobody wants the text.
bool Fail(QString* err, const QString& msg)
{
    if (err)
        *err = msg;
    return false;
}
// out is written even when the number is out of range, so it may be used only after a true result.
// A double is refused even if it is whole, such as 3.0.
bool IntIn(const QCborValue& c, qint64 lo, qint64 hi, qint64& out)
{
    if (!c.isInteger())
        return false;
    out = c.toInteger();
    return out >= lo && out <= hi;
}
} // namespace

// Null is accepted for every type and comes out as an invalid variant with a true result, so
// callers have to look at out to tell null from data. On refusal out is not touched.
bool TRemoteValue::PayloadFromCbor(TValueType t, const QCborValue& c, QVariant& out, QString* err)
{
    if (c.isNull()) {
        out = QVariant();
        return true;
    }
    qint64 i = 0;
    // Made only when a value is refused: most packets refuse none of their cells.
    const auto bad = [t] { return QStringLiteral("значение не соответствует типу %1").arg(ValueTypeName(t)); };
    switch (t) {
    case TValueType::Null:
        return Fail(err, bad());
    case TValueType::Int32:
        if (!IntIn(c, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(), i))
            return Fail(err, bad());
        out = static_cast<int>(i);
        return true;
    case TValueType::Int16:
        if (!IntIn(c, -32768, 32767, i))
            return Fail(err, bad());
        out = QVariant::fromValue<short>(static_cast<short>(i));
        return true;
    case TValueType::Byte:
        if (!IntIn(c, 0, 255, i))
            return Fail(err, bad());
        out = QVariant::fromValue<uchar>(static_cast<uchar>(i));
        return true;
    case TValueType::WideString:
    case TValueType::Dispatch:
        if (!c.isString())
            return Fail(err, bad());
        out = c.toString();
        return true;
    case TValueType::Bool16:
        if (!c.isBool())
            return Fail(err, bad());
        out = c.toBool();
        return true;
    case TValueType::Single:
    case TValueType::Double: {
        double d = 0;
        if (c.isDouble())
            d = c.toDouble();
        else if (c.isInteger())
            d = static_cast<double>(c.toInteger());
        else
            return Fail(err, bad());
        if (t == TValueType::Single) {
            // A finite double beyond the float range, such as 1e39, is refused because the cast
            // below would be undefined; infinities and NaN exist as floats and pass.
            if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
                return Fail(err, bad());
            out = static_cast<float>(d);
        } else {
            out = d;
        }
        return true;
    }
    case TValueType::DateTime:
        // Years 1..9999 at most; anything beyond is not a date the client can hold.
        if (!IntIn(c, -62135596800000LL, 253402300799999LL, i))
            return Fail(err, bad());
        out = QDateTime::fromMSecsSinceEpoch(i, Qt::UTC);
        return true;
    case TValueType::Bytes:
        if (!c.isByteArray())
            return Fail(err, bad());
        out = c.toByteArray();
        return true;
    }
    return Fail(err, bad());
}

// An Int32 of 5 becomes [1, 5] and a null becomes [0, null]. The numbers of TValueType are
// therefore part of the wire format and must not be changed.
QCborValue TRemoteValue::ToCbor() const
{
    QCborArray a;
    a.append(static_cast<qint64>(fType));
    a.append(PayloadToCbor(fType, fValue));
    return a;
}

bool TRemoteValue::FromCbor(const QCborValue& c, TRemoteValue& out, QString* err)
{
    if (!c.isArray())
        return Fail(err, QStringLiteral("значение должно быть парой [тип, данные]"));
    const QCborArray a = c.toArray();
    if (a.size() != 2 || !a.at(0).isInteger())
        return Fail(err, QStringLiteral("значение должно быть парой [тип, данные]"));
    const qint64 t = a.at(0).toInteger();
    // Checked while still a 64-bit number: the enum is one byte wide, so 257 would otherwise be
    // cast to 1 and pass as Int32.
    if (t < 0 || t > 10)
        return Fail(err, QStringLiteral("неизвестный тип значения %1").arg(t));
    const auto type = static_cast<TValueType>(t);
    if (type == TValueType::Null) {
        if (!a.at(1).isNull())
            return Fail(err, QStringLiteral("значение null с данными"));
        out = TRemoteValue();
        return true;
    }
    QVariant v;
    if (!PayloadFromCbor(type, a.at(1), v, err))
        return false;
    // A typed null such as [1, null] is stored as a plain Null, since IsNull looks at the type
    // alone.
    if (!v.isValid()) {
        out = TRemoteValue();
        return true;
    }
    out.fType = type;
    out.fValue = v;
    return true;
}

// ---- by-reference arguments ----

TArg TArg::Ref(int& var)
{
    TArg a(TRemoteValue::Int32(var));
    a.fWriteBack = [&var](const TRemoteValue& v) { var = v.ToInt(); };
    return a;
}
TArg TArg::Ref(QString& var)
{
    TArg a(TRemoteValue::WideString(var));
    // A null answer empties the string, and a Bool16 one leaves "True" or "False" in it.
    a.fWriteBack = [&var](const TRemoteValue& v) { var = v.ToString(); };
    return a;
}
TArg TArg::RefBool16(bool& var)
{
    TArg a(TRemoteValue::Bool16(var));
    a.fWriteBack = [&var](const TRemoteValue& v) { var = v.ToBool(); };
    return a;
}
TArg TArg::Ref(double& var)
{
    TArg a(TRemoteValue::Double(var));
    a.fWriteBack = [&var](const TRemoteValue& v) { var = v.ToDouble(); };
    return a;
}
TArg TArg::Ref(float& var)
{
    TArg a(TRemoteValue::Single(var));
    a.fWriteBack = [&var](const TRemoteValue& v) { var = static_cast<float>(v.ToDouble()); };
    return a;
}
TArg TArg::RefInt16(short& var)
{
    TArg a(TRemoteValue::Int16(var));
    a.fWriteBack = [&var](const TRemoteValue& v) { var = static_cast<short>(v.ToInt()); };
    return a;
}
