#pragma once
// The client's call-back operations and the argument types each takes.

#include "platform/remote/RemoteValue.h"

#include <QList>
#include <QString>

struct TCallbackCall
{
    QString Op;
    QList<TRemoteValue> Args;
};

// Argument types of a call-back operation; nullptr for an unknown name.
const QList<TValueType>* CallbackSignature(const QString& op);

// Empty when op is a call-back operation and the arguments fit it, else why not.
QString CheckCallback(const TCallbackCall& c);

// Reads a JSON array of [type, value] pairs, the value in its wire form
// (numbers, text, true/false, null; bytes as base64 text).
bool ParseTypedValuesJson(const QString& json, QList<TRemoteValue>& out, QString& error);
