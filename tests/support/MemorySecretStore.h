#pragma once
// A key store in memory for tests; it can be switched to answer that it is not there.

#include "shell/SecretStore.h"

#include <QMap>
#include <QString>

class TMemorySecretStore : public ISecretStore
{
public:
    bool Available = true;
    QMap<QString, QString> Secrets;

    TStatus Read(const QString& key, QString& secret) override
    {
        if (!Available)
            return ssUnavailable;
        if (!Secrets.contains(key))
            return ssNotFound;
        secret = Secrets.value(key);
        return ssOk;
    }
    TStatus Write(const QString& key, const QString& secret) override
    {
        if (!Available)
            return ssUnavailable;
        Secrets.insert(key, secret);
        return ssOk;
    }
    TStatus Remove(const QString& key) override
    {
        if (!Available)
            return ssUnavailable;
        return Secrets.remove(key) ? ssOk : ssNotFound;
    }
};
