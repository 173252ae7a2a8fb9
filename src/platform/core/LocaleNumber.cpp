#include "platform/core/LocaleNumber.h"

#include <QLocale>

#include <cmath>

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

bool ParseTypedNumber(const QString& text, double& out)
{
    QString t = text.trimmed();
    const QChar sep = LocaleDecimalPoint();
    if (sep != QLatin1Char(',') && sep != QLatin1Char('.'))
        t.replace(sep, QLatin1Char('.'));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

bool NumberKeyAccepted(QChar c, bool real)
{
    if (c == QLatin1Char('\b') || c == QLatin1Char('-') || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
        return true;
    return real && (c == QLatin1Char(',') || c == QLatin1Char('.') || c == LocaleDecimalPoint());
}
