#include "platform/core/LocaleNumber.h"

#include <QLocale>

namespace {

QLocale Plain()
{
    QLocale l;
    l.setNumberOptions(l.numberOptions() | QLocale::OmitGroupSeparator);
    return l;
}

} // namespace

QChar LocaleDecimalPoint()
{
    const QString sep = QLocale().decimalPoint();
    return sep.isEmpty() ? QLatin1Char('.') : sep.at(0);
}

QString LocaleNumber(double v, int decimals)
{
    return Plain().toString(v, 'f', decimals);
}

QString LocaleGeneral(double v)
{
    return Plain().toString(v, 'g', 15);
}

QString LocalePrintf(const char* format, double v)
{
    QString s = QString::asprintf(format, v);
    const QChar sep = LocaleDecimalPoint();
    if (sep != QLatin1Char('.'))
        s.replace(QLatin1Char('.'), sep);
    return s;
}
