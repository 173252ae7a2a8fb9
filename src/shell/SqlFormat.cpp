#include "shell/SqlFormat.h"

#include <cmath>
#include <limits>

QString SqlInt(qint64 v) { return QString::number(v); }

std::optional<QString> SqlNumber(double v) {
  if (!std::isfinite(v)) return std::nullopt;
  return QString::number(v, 'g', 15);
}

std::optional<QString> SqlNumberFromText(const QString& text) {
  QString s = text.trimmed();
  const qsizetype comma = s.indexOf(QLatin1Char(','));
  if (comma >= 0) s[comma] = QLatin1Char('.');
  // Only the plain forms of a number: sign, digits, one point, exponent.
  for (const QChar c : s)
    if (!(c.isDigit() && c.unicode() < 0x80) && c != QLatin1Char('.') && c != QLatin1Char('-') &&
        c != QLatin1Char('+') && c != QLatin1Char('e') && c != QLatin1Char('E'))
      return std::nullopt;
  bool ok = false;
  const double v = s.toDouble(&ok);
  if (!ok) return std::nullopt;
  return SqlNumber(v);
}

std::optional<QString> SqlText(const QString& text) {
  for (const QChar c : text)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) return std::nullopt;
  QString quoted = text;
  quoted.replace(QLatin1Char('\''), QLatin1String("''"));
  return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

TSqlBatch BuildGeodesyBatch(const QList<TGeoTarget>& objects, const QList<TGeoMark>& marks, int model,
                            QStringList* skipped) {
  TSqlBatch batch;
  for (const TGeoTarget& o : objects) {
    const TGeoMark* nearest = nullptr;
    double best = std::numeric_limits<double>::max();
    for (const TGeoMark& m : marks) {
      const double d = (m.X - o.X) * (m.X - o.X) + (m.Y - o.Y) * (m.Y - o.Y);
      if (d < best) {
        best = d;
        nearest = &m;
      }
    }
    if (!nearest) continue;
    const std::optional<QString> height = SqlNumberFromText(nearest->Caption);
    if (!height) {
      if (skipped) skipped->append(nearest->Caption);
      continue;
    }
    batch.Add(QStringLiteral("UPDATE Schem SET Geo=") + *height + QStringLiteral(" WHERE Geo=0 and IdObject=") +
              SqlInt(model) + QStringLiteral(" AND Id=") + SqlInt(o.Id));
  }
  return batch;
}
