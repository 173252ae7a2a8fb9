/*
 * Keeps a parsed copy of a settings file in step with the file on disk. Reads call sync() first,
 * which compares a stamp of the file with the one stored at the last look and parses the text
 * again only when they differ. Writes go through prepareWrite(), which syncs and refuses a file
 * that could not be taken in, then change the document and hand it to save(). That replaces the
 * whole file and takes a fresh stamp, so the next read does not parse what was just written. The
 * typed reads and writes are thin layers over ReadString and WriteString.
 */
#include "platform/ini/IniFile.h"

#include "platform/ini/IniDocument.h"

#include <QFile>
#include <QLocale>
#include <QSaveFile>

#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

namespace fs = std::filesystem;

// What the file looked like on disk: a change of any part means someone wrote it.
struct TIniFile::TStamp
{
    bool valid = false; // false: nothing read yet (or thrown away after a failed write)
    bool exists = false;
    std::uintmax_t size = 0;
    fs::file_time_type mtime {};

    bool operator==(const TStamp&) const = default;

    // Uses the error_code overloads so that a file vanishing between two calls does not throw. A
    // missing file still gives a valid stamp, so repeated reads of it compare equal and do no
    // further work.
    static TStamp of(const QString& fileName)
    {
        TStamp st;
        st.valid = true;
        std::error_code ec;
        const fs::path path(QFile::encodeName(fileName).toStdString());
        if (!fs::exists(path, ec) || ec)
            return st;
        st.exists = true;
        // Only a regular file has a dependable size; for anything else 0 is stored and opening it
        // in sync() decides.
        st.size = fs::is_regular_file(path, ec) ? fs::file_size(path, ec) : 0;
        st.mtime = fs::last_write_time(path, ec);
        return st;
    }
};

TIniFile::TIniFile(const QString& fileName)
    : fFileName(fileName), fDoc(std::make_unique<TIniDocument>()), fStamp(std::make_unique<TStamp>())
{}

TIniFile::~TIniFile() = default;

// Const because the readers are: it changes only what the two pointers refer to and the mutable
// members. The new stamp is stored before the read is tried, so a file that failed to load is not
// tried again until its stamp differs.
void TIniFile::sync() const
{
    // The stamp is taken before reading: a write that slips in between makes it differ next time.
    const TStamp now = TStamp::of(fFileName);
    if (fStamp->valid && now == *fStamp)
        return;
    *fStamp = now;
    // Reset before any early return: whatever happens below, old content is gone, and a missing
    // file counts as readable so that the first write may create it.
    fReadable = true;
    fReadError.clear();
    fDoc->Clear();
    if (!now.exists)
        return;

    QFile file(fFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        fReadable = false;
        fReadError = file.errorString();
        return;
    }
    if (file.size() > MaxFileSize) {
        fReadable = false;
        fReadError = QStringLiteral("файл больше %1 байт").arg(MaxFileSize);
        return;
    }
    // Asking for one byte above the limit catches a file that grew after the size check.
    const QByteArray bytes = file.read(MaxFileSize + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > MaxFileSize) {
        fReadable = false;
        fReadError = file.errorString();
        return;
    }
    if (!fDoc->Parse(bytes)) {
        fReadable = false;
        fReadError = QStringLiteral("файл не является файлом настроек");
    }
}

// Syncing first applies the change to what the disk holds now, not to an older copy. fError is
// cleared only here, so reads leave the last failure's text in place.
bool TIniFile::prepareWrite()
{
    sync();
    if (!fReadable) {
        fError =
            QStringLiteral("Файл настроек \"%1\" не прочитан (%2), запись в него отменена").arg(fFileName, fReadError);
        return false;
    }
    fError.clear();
    return true;
}

// QSaveFile writes to a temporary file that replaces the target only in commit(), so each step
// runs only if the one before it succeeded.
bool TIniFile::save()
{
    const QByteArray bytes = fDoc->Serialize();
    QSaveFile file(fFileName);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok && fOwnerOnly)
        ok = file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // QSaveFile::commit() does not notice a failure of the last buffered write (a full disk,
    // a file size limit) and would put a cut file in place: flush and check first.
    if (ok)
        ok = file.write(bytes) == bytes.size() && file.flush();
    if (ok)
        ok = file.commit();
    else
        file.cancelWriting();
    if (!ok) {
        fError = QStringLiteral("Не удалось записать файл настроек \"%1\": %2").arg(fFileName, file.errorString());
        // What this object holds must stay what the file holds.
        fStamp->valid = false;
        // Reloads from disk and so drops the change that could not be saved. The message set above
        // survives, since sync() touches only fReadError.
        sync();
        return false;
    }
    *fStamp = TStamp::of(fFileName);
    return true;
}

// `def` stands in for a missing key only; a key with an empty value gives an empty string.
QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const
{
    sync();
    return fDoc->Value(section, key, def);
}

