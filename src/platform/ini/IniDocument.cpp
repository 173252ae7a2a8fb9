#include "platform/ini/IniDocument.h"

#include "platform/ini/Cp1251.h"

#include <QChar>
#include <QList>
#include <QStringDecoder>

#include <initializer_list>
#include <string>

// The library's definitions are compiled here only; no wide-character conversion is needed,
// the document always hands it UTF-8.
#define SI_IMPLEMENTATION
#define SI_NO_CONVERSION
#include <SimpleIni.h>

namespace {

// One code point of valid UTF-8; a stray byte stands for itself in the low surrogate area so
// that the order stays strict even for text that is not UTF-8.
char32_t nextCodePoint(const unsigned char*& p)
{
    const unsigned char b = *p;
    int extra = 0;
    char32_t cp = 0;
    if (b >= 0xC2 && b <= 0xDF) {
        extra = 1;
        cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        extra = 2;
        cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        extra = 3;
        cp = b & 0x07;
    } else {
        ++p;
        return 0xDC00 + b;
    }
    for (int i = 1; i <= extra; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            ++p;
            return 0xDC00 + b;
        }
    }
    for (int i = 1; i <= extra; ++i)
        cp = (cp << 6) | (p[i] & 0x3F);
    p += 1 + extra;
    return cp;
}

// Case-insensitive "less" over UTF-8 names: code points compared after simple case folding.
struct TUtf8NoCase
{
    bool operator()(const char* left, const char* right) const
    {
        auto a = reinterpret_cast<const unsigned char*>(left);
        auto b = reinterpret_cast<const unsigned char*>(right);
        while (*a && *b) {
            char32_t ca, cb;
            if (*a < 0x80 && *b < 0x80) {
                ca = (*a >= 'A' && *a <= 'Z') ? char32_t(*a + ('a' - 'A')) : char32_t(*a);
                cb = (*b >= 'A' && *b <= 'Z') ? char32_t(*b + ('a' - 'A')) : char32_t(*b);
                ++a;
                ++b;
            } else {
                ca = QChar::toCaseFolded(nextCodePoint(a));
                cb = QChar::toCaseFolded(nextCodePoint(b));
            }
            if (ca != cb)
                return ca < cb;
        }
        return *b != 0;
    }
};

using TSimpleIni = CSimpleIniTempl<char, TUtf8NoCase, SI_ConvertA<char>>;

bool hasAny(const QString& s, std::initializer_list<char16_t> chars)
{
    for (const QChar c : s) {
        for (const char16_t x : chars) {
            if (c.unicode() == x)
                return true;
        }
    }
    return false;
}

// The blanks that the file format drops around names and values (and no others: a
// no-break space is part of the text).
QString trimBlanks(const QString& s)
{
    qsizetype from = 0;
    qsizetype to = s.size();
    while (from < to && (s[from] == u' ' || s[from] == u'\t'))
        ++from;
    while (to > from && (s[to - 1] == u' ' || s[to - 1] == u'\t'))
        --to;
    return s.sliced(from, to - from);
}

QByteArray utf8Name(const QString& s)
{
    return trimBlanks(s).toUtf8();
}

// Blank lines as the library writes them (two between sections) are folded to one.
std::string foldBlankLines(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    bool prevBlank = true; // none at the very start either
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        const bool blank = end == pos;
        if (!(blank && prevBlank)) {
            out.append(text, pos, end - pos);
            out.push_back('\n');
        }
        prevBlank = blank;
        pos = end + 1;
    }
    // a trailing blank line left by the last section is not part of the text
    while (out.size() >= 2 && out[out.size() - 1] == '\n' && out[out.size() - 2] == '\n')
        out.pop_back();
    return out;
}

QByteArray toCrLf(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size() + text.count('\n'));
    for (const char c : text) {
        if (c == '\n')
            out.append('\r');
        out.append(c);
    }
    return out;
}

