/*
 * Keeps one fixed list of provider names and tests names against it.
 */
#include "Provider.h"

const QStringList& KnownProviders() {
  // Static, so the reference returned below stays valid after the call.
  static const QStringList names = {
      QStringLiteral("dspSchema"),     QStringLiteral("dspUchastki"),    QStringLiteral("dspUchInfo"),
      QStringLiteral("dspPotrInfo"),   QStringLiteral("dspPotrSystem"),  QStringLiteral("dspDop"),
      QStringLiteral("dspSpisok"),     QStringLiteral("dspUpdateObj"),   QStringLiteral("dspIst_Spisok"),
      QStringLiteral("dspIst_Dop"),    QStringLiteral("dspMySQL"),       QStringLiteral("dspBuilding"),
  };
  return names;
}

// The whole name must match: "DSPDOP" passes, "dspDo" does not.
bool IsKnownProvider(const QString& name) { return KnownProviders().contains(name, Qt::CaseInsensitive); }
