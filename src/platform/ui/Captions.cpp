#include "platform/ui/Captions.h"

#include <QStringList>

namespace {

// Shortened words written with a hyphen of their own.
bool OwnHyphen(const QString& before, const QString& after)
{
    static const QStringList words {QStringLiteral("кол-во"), QStringLiteral("т-ра"), QStringLiteral("темп-ра")};
    return words.contains((before + QLatin1Char('-') + after).toLower());
}

} // namespace

QString BreakableCaption(const QString& designed)
{
    if (!designed.contains(QLatin1String("- ")))
        return designed;
    QString out;
    out.reserve(designed.size());
    const qsizetype n = designed.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = designed[i];
        if (c == QLatin1Char('-') && i > 0 && i + 2 < n && designed[i + 1] == QLatin1Char(' ') &&
            designed[i - 1].isLetter() && designed[i + 2].isLetter() && designed[i + 2].isLower()) {
            qsizetype b = i;
            while (b > 0 && designed[b - 1].isLetter())
                --b;
            qsizetype e = i + 2;
            while (e < n && designed[e].isLetter())
                ++e;
            const bool own = OwnHyphen(designed.mid(b, i - b), designed.mid(i + 2, e - i - 2));
            out += own ? QChar(QLatin1Char('-')) : kSoftHyphen;
            ++i; // the blank
            continue;
        }
        out += c;
    }
    return out;
}

QString PlainCaptionText(const QString& caption)
{
    QString s = caption;
    s.remove(kSoftHyphen);
    return s;
}
