/*
 * Prepares captions for boxes of another width than they were designed for. One function turns the
 * line breaks typed into a designed caption into soft hyphens, another adds soft hyphens to words
 * too wide for a given box, and a third strips them again for plain text. All work on strings
 * alone and share no state.
 */
#include "platform/ui/Captions.h"

#include <QFontMetricsF>
#include <QStringList>

namespace {

// Shortened words written with a hyphen of their own.
bool OwnHyphen(const QString& before, const QString& after)
{
    // The list is in small letters and the joined word is lowered before the search, so "Кол" and
    // "во" match "кол-во".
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
        // The blank must be followed by a small letter, so a dash with blanks on both sides and a
        // hyphen ending the caption stay as they are.
        if (c == QLatin1Char('-') && i > 0 && i + 2 < n && designed[i + 1] == QLatin1Char(' ') &&
            designed[i - 1].isLetter() && designed[i + 2].isLetter() && designed[i + 2].isLower()) {
            // In "Кол- во" the hyphen is at 3, b goes to 0 and e to 7, giving "Кол" and "во".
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

QString WithWordBreaks(const QString& caption, const QFontMetricsF& fm, double width)
{
    static const QString vowels = QStringLiteral("аеёиоуыэюяАЕЁИОУЫЭЮЯaeiouyAEIOUY");
    const auto hasVowel = [&](const QString& s) {
        for (QChar c : s)
            if (vowels.contains(c))
                return true;
        return false;
    };
    const qreal hyphen = fm.horizontalAdvance(QLatin1Char('-'));
    QString out;
    qsizetype i = 0;
    const qsizetype n = caption.size();
    while (i < n) {
        if (caption[i].isSpace()) {
            out += caption[i++];
            continue;
        }
        // A word with the marks that cling to it ("сопротивление,").
        qsizetype e = i;
        while (e < n && !caption[e].isSpace())
            ++e;
        QString rest = caption.mid(i, e - i);
        // Break the rest of the word while it is wider than the box.
        while (fm.horizontalAdvance(rest) > width) {
            qsizetype at = -1;
            // At least two characters stay on either side, and the rest keeps a vowel. "отопление"
            // can break after "ото" or "отопле"; the later one that fits wins.
            for (qsizetype k = 2; k + 2 <= rest.size(); ++k)
                if (vowels.contains(rest[k - 1]) && rest[k].isLetter() && hasVowel(rest.mid(k)) &&
                    fm.horizontalAdvance(rest.left(k)) + hyphen <= width)
                    at = k;
            if (at < 0)
                break; // no place a typesetter would break it: left whole
            out += rest.left(at) + kSoftHyphen;
            rest = rest.mid(at);
        }
        out += rest;
        i = e;
    }
    return out;
}
