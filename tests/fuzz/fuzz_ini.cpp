// Settings files come from users' machines in any state: the parser must take any bytes,
// and what it writes back must read back the same.
#include "platform/ini/IniDocument.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// The nameless section (keys before the first header, or a "[]" header) is always written
// first, and without keys it is not written at all: its place in the order does not count.
bool sameContent(const TIniDocument& a, const TIniDocument& b)
{
    QStringList named = a.Sections();
    named.removeAll(QString());
    QStringList namedB = b.Sections();
    namedB.removeAll(QString());
    if (named != namedB)
        return false;
    for (const QString& section : named + QStringList {QString()}) {
        const QStringList keys = a.Keys(section);
        if (keys != b.Keys(section))
            return false;
        for (const QString& key : keys) {
            if (a.Value(section, key) != b.Value(section, key))
                return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TIniDocument doc;
    if (!doc.Parse(QByteArrayView(data, qsizetype(size))))
        return 0;

    QString firstSection, firstKey;
    for (const QString& section : doc.Sections()) {
        for (const QString& key : doc.Keys(section)) {
            check(doc.ValueExists(section, key));
            doc.Value(section, key);
            if (firstKey.isEmpty() && TIniDocument::IsValidSection(section) && TIniDocument::IsValidKey(key)) {
                firstSection = section;
                firstKey = key;
            }
        }
    }

    // What was written reads back the same, and after one write the layout is settled: the
    // next write gives the same bytes.
    const QByteArray once = doc.Serialize();
    TIniDocument again;
    check(again.Parse(once));
    // Two guesses of the reader may go another way on the written text, and rightly so: a
    // Windows-1251 text can be valid UTF-8 once its only other bytes are gone, and one that
    // starts with the letters "п»ї" (blank lines before them dropped) starts with a UTF-8 mark.
    const QByteArrayView bom("\xEF\xBB\xBF");
    const bool markAppeared = once.startsWith(bom) && !QByteArrayView(data, qsizetype(size)).startsWith(bom);
    if (again.Encoding() == doc.Encoding() && !markAppeared)
        check(sameContent(doc, again));
    const QByteArray twice = again.Serialize();
    TIniDocument third;
    check(third.Parse(twice));
    check(third.Serialize() == twice);

    // A value set on the document (new or replacing one from the input) reads back after a write.
    const QString value = QStringLiteral("C:\\Temp\\значение ; # = [x]");
    check(doc.SetValue(QStringLiteral("Fuzz"), QStringLiteral("Key"), value));
    if (!firstKey.isEmpty())
        check(doc.SetValue(firstSection, firstKey.toUpper(), value));
    TIniDocument written;
    check(written.Parse(doc.Serialize()));
    check(written.Value(QStringLiteral("FUZZ"), QStringLiteral("key")) == value);
    if (!firstKey.isEmpty())
        check(written.Value(firstSection, firstKey) == value);
    return 0;
}
