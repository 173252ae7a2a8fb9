/*
 * Checks call-back calls against one fixed table of operations and, separately, turns JSON text
 * into typed remote values. CheckCallback finds the operation through CallbackSignature, then
 * compares the argument count and the types in order. ParseTypedValuesJson knows nothing of
 * operations, so a list it has read still needs CheckCallback to be matched with a signature.
 */
#include "handlers/Callbacks.h"

#include <QCborArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <cmath>

namespace {

using T = TValueType;

const QHash<QString, QList<TValueType>>& Signatures()
{
    static const QHash<QString, QList<TValueType>> s = {
        {QStringLiteral("ShowProgress"), {T::WideString, T::WideString, T::Int16}},
        {QStringLiteral("ShowMessageBox"), {T::WideString, T::Int32}},
        {QStringLiteral("AddToMessages"), {T::WideString, T::WideString, T::WideString}},
        {QStringLiteral("QueueServerMsg"), {T::Int32, T::Int32, T::Int32, T::Int32, T::Byte, T::Int32}},
        {QStringLiteral("ShowServerMessage"), {T::WideString, T::Int32}},
        {QStringLiteral("ShutDownNotice"), {T::WideString, T::Int32}},
    };
    return s;
}

} // namespace

// The pointer leads into the static table, which is built on first use and never changed, so
// callers may keep it and must not delete it.
const QList<TValueType>* CallbackSignature(const QString& op)
{
    const auto it = Signatures().constFind(op);
    return it == Signatures().constEnd() ? nullptr : &it.value();
}

QString CheckCallback(const TCallbackCall& c)
{
    const QList<TValueType>* sig = CallbackSignature(c.Op);
    if (!sig)
        return QStringLiteral("Неизвестная операция обратного вызова: %1").arg(c.Op);
    // The count has to be settled first, because the loop below indexes the arguments by the
    // signature's positions.
    if (sig->size() != c.Args.size())
        return QStringLiteral("Операция %1 принимает %2 аргументов, передано %3")
            .arg(c.Op)
            .arg(sig->size())
            .arg(c.Args.size());
    // Types must be identical, with no widening: ShowProgress with an Int32 in third place is
    // refused, and the message names argument 3.
    for (int i = 0; i < sig->size(); ++i)
        if (c.Args[i].Type() != sig->at(i))
            return QStringLiteral("Операция %1: аргумент %2 должен быть %3, передан %4")
                .arg(c.Op)
                .arg(i + 1)
                .arg(ValueTypeName(sig->at(i)), ValueTypeName(c.Args[i].Type()));
    return {};
}

bool ParseTypedValuesJson(const QString& json, QList<TRemoteValue>& out, QString& error)
{
    // Values are appended as they pass, so when the third pair fails the list still holds the
    // first two; an empty array succeeds with an empty list.
    out.clear();
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isArray()) {
        error = QStringLiteral("Аргументы должны быть массивом JSON пар [тип, значение]");
        return false;
    }
    const QJsonArray arr = doc.array();
    for (int i = 0; i < arr.size(); ++i) {
        const QJsonArray pair = arr.at(i).toArray();
        const QString where = QStringLiteral("Аргумент %1: ").arg(i + 1);
        if (!arr.at(i).isArray() || pair.size() != 2 || !pair.at(0).isDouble()) {
            error = where + QStringLiteral("ожидается пара [тип, значение]");
            return false;
        }
        const double td = pair.at(0).toDouble();
        const QJsonValue v = pair.at(1);
        // Whole number and range are tested before the cast to the enum: 3.5 and 11 both stop
        // here.
        if (td != std::floor(td) || td < 0 || td > 10) {
            error = where + QStringLiteral("неизвестный тип");
            return false;
        }
        const auto t = static_cast<TValueType>(static_cast<int>(td));
        QCborValue payload;
        switch (t) {
        case T::Int32:
        case T::Byte:
        case T::DateTime:
        case T::Int16: {
            const double d = v.toDouble(std::nan(""));
            // The bound is 2^53, up to which a double holds every integer exactly. A null is not a
            // number, so integer types refuse it here.
            if (!v.isDouble() || d != std::floor(d) || std::fabs(d) > 9007199254740992.0) {
                error = where + QStringLiteral("ожидается целое число");
                return false;
            }
            payload = QCborValue(static_cast<qint64>(d));
            break;
        }
        case T::Single:
        case T::Double:
            // A value of the wrong JSON kind becomes Undefined, leaving the verdict to FromCbor
            // below.
            payload = v.isDouble() ? QCborValue(v.toDouble()) : QCborValue(QCborValue::Undefined);
            break;
        case T::Bytes:
            payload = v.isString() ? QCborValue(QByteArray::fromBase64(v.toString().toLatin1()))
                                   : QCborValue(QCborValue::Undefined);
            break;
        default:
            payload = QCborValue::fromJsonValue(v);
            break;
        }
        // Without this, a null for Single, Double or Bytes would go on as Undefined.
        if (v.isNull())
            payload = QCborValue(QCborValue::Null);
        TRemoteValue rv;
        QString err;
        // The pair is rebuilt in wire form so that the wire decoder makes the value.
        if (!TRemoteValue::FromCbor(QCborArray {static_cast<qint64>(t), payload}, rv, &err)) {
            error = where + err;
            return false;
        }
        out.append(rv);
    }
    return true;
}
