/*
 * Writes dates and times in the locale's short form and reads them back from what a user types.
 * Reading a date splits the format into parts, matches the text against them, and lets QDate judge
 * the resulting numbers; a date with a time is cut in two and each half goes to its own parser.
 * The parsers share one convention: the output is cleared first, blank text succeeds and leaves it
 * invalid, and false means the text could not be read. Callers therefore check the value as well
 * as the result.
 */
#include "platform/core/LocaleDate.h"

#include <QList>
#include <QRegularExpression>

namespace {

// One part of a date pattern: a field ('d', 'M' or 'y' with its letter count) or a literal.
struct TPart
{
    // Null for a literal, which is how the parser tells the two kinds apart.
    QChar Field;
    int Letters = 0;
    QString Literal;
};

// The pattern split into its parts; false when it holds anything but one day, one month and one
// year (a weekday name, a time), which the typed dates of this program never carry.
bool SplitPattern(const QString& pattern, QList<TPart>& parts)
{
    // The field letters met so far: a repeated one is refused, and three of them at the end mean
    // that day, month and year are all there.
    QString seen;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('\'')) {
            qsizetype j = pattern.indexOf(QLatin1Char('\''), i + 1);
            // A quote that is never closed takes the rest of the pattern as its literal.
            if (j < 0)
                j = pattern.size();
            parts.append({QChar(), 0, pattern.mid(i + 1, j - i - 1)});
            i = j + 1;
            continue;
        }
        qsizetype j = i;
        if (c.isLetter()) {
            while (j < pattern.size() && pattern[j] == c)
                ++j;
            const int n = int(j - i);
            const bool known = (c == QLatin1Char('d') && n <= 2) || (c == QLatin1Char('M') && n <= 4) ||
                (c == QLatin1Char('y') && (n == 2 || n == 4));
            if (!known || seen.contains(c))
                return false;
            seen += c;
            parts.append({c, n, {}});
        } else {
            while (j < pattern.size() && !pattern[j].isLetter() && pattern[j] != QLatin1Char('\''))
                ++j;
            parts.append({QChar(), 0, pattern.mid(i, j - i)});
        }
        i = j;
    }
    return seen.size() == 3;
}

// The number of the month named so (long or short, as a date or on its own, a closing point
// left out), 0 for no month.
int MonthOfName(const QString& name, const QLocale& locale)
{
    // Case and one closing point are dropped on both sides, so "Jan." and "jan" meet.
    QString n = name.toLower();
    if (n.endsWith(QLatin1Char('.')))
        n.chop(1);
    for (int m = 1; m <= 12; ++m)
        for (const QLocale::FormatType f : {QLocale::LongFormat, QLocale::ShortFormat}) {
            for (QString known : {locale.monthName(m, f), locale.standaloneMonthName(m, f)}) {
                known = known.toLower();
                if (known.endsWith(QLatin1Char('.')))
                    known.chop(1);
                if (!known.isEmpty() && known == n)
                    return m;
            }
        }
    return 0;
}

} // namespace

QString TypedDateFormat(const QLocale& locale)
{
    QString f = locale.dateFormat(QLocale::ShortFormat);
    // The test keeps a four-letter year from being doubled by the replacement; "dd.MM.yy" becomes
    // "dd.MM.yyyy".
    if (!f.contains(QLatin1String("yyyy")))
        f.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return f;
}

QString TypedDateText(const QDate& date, const QLocale& locale)
{
    // An invalid date becomes empty text, which ParseTypedDate reads back as an invalid date.
    return date.isValid() ? locale.toString(date, TypedDateFormat(locale)) : QString();
}

// The result lies from 50 years back to 49 ahead. In 2024, 73 gives 2073 but 74 gives 1974; in
// 2080, 20 gives 2120.
int NearestCenturyYear(int twoDigits, int thisYear)
{
    int year = thisYear / 100 * 100 + twoDigits;
    if (year - thisYear >= 50)
        year -= 100;
    else if (thisYear - year > 50)
        year += 100;
    return year;
}

