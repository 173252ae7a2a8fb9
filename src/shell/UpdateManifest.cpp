/*
 * Decides which files an update may install and supplies the hashes to compare them with.
 * TUpdateManifest::Load takes the list, its signature and a key as raw bytes, checks the signature
 * over the exact bytes of the list, and only then hands each line to ParseLine. Entries become
 * visible when the whole list has passed, so a refused list leaves nothing to find.
 * UpdatePublicKey chooses between the key in the settings and that of the build, and gives an
 * empty key that Load refuses when the chosen text does not decode to the right length.
 */
#include "shell/UpdateManifest.h"

#include "platform/ini/IniFile.h"

#include <QList>
#include <QStringDecoder>

#include <sodium.h>

#ifndef VD_UPDATE_PUBLIC_KEY
#define VD_UPDATE_PUBLIC_KEY ""
#endif

namespace {

bool SodiumReady()
{
    // sodium_init returns 1 when the library is already initialised, so only a negative result is
    // a failure. The static keeps the first answer for the life of the process.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

bool IsLowerHex(const QByteArray& s)
{
    for (const char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// One line of the list: hash, size, path. False when it is not well formed.
bool ParseLine(const QByteArray& line, TUpdateManifestEntry& entry)
{
    const qsizetype first = line.indexOf(' ');
    // A line without a space gives -1 and fails here too.
    if (first != 2 * crypto_hash_sha256_BYTES)
        return false;
    const qsizetype second = line.indexOf(' ', first + 1);
    if (second < 0)
        return false;
    const QByteArray hex = line.left(first);
    const QByteArray size = line.mid(first + 1, second - first - 1);
    // Fifteen digits at most give 999999999999999, far below the limit of qint64, so toLongLong
    // below cannot overflow. Two spaces in a row give an empty size.
    if (!IsLowerHex(hex) || size.isEmpty() || size.size() > 15)
        return false;
    for (const char c : size)
        if (c < '0' || c > '9')
            return false;
    QString path;
    {
        // The path is UTF-8; a broken sequence does not name a file.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // Everything after the second space is the path, so it may hold spaces itself. The
        // conversion to QString runs the decoder, hence hasError is asked afterwards; Stateless
        // makes a sequence cut off at the end an error.
        path = utf8.decode(line.mid(second + 1));
        if (utf8.hasError())
            return false;
    }
    if (!IsSafeRelativePath(path))
        return false;
    entry.Path = path;
    entry.Size = size.toLongLong();
    entry.Sha256 = QByteArray::fromHex(hex);
    return true;
}

} // namespace

bool IsSafeRelativePath(const QString& path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')))
        return false;
    for (const QChar c : path)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QLatin1Char('\\') || c == QLatin1Char(':'))
            return false;
    // Only whole parts are compared, so "a..b" passes while "a/../b" fails. A trailing or doubled
    // slash yields an empty part.
    for (const QString& part : path.split(QLatin1Char('/')))
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    return true;
}

bool TUpdateManifest::Load(
    const QByteArray& text, const QByteArray& signatureFile, const QByteArray& publicKey, QString& error)
{
    // Cleared before any check, so a failed Load does not leave the entries of an earlier list.
    fEntries.clear();
    if (!SodiumReady()) {
        error = QStringLiteral("библиотека проверки подписей не запускается");
        return false;
    }
    // The verify call reads a fixed number of bytes through a bare pointer, so the length must be
    // right first.
    if (publicKey.size() != crypto_sign_PUBLICKEYBYTES) {
        error = QStringLiteral("не задан ключ проверки подписи обновлений");
        return false;
    }
    if (text.size() > kUpdateManifestMaxSize) {
        error = QStringLiteral("список файлов длиннее %1 КБ").arg(kUpdateManifestMaxSize >> 10);
        return false;
    }
    // Trimming allows a final newline in the signature file; any other foreign character makes the
    // decoder return an empty array, which the size test refuses.
    const QByteArray signature =
        QByteArray::fromBase64(signatureFile.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (signature.size() != crypto_sign_BYTES ||
        crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
            reinterpret_cast<const unsigned char*>(text.constData()), static_cast<unsigned long long>(text.size()),
            reinterpret_cast<const unsigned char*>(publicKey.constData())) != 0) {
        error = QStringLiteral("подпись списка файлов не сходится с ключом проверки подписи обновлений");
        return false;
    }
    if (!text.isEmpty() && !text.endsWith('\n')) {
        error = QStringLiteral("список файлов обрывается посреди строки");
        return false;
    }
    std::vector<TUpdateManifestEntry> entries;
    const QList<QByteArray> lines = text.split('\n');
    // With the text ended by a newline, split leaves one empty piece at the end, which the loop
    // skips: "a\nb\n" gives "a", "b" and "". An empty line in the middle is still parsed, and
    // refused.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        TUpdateManifestEntry entry;
        if (!ParseLine(lines[i], entry)) {
            error = QStringLiteral("строка %1 списка файлов неверна или называет путь вне папки программы").arg(i + 1);
            return false;
        }
        // Each entry is compared with all before it. The shortest line takes 69 bytes, so the size
        // limit keeps this to about 15000 entries.
        for (const auto& e : entries)
            if (e.Path == entry.Path) {
                error = QStringLiteral("строка %1 списка файлов называет файл второй раз").arg(i + 1);
                return false;
            }
        entries.push_back(std::move(entry));
    }
    fEntries = std::move(entries);
    return true;
}

// The pointer leads into fEntries and is invalid after the next Load.
const TUpdateManifestEntry* TUpdateManifest::Find(const QString& path) const
{
    for (const auto& e : fEntries)
        if (e.Path == path)
            return &e;
    return nullptr;
}

TUpdateKey UpdatePublicKey(const TIniFile& ini)
{
    QString text = ini.ReadString(QStringLiteral("Update"), QStringLiteral("PublicKey")).trimmed();
    // The build's key steps in only for a blank setting. A setting that is present but malformed
    // is not replaced: Named stays true and Key ends up empty.
    if (text.isEmpty())
        text = QStringLiteral(VD_UPDATE_PUBLIC_KEY).trimmed();
    TUpdateKey key;
    key.Named = !text.isEmpty();
    key.Key = QByteArray::fromBase64(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (key.Key.size() != crypto_sign_PUBLICKEYBYTES)
        key.Key.clear();
    return key;
}

struct TSha256::TState
{
    crypto_hash_sha256_state State;
};

TSha256::TSha256() : fState(std::make_unique<TState>())
{
    SodiumReady();
    crypto_hash_sha256_init(&fState->State);
}

// Defined here because unique_ptr needs the complete TState to delete it.
TSha256::~TSha256() = default;

void TSha256::Add(const char* data, qint64 size)
{
    crypto_hash_sha256_update(
        &fState->State, reinterpret_cast<const unsigned char*>(data), static_cast<unsigned long long>(size));
}

// Ends the computation. There is no reset, so each hash needs an object of its own.
QByteArray TSha256::Final()
{
    QByteArray out(crypto_hash_sha256_BYTES, Qt::Uninitialized);
    crypto_hash_sha256_final(&fState->State, reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

QByteArray Sha256(const QByteArray& data)
{
    TSha256 h;
    h.Add(data.constData(), data.size());
    return h.Final();
}
