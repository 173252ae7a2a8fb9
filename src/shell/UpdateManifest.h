#pragma once
// The list of files that a self-update may install, signed by whoever
// publishes the update. Nothing is installed that the list does not name with
// its exact size and SHA-256, and the list itself counts only when its
// Ed25519 signature verifies against the public key the client trusts.
//
// The list is a UTF-8 text, one file a line ended by '\n':
//   <64 lower-case hex digits of SHA-256> <size in bytes> <path>
// where the path is relative to the program's folder, '/' between folders.
// The signature file holds the 64-byte detached signature of the list's
// bytes, base64-encoded. scripts/sign-update writes both.

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class TIniFile;

// The names of the two files beside the published update.
inline const QString kUpdateManifestName = QStringLiteral("VDupdate.manifest");
inline const QString kUpdateSignatureName = QStringLiteral("VDupdate.manifest.sig");

// The longest list read; a longer one is refused before it is parsed.
inline constexpr qint64 kUpdateManifestMaxSize = 1 << 20;

struct TUpdateManifestEntry
{
    QString Path; // relative to the program's folder
    qint64 Size = 0;
    QByteArray Sha256; // 32 bytes
};

class TUpdateManifest
{
public:
    // Checks the signature first and parses only a signed list. A list with
    // any line that is not well formed, a path that leaves the program's folder
    // or a path named twice is refused whole. False with the reason in error,
    // in words for the message log.
    bool Load(const QByteArray& text, const QByteArray& signatureFile, const QByteArray& publicKey, QString& error);

    // The entry for a path, compared as written in the list; nullptr when the
    // list does not name it.
    const TUpdateManifestEntry* Find(const QString& path) const;

    const std::vector<TUpdateManifestEntry>& Entries() const { return fEntries; }

private:
    std::vector<TUpdateManifestEntry> fEntries;
};

// True when the path stays inside the folder it is relative to: not empty,
// not absolute, no drive, no backslash, no control character, no empty, "."
// or ".." part.
bool IsSafeRelativePath(const QString& path);

// The public key that update lists must be signed with: key "PublicKey" of
// section "Update" (base64) when it is set, else the key the build was given
// (-DVD_UPDATE_PUBLIC_KEY).
struct TUpdateKey
{
    // Whether the settings or the build name a key at all. The client trusts no
    // key of its own: without one, self-update installs nothing.
    bool Named = false;
    // The key's 32 bytes; empty when what is named is not a key, so that nothing
    // verifies.
    QByteArray Key;
};
TUpdateKey UpdatePublicKey(const TIniFile& ini);

// SHA-256 of a whole buffer, and an incremental one for files read in pieces.
QByteArray Sha256(const QByteArray& data);

class TSha256
{
public:
    TSha256();
    ~TSha256();
    TSha256(const TSha256&) = delete;
    TSha256& operator=(const TSha256&) = delete;
    void Add(const char* data, qint64 size);
    QByteArray Final();

private:
    struct TState;
    std::unique_ptr<TState> fState;
};
