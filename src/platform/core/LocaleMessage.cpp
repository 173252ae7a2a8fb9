#include "platform/core/LocaleMessage.h"

#include "platform/core/LocaleNumber.h"

#include <QRegularExpression>

QString LocaliseDecimalPoints(const QString& text)
{
    const QChar sep = LocaleDecimalPoint();
    if (sep == QLatin1Char('.'))
        return text;
    // Digits, a point, digits, with no further digit, point or comma on either side.
    static const QRegularExpression number(QStringLiteral("(?<![\\d.,])(\\d+)\\.(\\d+)(?![\\d]|[.,]\\d)"));
    QString out;
    qsizetype last = 0;
    for (auto it = number.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += m.captured(1) + sep + m.captured(2);
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}
