// A view mode of a model wide enough for the server to read it in id ranges side by side and
// answer it in parts: the client gets every row of the kind once, in id order, with the values
// stored for it, as one read of the whole would give.

#include "SchemeLoadFixture.h"

#include "scheme/objects/SchemCalls.h"

#include <gtest/gtest.h>

namespace {

class ViewModeRanges : public TSchemeLoadFixture
{
protected:
    ViewModeRanges() : TSchemeLoadFixture({QStringLiteral("--generate-town"), QStringLiteral("33000")}) {}
};

TEST_F(ViewModeRanges, EveryPipeOnceInIdOrderWithItsStoredDiameters)
{
    const QStringList stored = fServer.SqlRows(
        QStringLiteral("SELECT p.IdSection, p.DiamV_P, p.DiamV_O FROM section_params p JOIN scheme_rows r ON r.Id = "
                       "p.IdSection WHERE r.IdObject = %1 AND r.Tip = 2 ORDER BY p.IdSection")
            .arg(ActiveObjectId));
    ASSERT_GT(stored.size(), 1000);
    // Far more ids apart than a model read at once spans.
    ASSERT_GT(stored.last().section(QLatin1Char('|'), 0, 0).toLongLong() -
            stored.first().section(QLatin1Char('|'), 0, 0).toLongLong(),
        25000);

    // Every network of the model, the whole model's sources.
    int network = 0;
    SchemCalls::SchemViewMode(2, 2, network, 0, QStringLiteral("-1"));
    TClientDataSet& ds = *Dm->cdsSpisok;
    ds.Close();
    ds.Open();
    ASSERT_EQ(ds.RecordCount(), stored.size());
    int row = 0;
    int mismatches = 0;
    for (ds.First(); !ds.Eof(); ds.Next(), ++row) {
        const QStringList want = stored[row].split(QLatin1Char('|'));
        const bool same = ds.FieldByName(QStringLiteral("Id2D"))->AsInteger() == want[0].toInt() &&
            ds.FieldByName(QStringLiteral("DiamP"))->AsFloat() == want[1].toDouble() &&
            ds.FieldByName(QStringLiteral("DiamO"))->AsFloat() == want[2].toDouble();
        if (!same && ++mismatches <= 5)
            ADD_FAILURE() << "row " << row << ": " << S(stored[row]) << " against "
                          << ds.FieldByName(QStringLiteral("Id2D"))->AsInteger();
    }
    EXPECT_EQ(mismatches, 0);
    ds.Close();
}

} // namespace
