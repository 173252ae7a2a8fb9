/*
 * Turns parameter text into numbers looked up by name regardless of case: "a=1, B=2.5" gives 1 for
 * A and 2.5 for b.
 */
#include "CalcParams.h"

#include <QLocale>
#include <QStringList>

namespace calc {

QString TCalcParams::Parse(const QString& text)
{
    fValues.clear();
    if (text.trimmed().isEmpty())
        return {};
    // The C locale keeps '.' as the decimal separator whatever the system's settings.
    const QLocale c = QLocale::c();
    for (const QString& piece : text.split(QLatin1Char(','))) {
        const QString pair = piece.trimmed();
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        // An empty name or a piece without '=' is refused, so a trailing comma fails too.
        if (eq <= 0)
            return QStringLiteral("Неверный параметр расчета: \"%1\"").arg(pair);
        const QString name = pair.left(eq).trimmed();
        const QString value = pair.mid(eq + 1).trimmed();
        bool ok = false;
        const double v = c.toDouble(value, &ok);
        if (!ok)
            return QStringLiteral("Неверное значение параметра расчета %1: \"%2\"").arg(name, value);
        // A repeated name keeps its last value.
        fValues.insert(name.toLower(), v);
    }
    return {};
}

double TCalcParams::Number(const QString& name, double byDefault) const
{
    return fValues.value(name.toLower(), byDefault);
}

} // namespace calc
