/*
 * Formats numbers and texts as SQL literals and builds two batches of UPDATE statements from
 * scheme geometry. A formatter that refuses a value returns an empty optional. Both builders
 * search the whole second list for each saved object of the first and compare squared distances,
 * so no root is taken.
 */
#include "shell/SqlFormat.h"

#include <cmath>
#include <limits>

QString SqlInt(qint64 v)
{
    return QString::number(v);
}

std::optional<QString> SqlNumber(double v)
{
    if (!std::isfinite(v))
        return std::nullopt;
    // Fifteen digits hide binary rounding: 0.1 + 0.2 goes out as 0.3. Large values take an
    // exponent, 1e20 becoming 1e+20.
    return QString::number(v, 'g', 15);
}

std::optional<QString> SqlNumberFromText(const QString& text)
{
    QString s = text.trimmed();
    const qsizetype comma = s.indexOf(QLatin1Char(','));
    // Only one comma is replaced: "12,5" becomes 12.5, while "1,234.5" becomes "1.234.5" and is
    // refused below.
    if (comma >= 0)
        s[comma] = QLatin1Char('.');
    // Only the plain forms of a number: sign, digits, one point, exponent.
    for (const QChar c : s)
        if (!(c.isDigit() && c.unicode() < 0x80) && c != QLatin1Char('.') && c != QLatin1Char('-') &&
            c != QLatin1Char('+') && c != QLatin1Char('e') && c != QLatin1Char('E'))
            return std::nullopt;
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return SqlNumber(v);
}

std::optional<QString> SqlText(const QString& text)
{
    // This also keeps out the carriage return, which ends a statement in TSqlBatch.
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return std::nullopt;
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

TSqlBatch BuildGeodesyBatch(
    const QList<TGeoTarget>& objects, const QList<TGeoMark>& marks, int model, QStringList* skipped)
{
    TSqlBatch batch;
    for (const TGeoTarget& o : objects) {
        if (o.Id <= 0)
            continue;
        const TGeoMark* nearest = nullptr;
        double best = std::numeric_limits<double>::max();
        for (const TGeoMark& m : marks) {
            const double d = (m.X - o.X) * (m.X - o.X) + (m.Y - o.Y) * (m.Y - o.Y);
            if (d < best) {
                best = d;
                nearest = &m;
            }
        }
        if (!nearest)
            continue;
        // The nearest mark is settled before its caption is read, so an unreadable caption does
        // not fall back to the next mark. One such mark can enter skipped several times, once per
        // object.
        const std::optional<QString> height = SqlNumberFromText(nearest->Caption);
        if (!height) {
            if (skipped)
                skipped->append(nearest->Caption);
            continue;
        }
        // The condition Geo=0 leaves heights that are already set untouched.
        batch.Add(QStringLiteral("UPDATE Schem SET Geo=") + *height + QStringLiteral(" WHERE Geo=0 and IdObject=") +
            SqlInt(model) + QStringLiteral(" AND Id=") + SqlInt(o.Id));
    }
    return batch;
}

TSqlBatch BuildChannelBatch(const QList<TLineEnds>& pipes, const QList<TLineEnds>& channels, int model)
{
    const auto dist = [](double x1, double y1, double x2, double y2) {
        return (x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2);
    };
    // Squared like the distances it is compared with: 100 units are 10000 here.
    constexpr double kNear = 100.0 * 100.0;
    TSqlBatch batch;
    for (const TLineEnds& p : pipes) {
        if (p.Id <= 0)
            continue;
        const TLineEnds* best = nullptr;
        double d1 = std::numeric_limits<double>::max();
        double d2 = d1;
        for (const TLineEnds& k : channels) {
            double e1 = dist(p.X1, p.Y1, k.X1, k.Y1), e2 = dist(p.X2, p.Y2, k.X2, k.Y2);
            const double back1 = dist(p.X1, p.Y1, k.X2, k.Y2), back2 = dist(p.X2, p.Y2, k.X1, k.Y1);
            // A section drawn the other way round is measured that way, so that a pipe lying in it
            // is not measured against its far ends.
            if (back1 + back2 < e1 + e2) {
                e1 = back1;
                e2 = back2;
            }
            // Both ends must improve. With squared distances 4 and 9 held, a section at 1 and 10
            // is passed over although its sum is smaller, so the order of channels can decide the
            // result.
            if (e1 < d1 && e2 < d2) {
                best = &k;
                d1 = e1;
                d2 = e2;
            }
        }
        // An unsaved channel still takes part in the search; when it wins, the pipe gets no
        // statement rather than the second-best section.
        if (!best || best->Id <= 0 || d1 > kNear || d2 > kNear)
            continue;
        batch.Add(QStringLiteral("UPDATE Pipes SET IdUch=") + SqlInt(best->Id) + QStringLiteral(" WHERE IdObject=") +
            SqlInt(model) + QStringLiteral(" AND Id2d=") + SqlInt(p.Id));
    }
    return batch;
}
