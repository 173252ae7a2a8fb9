#pragma once
// A key store in memory for tests; it can be switched to answer that it is not there.

#include "shell/SecretStore.h"

#include <QMap>
#include <QString>

#include <memory>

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

// Makes a store the client's key store while it lives, and puts back the one before it when it
// goes; nullptr: a store that is never there, as in a client built without a key store (the
// tests never reach the key store of the machine they run on).
class TSecretStoreInUse
{
public:
    explicit TSecretStoreInUse(ISecretStore* store = nullptr) { Use(store); }

    void Use(ISecretStore* store)
    {
        fRegistration.reset();
        fRegistration = std::make_unique<TServiceRegistration<ISecretStore>>(store ? store : &fNone);
    }

private:
    TMemorySecretStore fNone = [] {
        TMemorySecretStore s;
        s.Available = false;
        return s;
    }();
    std::unique_ptr<TServiceRegistration<ISecretStore>> fRegistration;
};
