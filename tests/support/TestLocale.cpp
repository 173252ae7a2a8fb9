#include "TestLocale.h"

#include <QByteArray>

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
    if (name.isEmpty())
        return {};
    // QLocale::system() reads these (LC_ALL first); the C library takes them when Qt sets its
    // locale from the environment, as it does in the client.
    const QByteArray lang = name.toLatin1() + ".UTF-8";
    qputenv("LANG", lang);
    qputenv("LC_ALL", lang);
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
