#include "TestLocale.h"

#include <QByteArray>

#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace test_locale {

namespace {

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
    const QByteArray all = qgetenv("LC_ALL");
    if (!all.isEmpty() && !std::setlocale(LC_ALL, "")) {
        std::fprintf(stderr,
            "the C library has no locale %s: the run under it cannot start (scripts/bootstrap generates "
            "ru_RU.UTF-8 and en_US.UTF-8)\n",
            all.constData());
        std::exit(2);
    }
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