// A missing key reads as an empty string, which ParseInteger refuses, so missing and malformed
// values both end in `def`.
int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const
{
    int value = 0;
    return ParseInteger(ReadString(section, key), value) ? value : def;
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const
{
    int value = 0;
    return ParseInteger(ReadString(section, key), value) ? value != 0 : def;
}

double TIniFile::ReadFloat(const QString& section, const QString& key, double def) const
{
    double value = 0;
    return ParseFloat(ReadString(section, key), value) ? value : def;
}

// The file is rewritten even when the value is the same as before.
bool TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    if (!prepareWrite())
        return false;
    if (!fDoc->SetValue(section, key, value)) {
        fError = QStringLiteral("Недопустимое имя или значение параметра [%1] %2").arg(section, key);
        return false;
    }
    return save();
}

bool TIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    return WriteString(section, key, QString::number(value));
}

bool TIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::WriteFloat(const QString& section, const QString& key, double value)
{
    return WriteString(section, key, FormatFloat(value));
}

// A bare header without keys gives false here, unlike TIniDocument::SectionExists.
bool TIniFile::SectionExists(const QString& section) const
{
    return !ReadSection(section).isEmpty();
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const
{
    sync();
    return fDoc->ValueExists(section, key);
}

QStringList TIniFile::ReadSection(const QString& section) const
{
    sync();
    return fDoc->Keys(section);
}

QStringList TIniFile::ReadSectionValues(const QString& section) const
{
    sync();
    QStringList out;
    // Goes to the document directly, so the whole list comes from one state of the file.
    for (const QString& key : fDoc->Keys(section))
        out << key + u'=' + fDoc->Value(section, key);
    return out;
}

bool TIniFile::EraseSection(const QString& section)
{
    if (!prepareWrite())
        return false;
    return fDoc->DeleteSection(section) ? save() : true;
}

bool TIniFile::DeleteKey(const QString& section, const QString& key)
{
    if (!prepareWrite())
        return false;
    return fDoc->DeleteKey(section, key) ? save() : true;
}

// As prepareWrite() syncs first, this rewrites the current disk content in the document's layout,
// and also applies the owner-only mode if it is on.
bool TIniFile::UpdateFile()
{
    return prepareWrite() && save();
}

// The sign comes before the prefix, so "-$10" is -16. On failure `value` is left untouched.
bool TIniFile::ParseInteger(QStringView text, int& value)
{
    text = text.trimmed();
    bool negative = false;
    if (text.startsWith(u'-') || text.startsWith(u'+')) {
        negative = text.front() == u'-';
        text = text.sliced(1);
    }
    int base = 10;
    if (text.startsWith(u'$')) {
        base = 16;
        text = text.sliced(1);
    } else if (text.startsWith(u"0x", Qt::CaseInsensitive)) {
        base = 16;
        text = text.sliced(2);
    }
    // Catches an empty text as well as a lone sign or prefix, such as "-" or "$".
    if (text.isEmpty() || (base == 16 && text.size() > 8))
        return false;
    quint64 magnitude = 0;
    for (const QChar c : text) {
        const int digit = c.isDigit() && c.unicode() < 0x80          ? c.unicode() - '0'
            : base == 16 && c.unicode() >= 'a' && c.unicode() <= 'f' ? c.unicode() - 'a' + 10
            : base == 16 && c.unicode() >= 'A' && c.unicode() <= 'F' ? c.unicode() - 'A' + 10
                                                                     : -1;
        if (digit < 0)
            return false;
        magnitude = magnitude * base + digit;
        // Checked after each digit, so the 64-bit magnitude cannot overflow however long the text
        // is.
        if (magnitude > 0xFFFFFFFFull)
            return false;
    }
    if (base == 16) {
        // a hexadecimal text is a 32-bit pattern
        const auto bits = quint32(magnitude);
        // Negation wraps in 32 bits: "-$1" becomes 0xFFFFFFFF, which is -1, and "-$FFFFFFFF" gives
        // 1.
        value = int(negative ? quint32(0) - bits : bits);
        return true;
    }
    const qint64 signedValue = negative ? -qint64(magnitude) : qint64(magnitude);
    // The loop lets through up to 4294967295; here "-2147483648" passes and "2147483648" is
    // refused.
    if (signedValue < std::numeric_limits<int>::min() || signedValue > std::numeric_limits<int>::max())
        return false;
    value = int(signedValue);
    return true;
}

bool TIniFile::ParseFloat(QStringView text, double& value)
{
    QString s = text.trimmed().toString();
    // A comma is never a thousands separator: "1,234" is 1.234, and "1,234.5" turns into "1.234.5"
    // and is refused.
    s.replace(u',', u'.');
    bool ok = false;
    const double v = QLocale::c().toDouble(s, &ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

// QString::number ignores the user's locale, so ParseFloat can read the text back. With 15 digits
// 0.1 stays "0.1", but 0.30000000000000004 is written as "0.3".
QString TIniFile::FormatFloat(double value)
{
    return QString::number(value, 'g', 15);
}
