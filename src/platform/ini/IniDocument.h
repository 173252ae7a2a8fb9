#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <memory>

// The text of a settings file held in memory: sections of "key=value" lines with their
// comments, in file order. It knows nothing about the file itself (TIniFile does that).
//
// Section and key names compare case-insensitively (full Unicode case folding, so "Путь"
// and "ПУТЬ" are one key). Values are kept exactly as they stand: no escapes, no quotes,
// backslashes stay. Names and values are trimmed of surrounding blanks, as the file
// format cannot keep them.
//
// Encoding: bytes that are valid UTF-8 are read as UTF-8 (a UTF-8 byte order mark is kept);
// anything else is read as Windows-1251 and written back in it. When a change brings in a
// character that Windows-1251 cannot hold, the document turns to UTF-8 rather than lose it.
// Line ends (LF or CR LF) are written back as they came.
//
// Layout on writing: comments stay above the section or key they precede (those after the
// last entry stay at the end), sections are separated by one blank line, a comment above a
// key gets a blank line before it. A file already laid out so comes back byte for byte apart
// from what was changed. Lines that are neither entries nor comments are dropped; a line that
// opens a section header without closing it is kept as a comment.
class TIniDocument
{
public:
    enum class TEncoding { Utf8, Windows1251 };

    TIniDocument();
    ~TIniDocument();
    TIniDocument(const TIniDocument&) = delete;
    TIniDocument& operator=(const TIniDocument&) = delete;

    // Replaces the content with the parsed bytes. Bytes with a NUL in them are not a settings
    // text: the document is left empty and false returned.
    bool Parse(QByteArrayView bytes);
    // The text in the encoding and line ends it came in (UTF-8 and LF for a new document).
    QByteArray Serialize() const;
    void Clear();

    TEncoding Encoding() const { return fEncoding; }

    bool SectionExists(const QString& section) const; // the header is there (with or without keys)
    bool ValueExists(const QString& section, const QString& key) const;
    // The value, or `def` when the key is missing.
    QString Value(const QString& section, const QString& key, const QString& def = QString()) const;
    QStringList Sections() const; // in file order
    QStringList Keys(const QString& section) const; // in file order, as spelt in the file

    // Names may not be empty nor hold line breaks or NUL; a section name may not hold ']';
    // a key may not hold '=' nor start with ';', '#' or '['. Values may not hold line breaks
    // or NUL. Anything else would change the structure of the file when it is read back.
    static bool IsValidSection(const QString& section);
    static bool IsValidKey(const QString& key);
    static bool IsValidValue(const QString& value);

    // false (and nothing changed) when a name or the value is not valid.
    bool SetValue(const QString& section, const QString& key, const QString& value);
    // true when something was removed.
    bool DeleteKey(const QString& section, const QString& key);
    bool DeleteSection(const QString& section);

private:
    struct TData;
    std::unique_ptr<TData> d;
    TEncoding fEncoding = TEncoding::Utf8;
    bool fBom = false;
    bool fCrLf = false;
};
