#include "shell/SecretStore.h"

#ifdef VD_HAVE_QTKEYCHAIN
#include <QCoreApplication>
#include <QEventLoop>

#include <qt6keychain/keychain.h>
#endif

namespace {

#ifdef VD_HAVE_QTKEYCHAIN

// The key store of the desktop session (Secret Service, KWallet, ...). Jobs
// run asynchronously; each operation waits for its job in a local loop that
// lets no user input through, as a synchronous server call does.
class TKeychainStore : public ISecretStore
{
public:
    TStatus Read(const QString& key, QString& secret) override
    {
        QKeychain::ReadPasswordJob job(kService);
        job.setKey(key);
        const TStatus st = Run(job);
        if (st == ssOk)
            secret = job.textData();
        return st;
    }

    TStatus Write(const QString& key, const QString& secret) override
    {
        QKeychain::WritePasswordJob job(kService);
        job.setKey(key);
        job.setTextData(secret);
        return Run(job);
    }

    TStatus Remove(const QString& key) override
    {
        QKeychain::DeletePasswordJob job(kService);
        job.setKey(key);
        return Run(job);
    }

private:
    static inline const QString kService = QStringLiteral("VDclient");

    static TStatus Run(QKeychain::Job& job)
    {
        if (!QCoreApplication::instance())
            return ssUnavailable; // no event loop to wait in
        job.setAutoDelete(false);
        job.setInsecureFallback(false); // never a plain-text copy somewhere else
        bool done = false;
        QEventLoop loop;
        QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
            done = true;
            loop.quit();
        });
        job.start();
        if (!done)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        switch (job.error()) {
        case QKeychain::NoError:
            return ssOk;
        case QKeychain::EntryNotFound:
            return ssNotFound;
        case QKeychain::NoBackendAvailable:
        case QKeychain::NotImplemented:
            return ssUnavailable;
        default:
            return ssFailed;
        }
    }
};

#else

// A client without a key store: nothing can be kept, so the secret stays in the file.
class TNoSecretStore : public ISecretStore
{
public:
    TStatus Read(const QString&, QString&) override { return ssUnavailable; }
    TStatus Write(const QString&, const QString&) override { return ssUnavailable; }
    TStatus Remove(const QString&) override { return ssUnavailable; }
};

#endif

} // namespace

ISecretStore& ISecretStore::NotRegistered()
{
#ifdef VD_HAVE_QTKEYCHAIN
    static TKeychainStore store;
#else
    static TNoSecretStore store;
#endif
    return store;
}

QString ServerCredentialKey(const QString& host, int port, const QString& user)
{
    return QStringLiteral("VDserver/%1:%2/%3").arg(host).arg(port).arg(user);
}

QString StoredServerCredential(const QString& host, int port, const QString& user)
{
    QString secret;
    if (Service<ISecretStore>().Read(ServerCredentialKey(host, port, user), secret) != ISecretStore::ssOk)
        return {};
    return secret;
}

bool StoreServerCredential(const QString& host, int port, const QString& user, const QString& secret)
{
    return Service<ISecretStore>().Write(ServerCredentialKey(host, port, user), secret) == ISecretStore::ssOk;
}
