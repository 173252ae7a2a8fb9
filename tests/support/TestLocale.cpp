#include "TestLocale.h"

#include <QByteArray>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace test_locale {

namespace {

// The environment's entries that name a locale: the C library's categories, and LANG.
const char* const kLocaleEntries[] = {
    "LC_ALL", "LC_CTYPE", "LC_NUMERIC", "LC_TIME", "LC_COLLATE", "LC_MONETARY", "LC_MESSAGES", "LANG"};

QString Entry()
{
    return qEnvironmentVariable("VD_TEST_LOCALE").trimmed();
}

} // namespace

QString ApplyFromEnvironment()
{
    const QString name = Entry();
    if (!name.isEmpty()) {
        // QLocale::system() reads these (LC_ALL first); the C library takes them when Qt sets its
        // locale from the environment, as it does in the client.
        const QByteArray lang = name.toLatin1() + ".UTF-8";
        qputenv("LANG", lang);
        qputenv("LC_ALL", lang);
    }
    // A run under a named language that the C library lacks would run in "C" without a word, and
    // its checks would prove nothing of that language: it stops before its first case instead.
    // Each entry is tried by the name it holds, for Qt reads the language from the first of them
    // that is set, not from the C library, and a program started from a case reads them again.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    for (const char* entry : kLocaleEntries) {
        const QByteArray named = qgetenv(entry);
        if (!named.isEmpty() && !std::setlocale(LC_ALL, named.constData())) {
            std::fprintf(stderr,
                "the C library has no locale %s (named by %s): the run under it cannot start (scripts/bootstrap "
                "generates ru_RU.UTF-8 and en_US.UTF-8)\n",
                named.constData(), entry);
            std::exit(2);
        }
    }
    std::setlocale(LC_ALL, before.c_str());
    return name;
}

void SetDefaultFromEnvironment()
{
    const QString name = Entry();
    if (!name.isEmpty())
        QLocale::setDefault(QLocale(name));
}

QLocale Pinned(const QLocale& otherwise)
{
    const QString name = Entry();
    return name.isEmpty() ? otherwise : QLocale(name);
}

} // namespace test_locale
