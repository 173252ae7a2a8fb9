#include "platform/core/LocaleMessage.h"

#include "platform/core/LocaleNumber.h"
#include "platform/core/TextReplace.h"

#include <QRegularExpression>

QString LocaliseDecimalPoints(const QString& text)
{
    const QChar sep = LocaleDecimalPoint();
    if (sep == QLatin1Char('.'))
        return text;
    // Digits, a point, digits, with no further digit, point or comma on either side.
    static const QRegularExpression number(QStringLiteral("(?<![\\d.,])(\\d+)\\.(\\d+)(?![\\d]|[.,]\\d)"));
    return ReplaceMatches(
        text, number, [&](const QRegularExpressionMatch& m) { return m.captured(1) + sep + m.captured(2); });
}
