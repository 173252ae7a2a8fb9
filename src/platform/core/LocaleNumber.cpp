/*
 * Writes doubles as text with the decimal separator of the default QLocale, and reads typed text
 * back into doubles. Most formatters go through a locale with group separators switched off, while
 * the printf variant swaps the separator into finished text. The parser works the other way,
 * turning the accepted separators into points before a conversion that ignores the locale.
 */
#include "platform/core/LocaleNumber.h"

#include <QLocale>

#include <algorithm>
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

QString LocaleRounded(double v, int significant, int decimals)
{
    if (!std::isfinite(v))
        return Plain().toString(v);
    int d = decimals;
    if (d < 0) {
        const int magnitude = v == 0 ? 0 : int(std::floor(std::log10(std::abs(v))));
        // For 1234.567 the magnitude is 3, so six digits leave 6 - 1 - 3 = 2 decimals: 1234.57.
        // For 12345678 the count would be -2 and is clamped to 0, so whole digits are kept.
        d = std::clamp(significant - 1 - magnitude, 0, 15);
    }
    const double scale = std::pow(10.0, d);
    // -0.04 at one decimal rounds to -0.0, which the return statement replaces by 0.0 so that no
    // minus sign is shown.
    const double rounded = std::round(v * scale) / scale;
    // The shortest fixed text of the rounded value: no trailing zeros, no exponent.
    return Plain().toString(rounded == 0 ? 0.0 : rounded, 'f', QLocale::FloatingPointShortest);
}

QString LocaleLength(double metres)
{
    return LocaleRounded(metres, 6, 1);
}

QString LocaleGeneralFixed(double v)
{
    if (!std::isfinite(v))
        return Plain().toString(v);
    // The value as its 15 digits give it, then written out in full.
    const double general = QString::number(v, 'g', 15).toDouble();
    // After the 15-digit round trip 0.1 + 0.2 is written as 0.3.
    return Plain().toString(general, 'f', QLocale::FloatingPointShortest);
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
    // Written only on success: after a refusal the caller still has its old value.
    out = v;
    return true;
}

bool NumberKeyAccepted(QChar c, bool real)
{
    if (c == QLatin1Char('\b') || c == QLatin1Char('-') || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
        return true;
    return real && (c == QLatin1Char(',') || c == QLatin1Char('.') || c == LocaleDecimalPoint());
}
