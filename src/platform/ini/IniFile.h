#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class TIniDocument;

// A settings file ("VDclient.ini" and its per-user copy) in the manner of the classic ini
// class: every Read* looks at the file as it is on disk (a file changed since the last look is
// read again), every Write*, EraseSection and DeleteKey writes the whole file at once,
// atomically (QSaveFile): a failed write leaves the old file as it was.
//
// Section and key names are case-insensitive; values are kept literally (backslashes in paths,
// "/" in keys such as "Info/Red"); comments and the order of sections and keys are kept.
// A file that is not valid UTF-8 is taken as Windows-1251 and written back so; new files are
// UTF-8 (see TIniDocument for the details of the text).
//
// A missing file reads as empty and is created by the first write (its folder must exist).
// A file that cannot be read, is not a settings text (it holds NUL bytes) or is larger than
// MaxFileSize reads as empty, and writes to it are refused so that it is not overwritten by
// what little this object knows of it.
//
// Failures are reported by return value: the writing operations return false and leave a
// text for the user in ErrorString(); the reading ones fall back to their defaults.
class TIniFile
{
public:
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

    explicit TIniFile(const QString& fileName);
    ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    QString FileName() const { return fFileName; }

    // With owner-only on, every write leaves the file readable and writable by its owner
    // alone (0600), for a file that holds a password. The mode is set on the new file before
    // anything is written to it.
    void SetOwnerOnly(bool ownerOnly) { fOwnerOnly = ownerOnly; }
    bool OwnerOnly() const { return fOwnerOnly; }

    QString ReadString(const QString& section, const QString& key, const QString& def = QString()) const;
    // Decimal, or hexadecimal after "0x" or "$" (up to 8 digits, taken as a 32-bit pattern,
    // so "$FFFFFFFF" is -1); an optional sign; anything else gives `def`.
    int ReadInteger(const QString& section, const QString& key, int def) const;
    // An integer as ReadInteger reads it: 0 is false, any other is true; anything else gives `def`.
    bool ReadBool(const QString& section, const QString& key, bool def) const;
    // A finite number with ',' or '.' as the decimal separator; anything else gives `def`.
    double ReadFloat(const QString& section, const QString& key, double def) const;

    bool WriteString(const QString& section, const QString& key, const QString& value);
    bool WriteInteger(const QString& section, const QString& key, int value); // decimal
    bool WriteBool(const QString& section, const QString& key, bool value); // "1" / "0"
    // '.' as separator, shortest form with up to 15 significant digits.
    bool WriteFloat(const QString& section, const QString& key, double value);

    // As in the classic class, a section "exists" when it holds at least one key.
    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    // Key names of a section in file order, as spelt in the file.
    QStringList ReadSection(const QString& section) const;
    // "key=value" for each key of a section, in file order.
    QStringList ReadSectionValues(const QString& section) const;

    // Removing what is not there succeeds without touching the file.
    bool EraseSection(const QString& section);
    bool DeleteKey(const QString& section, const QString& key);
    // Writes the file as this object holds it.
    bool UpdateFile();

    // What went wrong with the last write that failed.
    QString ErrorString() const { return fError; }

    // The conversions of ReadInteger and ReadFloat, for texts that come from elsewhere.
    static bool ParseInteger(QStringView text, int& value);
    static bool ParseFloat(QStringView text, double& value);
    static QString FormatFloat(double value);

private:
    struct TStamp;
    void sync() const;
    bool prepareWrite();
    bool save();

    QString fFileName;
    bool fOwnerOnly = false;
    QString fError;
    std::unique_ptr<TIniDocument> fDoc; // reloaded by the const readers when the file changed
    std::unique_ptr<TStamp> fStamp; // the file as it was when fDoc was read or written
    mutable bool fReadable = true; // false: the file is there but could not be taken in
    mutable QString fReadError;
};