// A line that opens a section header without closing it would make the library take the
// rest of the file for that section's name; it is kept as a comment instead.
QByteArray disarmBrokenHeaders(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size() + 16);
    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype end = pos;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r')
            ++end;
        qsizetype first = pos;
        while (first < end && (text[first] == ' ' || text[first] == '\t'))
            ++first;
        const QByteArrayView line(text.constData() + pos, end - pos);
        if (first < end && text[first] == '[' && !line.contains(']'))
            out.append(';');
        out.append(line);
        while (end < text.size() && (text[end] == '\n' || text[end] == '\r'))
            out.append(text[end++]);
        pos = end;
    }
    return out;
}

// Comments after the last entry of a file have nothing to stay with and the library drops
// them; they are taken aside here and written back at the end. Lines of the file comment (the
// comment lines the file starts with) are the library's and are left to it.
QByteArray trailingComments(const QByteArray& text)
{
    QList<QByteArrayView> lines;
    qsizetype pos = 0;
    while (pos <= text.size()) {
        qsizetype end = pos;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r')
            ++end;
        lines << QByteArrayView(text.constData() + pos, end - pos);
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
            ++end;
        pos = end + 1;
    }
    const auto kind = [](QByteArrayView line) { // 0 blank, 1 comment, 2 anything else
        qsizetype i = 0;
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        return i == line.size() ? 0 : (line[i] == ';' || line[i] == '#') ? 1 : 2;
    };
    qsizetype from = 0;
    while (from < lines.size() && !lines[from].isEmpty() && (lines[from][0] == ';' || lines[from][0] == '#'))
        ++from;
    for (qsizetype i = lines.size() - 1; i >= from; --i) {
        if (kind(lines[i]) == 2) {
            from = i + 1;
            break;
        }
    }
    while (from < lines.size() && kind(lines[from]) == 0)
        ++from;
    qsizetype to = lines.size();
    while (to > from && kind(lines[to - 1]) == 0)
        --to;
    QByteArray out;
    for (qsizetype i = from; i < to; ++i) {
        out.append(lines[i]);
        out.append('\n');
    }
    return out;
}

// UTF-8 to text without dropping a U+FEFF at the start, as QString::fromUtf8 would: in a name
// or value it is a character like any other.
QString fromUtf8Exact(QByteArrayView utf8)
{
    QStringDecoder decoder(
        QStringDecoder::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder(utf8);
}

const QByteArray kUtf8Bom("\xEF\xBB\xBF", 3);

} // namespace

struct TIniDocument::TData
{
    TData() : ini(true, false, false) { ini.SetSpaces(false); }
    TSimpleIni ini;
    QByteArray trailer; // comment lines after the last entry, each ending in "\n"
    bool fileComment = false; // the text starts with a comment, which the library keeps apart
};

TIniDocument::TIniDocument() : d(std::make_unique<TData>()) {}

TIniDocument::~TIniDocument() = default;

void TIniDocument::Clear()
{
    d->ini.Reset();
    d->trailer.clear();
    d->fileComment = false;
    fEncoding = TEncoding::Utf8;
    fBom = false;
    fCrLf = false;
}

