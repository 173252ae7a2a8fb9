/*
 * Walks the matches from left to right, appending the text before each one and then the callback's
 * result, and finally the tail after the last match.
 */
#include "platform/core/TextReplace.h"

QString ReplaceMatches(const QString& text, const QRegularExpression& re,
    const std::function<QString(const QRegularExpressionMatch&)>& with)
{
    QString out;
    qsizetype last = 0;
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += with(m);
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}
