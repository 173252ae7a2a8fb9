/*
 * Keeps one password hash per OS user in user_secrets and checks a given secret against it.
 * InitCredentials must succeed before the other two functions are used, since both rely on
 * libsodium.
 */
#include "gate/Credentials.h"

#include "storage/Storage.h"

#include <QSqlQuery>

#include <sodium.h>

bool InitCredentials()
{
    // sodium_init gives 1 when the library is already set up, so a repeated call also succeeds.
    return sodium_init() >= 0;
}

bool SetUserSecret(TStorage& db, const QString& osUser, const QString& secret, QString& error)
{
    if (osUser.isEmpty() || secret.isEmpty()) {
        error = QStringLiteral("пустое имя пользователя или секрет");
        return false;
    }
    QByteArray plain = secret.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    const int rc = crypto_pwhash_str(hash, plain.constData(), static_cast<unsigned long long>(plain.size()),
        crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE);
    // Wiped before the result is looked at, so that the failure path clears the copy too.
    sodium_memzero(plain.data(), static_cast<size_t>(plain.size()));
    if (rc != 0) {
        error = QStringLiteral("не хватило памяти для хеширования секрета");
        return false;
    }
    db.Exec(QStringLiteral("INSERT OR REPLACE INTO user_secrets (OsLogin, Hash) VALUES (?, ?)"),
        {osUser, QString::fromLatin1(hash)});
    return true;
}

bool VerifyUserSecret(TStorage& db, const QString& osUser, const QString& secret)
{
    QSqlQuery q = db.Exec(QStringLiteral("SELECT Hash FROM user_secrets WHERE OsLogin = ?"), {osUser});
    if (!q.next())
        return false;
    const QByteArray hash = q.value(0).toString().toLatin1();
    QByteArray plain = secret.toUtf8();
    // The verifier reads a zero-terminated string of at most crypto_pwhash_STRBYTES bytes with its
    // terminator, so a longer stored value counts as no match.
    const bool ok = hash.size() < crypto_pwhash_STRBYTES &&
        crypto_pwhash_str_verify(hash.constData(), plain.constData(), static_cast<unsigned long long>(plain.size())) ==
            0;
    sodium_memzero(plain.data(), static_cast<size_t>(plain.size()));
    return ok;
}