bool TIniDocument::Parse(QByteArrayView bytes)
{
    Clear();
    if (bytes.contains('\0'))
        return false;

    if (bytes.startsWith(QByteArrayView(kUtf8Bom))) {
        fBom = true;
        bytes = bytes.sliced(kUtf8Bom.size());
    }
    const qsizetype lf = bytes.indexOf('\n');
    fCrLf = lf > 0 && bytes[lf - 1] == '\r';

    QStringDecoder utf8(
        QStringDecoder::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = utf8(bytes);
    if (utf8.hasError()) {
        fEncoding = TEncoding::Windows1251;
        text = DecodeWindows1251(bytes);
    }
    QByteArray data = disarmBrokenHeaders(text.toUtf8());
    if (data.startsWith(kUtf8Bom))
        data.prepend('\n'); // a U+FEFF in the first name, which the library would take for a mark
    if (d->ini.LoadData(data.constData(), std::size_t(data.size())) < 0) {
        Clear();
        return false;
    }
    d->trailer = trailingComments(data);
    d->fileComment = data.startsWith(';') || data.startsWith('#');
    return true;
}

QByteArray TIniDocument::Serialize() const
{
    std::string raw;
    if (d->ini.Save(raw, false) < 0)
        return QByteArray();
    QByteArray text = QByteArray::fromStdString(foldBlankLines(raw));
    if (!d->trailer.isEmpty())
        text += (text.isEmpty() ? QByteArray() : QByteArray("\n")) + d->trailer;
    // Comment lines at the very start are read as the comment of the file; a comment that
    // belongs to the first section or key is set apart from the start by a blank line.
    if (!d->fileComment && (text.startsWith(';') || text.startsWith('#')))
        text.prepend('\n');
    if (fCrLf)
        text = toCrLf(text);
    if (fEncoding == TEncoding::Windows1251) {
        // Every character came from the file or passed FitsWindows1251 on its way in.
        if (const auto encoded = EncodeWindows1251(fromUtf8Exact(text)))
            text = *encoded;
    }
    return fBom ? kUtf8Bom + text : text;
}

bool TIniDocument::IsValidSection(const QString& section)
{
    return !trimBlanks(section).isEmpty() && !hasAny(section, {u'\r', u'\n', u'\0', u']'});
}

bool TIniDocument::IsValidKey(const QString& key)
{
    const QString k = trimBlanks(key);
    return !k.isEmpty() && !hasAny(k, {u'\r', u'\n', u'\0', u'='}) && !k.startsWith(u';') && !k.startsWith(u'#') &&
        !k.startsWith(u'[');
}

bool TIniDocument::IsValidValue(const QString& value)
{
    return !hasAny(value, {u'\r', u'\n', u'\0'});
}

bool TIniDocument::SectionExists(const QString& section) const
{
    return d->ini.GetSection(utf8Name(section).constData()) != nullptr;
}

bool TIniDocument::ValueExists(const QString& section, const QString& key) const
{
    return d->ini.GetValue(utf8Name(section).constData(), utf8Name(key).constData()) != nullptr;
}

QString TIniDocument::Value(const QString& section, const QString& key, const QString& def) const
{
    const char* v = d->ini.GetValue(utf8Name(section).constData(), utf8Name(key).constData());
    return v ? fromUtf8Exact(v) : def;
}

QStringList TIniDocument::Sections() const
{
    TSimpleIni::TNamesDepend names;
    d->ini.GetAllSections(names);
    names.sort(TSimpleIni::Entry::LoadOrder());
    QStringList out;
    for (const auto& e : names)
        out << fromUtf8Exact(e.pItem);
    return out;
}

QStringList TIniDocument::Keys(const QString& section) const
{
    TSimpleIni::TNamesDepend names;
    d->ini.GetAllKeys(utf8Name(section).constData(), names);
    names.sort(TSimpleIni::Entry::LoadOrder());
    QStringList out;
    for (const auto& e : names)
        out << fromUtf8Exact(e.pItem);
    return out;
}

bool TIniDocument::SetValue(const QString& section, const QString& key, const QString& value)
{
    if (!IsValidSection(section) || !IsValidKey(key) || !IsValidValue(value))
        return false;
    const QString s = trimBlanks(section);
    const QString k = trimBlanks(key);
    const QString v = trimBlanks(value);
    if (fEncoding == TEncoding::Windows1251 && !(FitsWindows1251(s) && FitsWindows1251(k) && FitsWindows1251(v)))
        fEncoding = TEncoding::Utf8;
    return d->ini.SetValue(s.toUtf8().constData(), k.toUtf8().constData(), v.toUtf8().constData()) >= 0;
}

bool TIniDocument::DeleteKey(const QString& section, const QString& key)
{
    return d->ini.Delete(utf8Name(section).constData(), utf8Name(key).constData(), false);
}

bool TIniDocument::DeleteSection(const QString& section)
{
    return d->ini.Delete(utf8Name(section).constData(), nullptr, false);
}