bool ParseTypedDate(const QString& text, QDate& out, const QString& format, const QLocale& locale)
{
    out = QDate();
    const QString t = text.trimmed();
    if (t.isEmpty())
        return true;
    QList<TPart> parts;
    if (!SplitPattern(format, parts))
        return false;
    // These point into parts, which must not change from here on.
    QList<const TPart*> fields;
    bool monthNamed = false;
    for (const TPart& p : parts)
        if (!p.Field.isNull()) {
            fields.append(&p);
            monthNamed = monthNamed || (p.Field == QLatin1Char('M') && p.Letters > 2);
        }
    QStringList values;
    static const QRegularExpression digitsOnly(QStringLiteral("^\\d+$"));
    if (!monthNamed && (t.size() == 6 || t.size() == 8) && digitsOnly.match(t).hasMatch()) {
        // The digits alone: the day and the month with two digits each, the rest the year.
        qsizetype at = 0;
        for (const TPart* p : fields) {
            // Six digits leave two for the year and eight leave four, wherever it stands: 20240524
            // under "yyyy-MM-dd" splits into 2024, 05 and 24.
            const qsizetype n = p->Field == QLatin1Char('y') ? t.size() - 4 : 2;
            values.append(t.mid(at, n));
            at += n;
        }
    } else {
        // Each field adds exactly one capture group and literals add none, so group i belongs to
        // fields[i - 1]. A blank literal needs at least one blank, while other separators accept
        // blanks around them: "1 . 2 . 2024" fits "dd.MM.yyyy". A three-digit year fails at the
        // closing anchor.
        QString rx = QStringLiteral("^");
        for (const TPart& p : parts) {
            if (p.Field == QLatin1Char('y'))
                rx += QStringLiteral("(\\d{4}|\\d{2})");
            else if (p.Field == QLatin1Char('M') && p.Letters > 2)
                rx += QStringLiteral("([^\\d\\s]+?\\.?)");
            else if (!p.Field.isNull())
                rx += QStringLiteral("(\\d{1,2})");
            else if (p.Literal.trimmed().isEmpty())
                rx += QStringLiteral("\\s+");
            else
                rx += QStringLiteral("\\s*") + QRegularExpression::escape(p.Literal.trimmed()) + QStringLiteral("\\s*");
        }
        rx += QLatin1Char('$');
        const QRegularExpressionMatch m = QRegularExpression(rx, QRegularExpression::CaseInsensitiveOption).match(t);
        if (!m.hasMatch())
            return false;
        for (int i = 1; i <= fields.size(); ++i)
            values.append(m.captured(i));
    }
    int day = 0;
    int month = 0;
    int year = 0;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QString& v = values[i];
        switch (fields[i]->Field.unicode()) {
        case u'd':
            day = v.toInt();
            break;
        case u'M':
            month = monthNamed ? MonthOfName(v, locale) : v.toInt();
            break;
        default:
            // Only a year of two digits is moved to the nearest century.
            year = v.size() == 2 ? NearestCenturyYear(v.toInt(), QDate::currentDate().year()) : v.toInt();
            break;
        }
    }
    // An unknown month name arrives as month 0; QDate finds that invalid, just as it does 30
    // February.
    const QDate d(year, month, day);
    if (!d.isValid())
        return false;
    out = d;
    return true;
}

QString TypedTimeFormat(const QLocale& locale)
{
    QString f = locale.timeFormat(QLocale::ShortFormat);
    // No-break blanks become ordinary ones, the kind a keyboard types; ParseTypedTime does the
    // same to its input.
    for (const QChar blank : {QChar(0x202F), QChar(0x00A0)})
        f.replace(blank, QLatin1Char(' '));
    return f;
}

QString TypedDateTimeText(const QDateTime& at, const QLocale& locale)
{
    if (!at.isValid())
        return {};
    return TypedDateText(at.date(), locale) + QLatin1Char(' ') + locale.toString(at.time(), TypedTimeFormat(locale));
}

bool ParseTypedTime(const QString& text, QTime& out, const QLocale& locale)
{
    out = QTime();
    QString t = text.trimmed();
    for (const QChar blank : {QChar(0x202F), QChar(0x00A0)})
        t.replace(blank, QLatin1Char(' '));
    if (t.isEmpty())
        return true;
    // Seconds are optional, and whatever follows the digits is captured as the day-half mark, with
    // or without a blank: "9:30pm" works.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?\\s*(\\S.*)?$"),
        QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch m = pattern.match(t);
    if (!m.hasMatch())
        return false;
    int hours = m.captured(1).toInt();
    const int minutes = m.captured(2).toInt();
    const int seconds = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    const QString mark = m.captured(4).toLower();
    if (!mark.isEmpty()) {
        const bool am = mark == locale.amText().toLower() || mark == QLatin1String("am");
        const bool pm = mark == locale.pmText().toLower() || mark == QLatin1String("pm");
        // Twelve-hour clock: 12 AM is midnight, 12 PM noon, no hour 0 or 13.
        if ((!am && !pm) || hours < 1 || hours > 12)
            return false;
        // The remainder turns 12 into 0 before the afternoon's 12 is added, so 1 PM is 13. Without
        // a mark the hours stay as typed and QTime checks their range.
        hours = hours % 12 + (pm ? 12 : 0);
    }
    const QTime time(hours, minutes, seconds);
    if (!time.isValid())
        return false;
    out = time;
    return true;
}

bool ParseTypedDateTime(const QString& text, QDateTime& out, const QLocale& locale)
{
    out = QDateTime();
    const QString t = text.trimmed();
    if (t.isEmpty())
        return true;
    // The time begins at the last blank followed by hours and a colon; what is before it is the date.
    static const QRegularExpression timeStart(QStringLiteral("\\s+(?=\\d{1,2}:)"));
    qsizetype at = -1;
    // The loop runs to the last match because the date may contain blanks of its own; the
    // lookahead leaves the hours outside the match.
    for (auto it = timeStart.globalMatch(t); it.hasNext();)
        at = it.next().capturedStart();
    // A time alone, such as 9:30, has no blank before it and is refused, as is a date without a
    // time.
    if (at < 0)
        return false;
    QDate date;
    QTime time;
    // Blank halves would count as success in both parsers, hence the validity checks beside the
    // results. The blank that starts the second half is trimmed by ParseTypedTime.
    if (!ParseTypedDate(t.left(at), date, TypedDateFormat(locale), locale) || !date.isValid() ||
        !ParseTypedTime(t.mid(at), time, locale) || !time.isValid())
        return false;
    out = QDateTime(date, time);
    return true;
}
