#pragma once
// Typed values of the wire protocol: what a late-bound server call passes and
// returns, and what a call-back receives.

#include <QByteArray>
#include <QCborValue>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>

enum class TValueType : std::uint8_t {
    Null = 0,
    Int32 = 1,
    WideString = 2,
    Bool16 = 3,
    Byte = 4,
    Single = 5,
    Double = 6,
    DateTime = 7,
    Bytes = 8,
    Int16 = 9,
    Dispatch = 10,
};

bool IsFieldType(TValueType t);
QString ValueTypeName(TValueType t);

// One typed value. The payload is kept in a QVariant of the natural C++ type
// (int, QString, bool, uchar, float, double, QDateTime, QByteArray, short).
class TRemoteValue
{
public:
    TRemoteValue() = default;
    TRemoteValue(int v) : fType(TValueType::Int32), fValue(v) {}
    TRemoteValue(const QString& v) : fType(TValueType::WideString), fValue(v) {}

    static TRemoteValue Null() { return {}; }
    static TRemoteValue Int32(int v) { return TRemoteValue(v); }
    static TRemoteValue Int16(short v);
    static TRemoteValue WideString(const QString& v) { return TRemoteValue(v); }
    static TRemoteValue Bool16(bool v);
    static TRemoteValue Byte(std::uint8_t v);
    static TRemoteValue Single(float v);
    static TRemoteValue Double(double v);
    static TRemoteValue DateTime(const QDateTime& v);
    static TRemoteValue Bytes(const QByteArray& v);
    static TRemoteValue Dispatch(const QString& interfaceGuid);
    // A payload of the given type taken from a QVariant (null variant gives Null).
    static TRemoteValue FromVariant(TValueType t, const QVariant& v);

    TValueType Type() const { return fType; }
    bool IsNull() const { return fType == TValueType::Null; }
    const QVariant& Variant() const { return fValue; }

    // Conversions in the manner of a variant: numbers convert among themselves,
    // null reads as 0 / empty / false.
    int ToInt() const;
    double ToDouble() const;
    bool ToBool() const;
    QString ToString() const;
    QByteArray ToBytes() const;
    QDateTime ToDateTime() const;

    QCborValue ToCbor() const; // [type, payload]
    // Strict: a malformed value gives false and leaves an explanation in err.
    static bool FromCbor(const QCborValue& c, TRemoteValue& out, QString* err = nullptr);

    // Payload only (as in data-set rows), and back for a known type.
    static QCborValue PayloadToCbor(TValueType t, const QVariant& v);
    static bool PayloadFromCbor(TValueType t, const QCborValue& c, QVariant& out, QString* err = nullptr);

    bool operator==(const TRemoteValue& o) const { return fType == o.fType && fValue == o.fValue; }

private:
    TValueType fType = TValueType::Null;
    QVariant fValue;
};

// An argument of a late-bound call: a value, or a client variable passed by
// reference that the server's answer may overwrite.
class TArg
{
public:
    TArg(const TRemoteValue& v) : fValue(v) {}
    TArg(int v) : fValue(v) {}
    TArg(const QString& v) : fValue(v) {}

    static TArg Ref(int& var);
    static TArg Ref(QString& var);
    static TArg RefBool16(bool& var);
    static TArg Ref(double& var);
    static TArg Ref(float& var);
    static TArg RefInt16(short& var);

    const TRemoteValue& Value() const { return fValue; }
    bool IsByRef() const { return static_cast<bool>(fWriteBack); }
    void WriteBack(const TRemoteValue& v) const
    {
        if (fWriteBack)
            fWriteBack(v);
    }

private:
    TRemoteValue fValue;
    std::function<void(const TRemoteValue&)> fWriteBack;
};

using TArgs = QList<TArg>;
