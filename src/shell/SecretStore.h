#pragma once
// A place for secrets (the self-update's FTP password) outside the settings
// file: the system key store through QtKeychain where the client is built with
// it. Callers reach the store in use through the service registry,
// Service<ISecretStore>(): nothing registered, it is the system key store (or,
// in a client built without one, a store that is never available); the tests
// register stores of their own. Callers whose store cannot be used keep the
// secret in the settings file and write that file readable by its owner only.
//
// Secrets are never logged; the status values carry no text of the secret.

#include "platform/core/ServiceRegistry.h"

#include <QString>

class ISecretStore
{
public:
    enum TStatus {
        ssOk,
        ssNotFound, // nothing stored under the key
        ssUnavailable, // no key store on this machine or session
        ssFailed, // the store refused or failed
    };

    virtual ~ISecretStore() = default;
    virtual TStatus Read(const QString& key, QString& secret) = 0;
    virtual TStatus Write(const QString& key, const QString& secret) = 0;
    // Removing a key that is not there answers ssOk or ssNotFound.
    virtual TStatus Remove(const QString& key) = 0;

    // The system key store; without one, a store that answers ssUnavailable to everything.
    static ISecretStore& NotRegistered();
};

// The key of the user's secret for the application server at host:port (a
// server reached beyond its own machine admits a user only with it).
QString ServerCredentialKey(const QString& host, int port, const QString& user);
// That secret from the store in use; empty when there is none.
QString StoredServerCredential(const QString& host, int port, const QString& user);
// Keeps the secret for the server and user in the store in use; false when
// there is no store or it did not take it.
bool StoreServerCredential(const QString& host, int port, const QString& user, const QString& secret);
