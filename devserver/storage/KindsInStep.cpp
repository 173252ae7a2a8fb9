/*
 * Repairs stored kinds and building plots with set-wide SQL updates, and supplies SQL fragments
 * that give the same kinds to new records. The start-up pass folds the old plot table first, then
 * settles each well's own kind, then copies it to the well's record, and last corrects network
 * kinds. A second run finds nothing left to change.
 */
#include "storage/KindsInStep.h"

#include "storage/Storage.h"

namespace {

constexpr int kTipWaterWell = 15;
constexpr int kTipConsumer = 1;

void FoldBuildingPlots(TStorage& db)
{
    // The table is dropped at the end of this function, so later starts return here.
    if (!db.Exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'building_kadastr'"))
             .next())
        return;
    // Yields one plot per address, the smallest id: consumers at one address with plots 12 and 7
    // give 7.
    const QString byAddress = QStringLiteral("SELECT r.IdAddress AS IdAddr, MIN(b.IdKadastr) AS IdKadastr FROM "
                                             "building_kadastr b JOIN scheme_rows r ON r.Id = b.IdPotr AND r.Tip = %1 "
                                             "WHERE r.IdAddress > 0 GROUP BY r.IdAddress")
                                  .arg(kTipConsumer);
    // Addresses without a building record get one first, or the update would miss them and the
    // drop would lose their plots.
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO buildings (IdAddr) SELECT IdAddr FROM (%1)").arg(byAddress));
    db.Exec(QStringLiteral("UPDATE buildings SET Kadastr = (SELECT p.IdKadastr FROM (%1) p WHERE p.IdAddr = "
                           "buildings.IdAddr) WHERE Kadastr <= 0 AND IdAddr IN (SELECT IdAddr FROM (%1))")
                .arg(byAddress));
    db.Exec(QStringLiteral("DROP TABLE building_kadastr"));
}

} // namespace

QString WellRecordKindSql(const QString& row)
{
    // Vid 3 gives 2; a Vid outside 1 to 3 gives 0, a plain well.
    return QStringLiteral("(CASE WHEN %1.Vid BETWEEN 1 AND 3 THEN %1.Vid - 1 ELSE 0 END)").arg(row);
}

QString FirstNetworkKindSql()
{
    // MIN over an empty directory is NULL, which COALESCE turns into 0.
    return QStringLiteral("COALESCE((SELECT MIN(Id) FROM directories WHERE Kind = 'TipSetei'), 0)");
}

void KeepKindsInStep(TStorage& db)
{
    FoldBuildingPlots(db);
    // The wells are found by model and kind (the index of both), not by reading every row.
    const auto wells = [](const QString& row) {
        return QStringLiteral("%1.IdObject IN (SELECT IdObject FROM scheme_row_counts WHERE Tip = %2) AND %1.Tip = %2")
            .arg(row)
            .arg(kTipWaterWell);
    };
    // Must run before the next update, which derives the record from Vid. A well with Vid 0 and a
    // record Tip of 1 gets Vid 2; without a usable record it gets 1.
    db.Exec(QStringLiteral("UPDATE scheme_rows SET Vid = COALESCE((SELECT p.Tip + 1 FROM equip_params p WHERE "
                           "p.IdElem = scheme_rows.Id AND p.Tip BETWEEN 0 AND 2), 1) WHERE %1 AND Vid NOT "
                           "BETWEEN 1 AND 3")
                .arg(wells(QStringLiteral("scheme_rows"))));
    db.Exec(QStringLiteral("UPDATE equip_params SET Tip = (SELECT r.Vid - 1 FROM scheme_rows r WHERE r.Id = "
                           "equip_params.IdElem) WHERE IdElem IN (SELECT r.Id FROM scheme_rows r JOIN equip_params p "
                           "ON p.IdElem = r.Id WHERE %1 AND p.Tip <> r.Vid - 1)")
                .arg(wells(QStringLiteral("r"))));
    // EXISTS guards the empty directory: NOT IN would then hold for every row, and all kinds would
    // be overwritten with 0.
    db.Exec(QStringLiteral("UPDATE istok_networks SET TipSetei = %1 WHERE TipSetei NOT IN (SELECT Id FROM "
                           "directories WHERE Kind = 'TipSetei') AND EXISTS (SELECT 1 FROM directories WHERE Kind = "
                           "'TipSetei')")
                .arg(FirstNetworkKindSql()));
}
