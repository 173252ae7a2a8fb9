// The temperature schedule on regime rows held by the real client data sets
// of a data module: the worked regime, the cut-off and the break, the recorded
// actual temperature, the early return, the inverse load search and the
// floating-point errors that callers report.

#include "losses/TempSchedule.h"

#include "platform/remote/ClientDataSet.h"
#include "shell/ClientDataModul.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>

namespace {

using T = TValueType;

// A regime row: the fields the schedule reads, with the worked regime as
// the default values.
struct TRegime
{
    double Tnvoz = -26;
    double Tvvoz = 18;
    double Tvod_p = 150;
    double Tvod_o = 70;
    double Tvod_vhod = 95;
    double Tvod_vs = 0;
    double Tvod_ns = 70;
    bool UseTfact = false;
    double Tfact = 0;
    double Tnfact = 0;
};

TDataPacket RegimePacket(const TRegime& r)
{
    TDataPacket p;
    const char* doubles[] = {"Tnvoz", "Tvvoz", "Tvod_p", "Tvod_o", "Tvod_vhod", "Tvod_vs", "Tvod_ns", "Tfact", "Tnfact",
        "Tnvoz_ns", "Tnvoz_vs"};
    for (const char* name : doubles)
        p.Fields.append({QString::fromLatin1(name), T::Double, 0, false});
    p.Fields.append({QStringLiteral("UseTfact"), T::Bool16, 0, false});
    p.Rows.append(TRow {r.Tnvoz, r.Tvvoz, r.Tvod_p, r.Tvod_o, r.Tvod_vhod, r.Tvod_vs, r.Tvod_ns, r.Tfact, r.Tnfact, 0.0,
        0.0, r.UseTfact});
    return p;
}

class TempScheduleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(Dm, nullptr);
        fDm = std::make_unique<TDm>();
        Dm = fDm.get();
        LiveTempScheduleState = TTempScheduleState();
    }
    void TearDown() override
    {
        Dm = nullptr;
        fDm.reset();
        LiveTempScheduleState = TTempScheduleState();
    }

    // Puts the regime into the live row and fills the schedule at t.
    static int Schedule(const TRegime& r, float t)
    {
        Dm->cdsUchastki->LoadPacket(RegimePacket(r));
        return CalcTempSchedule(true, t);
    }

    std::unique_ptr<TDm> fDm;
};

// ---------------------------------------------------------------------------
// The worked regime: -26 / 18, 150 / 70, inlet 95, break 70, no cut-off.

TEST_F(TempScheduleTest, WorkedRegimeTemperatures)
{
    struct TCase
    {
        float t;
        double supply, ret, tolRet;
        std::optional<double> inlet;
    };
    const TCase cases[] = {
        {-10.0f, 105.9, 55.0, 0.05, 70.9},
        // The worked figure 44.5 is the iteration's 44.45 rounded up.
        {0.0f, 77.2, 44.5, 0.06, 54.7},
        // Held at the break.
        {5.0f, 70.0, 42.8, 0.05, std::nullopt},
        // The iteration stops within 0.01, so the design return comes out 69.99.
        {-26.0f, 150.0, 69.99, 0.005, std::nullopt},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.t);
        ASSERT_EQ(Schedule(TRegime(), c.t), 0);
        EXPECT_EQ(CurTnv, static_cast<double>(c.t));
        EXPECT_NEAR(CurTvod_p, c.supply, 0.05);
        EXPECT_NEAR(CurTvod_o, c.ret, c.tolRet);
        if (c.inlet)
            EXPECT_NEAR(CurTvod_vhod, *c.inlet, 0.05);
        EXPECT_FALSE(UseTfact);
    }
    EXPECT_LT(CurTvod_o, 70.0) << "at the design temperature the return stays short of the design value";
}

TEST_F(TempScheduleTest, WorkedRegimeBreakPointFlowsAndHotWater)
{
    ASSERT_EQ(Schedule(TRegime(), 0.0f), 0);
    EXPECT_NEAR(LoadIzl, 0.3540, 0.00005);
    EXPECT_NEAR(Tnvoz_ns, 2.42, 0.005);
    EXPECT_NEAR(TvodOIzl, 41.68, 0.005);
    EXPECT_EQ(TvodIzl, 70.0);
    EXPECT_EQ(Tnvoz_vs, 0.0) << "no cut-off";
    // The break begins where the curve reaches the break temperature.
    EXPECT_NEAR(CalcTvodP(false, Tnvoz_ns - 0.01), 70.0, 0.05);
    EXPECT_GT(CalcTvodP(false, Tnvoz_ns - 0.5), 70.5);

    EXPECT_NEAR(CalcRashodOtop(10, 0), 0.125, 0.0005);
    EXPECT_NEAR(CalcRashodOtop(10, 5), 0.090, 0.0005);

    double tout = 0, w = 0;
    CalcTvodGvsPar(2, 0, tout, w);
    EXPECT_NEAR(tout, 41.5, 0.05);
    EXPECT_NEAR(w, 0.056, 0.0005);
}

// ---------------------------------------------------------------------------
// Supply temperature: design temperature, cut-off and break.

TEST_F(TempScheduleTest, SupplyCutOffAndBreak)
{
    struct TCase
    {
        const char* what;
        double vs, ns;
        double t;
        double supply;
    };
    const TCase cases[] = {
        {"below the design temperature: design supply", 0, 70, -30, 150},
        {"below the design temperature, then the cut-off", 130, 70, -30, 130},
        {"below the design temperature, then the break", 0, 160, -30, 160},
        {"the break wins where it overlaps the cut-off", 60, 70, -10, 70},
        {"a break below 30 still holds the supply", 0, 25, 17, 25},
        {"the formula above such a break", 0, 25, 0, 77.16},
        {"no break at all", 0, 0, 17, 22.65},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TRegime r;
        r.Tvod_vs = c.vs;
        r.Tvod_ns = c.ns;
        Dm->cdsUchastki->LoadPacket(RegimePacket(r));
        EXPECT_NEAR(CalcTvodP(false, c.t), c.supply, 0.01);
    }
}

TEST_F(TempScheduleTest, BreakAndCutOffPoints)
{
    // A break below 30 °C, zero included, has no break point.
    for (double ns : {0.0, 25.0, 29.99}) {
        SCOPED_TRACE(ns);
        TRegime r;
        r.Tvod_ns = ns;
        ASSERT_EQ(Schedule(r, -10.0f), 0);
        EXPECT_EQ(LoadIzl, 0.0);
        EXPECT_EQ(Tnvoz_ns, 0.0);
        EXPECT_EQ(TvodOIzl, 0.0);
    }

    // A cut-off at 130 °C begins at the outdoor temperature where the curve reaches it.
    TRegime r;
    r.Tvod_vs = 130;
    ASSERT_EQ(Schedule(r, -10.0f), 0);
    EXPECT_EQ(Tvod_vs, 130.0);
    EXPECT_GT(Tnvoz_vs, -26.0);
    EXPECT_LT(Tnvoz_vs, -10.0);
    EXPECT_NEAR(CalcTvodPByLoad((Tvvoz - Tnvoz_vs) / (Tvvoz - Tnvoz)), 130.0, 0.001);
    EXPECT_EQ(CalcTvodP(false, Tnvoz_vs - 0.5), 130.0);
    EXPECT_LT(CalcTvodP(false, Tnvoz_vs + 0.5), 130.0);

    // A break at the design supply temperature starts at the design outdoor
    // temperature and holds the supply everywhere.
    r = TRegime();
    r.Tvod_ns = 150;
    ASSERT_EQ(Schedule(r, 0.0f), 0);
    EXPECT_NEAR(LoadIzl, 1.0, 0.0001);
    EXPECT_NEAR(Tnvoz_ns, -26.0, 0.01);
    EXPECT_NEAR(TvodOIzl, 70.0, 0.01);
    EXPECT_EQ(CurTvod_p, 150.0);
}

// ---------------------------------------------------------------------------
// The recorded actual supply temperature.

TEST_F(TempScheduleTest, ActualTemperatureAppliesOnlyAtItsOutdoorTemperature)
{
    const float belowMinus53 = std::nextafter(-5.3f, 0.0f);
    struct TCase
    {
        const char* what;
        bool useField;
        double tnfact;
        float t;
        bool applies;
    };
    const TCase cases[] = {
        {"-5.3 typed in both places", true, -5.3, -5.3f, true},
        {"-5", true, -5.0, -5.0f, true},
        {"-5.5", true, -5.5, -5.5f, true},
        {"another temperature", true, -5.3, -5.0f, false},
        {"the neighbouring single value", true, -5.3, belowMinus53, false},
        {"not recorded", false, -5.3, -5.3f, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TRegime r;
        r.Tvod_vs = 90; // a cut-off below the actual temperature: it does not apply to it
        r.UseTfact = c.useField;
        r.Tfact = 96.5;
        r.Tnfact = c.tnfact;
        ASSERT_EQ(Schedule(r, c.t), 0);
        EXPECT_EQ(UseTfact, c.applies);
        if (c.applies) {
            EXPECT_EQ(CurTvod_p, 96.5);
            // The return follows the actual supply, not the curve.
            UseTfact = false;
            EXPECT_GT(CurTvod_o, CalcTvodO(CurTnv));
        } else {
            EXPECT_EQ(CurTvod_p, 90.0);
        }
    }
}

// ---------------------------------------------------------------------------
// No design supply or return temperature.

TEST_F(TempScheduleTest, NoDesignTemperatureReturnsTwoAndKeepsThePreviousResults)
{
    TRegime full;
    full.Tvod_vs = 130;
    ASSERT_EQ(Schedule(full, -10.0f), 0);
    const TTempScheduleState before = LiveTempScheduleState;
    ASSERT_NE(before.Tnvoz_vs, 0.0);

    struct TCase
    {
        const char* what;
        double p, o;
    };
    const TCase cases[] = {{"no supply", 0, 70}, {"no return", 150, 0}, {"negative supply", -1, 70}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        LiveTempScheduleState = before;
        TRegime r;
        r.Tnvoz = -30;
        r.Tvod_p = c.p;
        r.Tvod_o = c.o;
        r.Tvod_ns = 60;
        r.Tvod_vs = 0;
        EXPECT_EQ(Schedule(r, 3.0f), 2);
        // The copies taken before the test are renewed...
        EXPECT_EQ(CurTnv, 3.0);
        EXPECT_EQ(Tnvoz, -30.0);
        EXPECT_EQ(Tvod_p, c.p);
        EXPECT_EQ(Tvod_o, c.o);
        EXPECT_EQ(Tvod_ns, 60.0);
        EXPECT_EQ(TvodIzl, 60.0);
        // ...everything else stays from the previous call.
        EXPECT_EQ(CurTvod_p, before.CurTvod_p);
        EXPECT_EQ(CurTvod_o, before.CurTvod_o);
        EXPECT_EQ(Tvod_vs, 130.0);
        EXPECT_EQ(LoadIzl, before.LoadIzl);
        EXPECT_EQ(Tnvoz_ns, before.Tnvoz_ns);
        EXPECT_EQ(TvodOIzl, before.TvodOIzl);
        EXPECT_EQ(Tnvoz_vs, before.Tnvoz_vs);
    }
}

TEST_F(TempScheduleTest, EmptyRegimeReturnsTwo)
{
    TDataPacket p = RegimePacket(TRegime());
    p.Rows.clear();
    Dm->cdsUchastki->LoadPacket(p);
    EXPECT_EQ(CalcTempSchedule(true, 0.0f), 2);
}

// ---------------------------------------------------------------------------
// The inverse search.

TEST_F(TempScheduleTest, LoadSearch)
{
    ASSERT_EQ(Schedule(TRegime(), 0.0f), 0);
    // It starts at 1.0 and tries 1.1 first: a target right there is found at once.
    EXPECT_EQ(CalcLoadByTvodP(CalcTvodPByLoad(1.1)), 1.1);
    for (double target : {160.0, 150.5, 120.0, 40.0}) {
        SCOPED_TRACE(target);
        const double h = CalcLoadByTvodP(target);
        EXPECT_NEAR(CalcTvodPByLoad(h), target, 0.001);
        EXPECT_EQ(h > 1.0, target > 150.0);
    }
}

TEST_F(TempScheduleTest, LoadSearchOnAFallingCurve)
{
    // A curve that falls as the load grows never reaches a target above it.
    TTempScheduleState falling;
    falling.Tvvoz = 18;
    falling.Tvod_p = 5;
    falling.Tvod_o = 10;
    falling.Tvod_vhod = 10;

    // The live search stops at the first temperature below zero.
    LiveTempScheduleState = falling;
    const double h = CalcLoadByTvodP(70);
    EXPECT_LT(CalcTvodPByLoad(h), 0.0);
    EXPECT_GE(CalcTvodPByLoad(h - 0.1), 0.0);

    // The saved conditions' search has no such stop: it gives up with an error
    // instead of running for ever.
    TTempScheduleState own = falling;
    TTempSchedule condition(TTempSchedule::DmDataSet(&TDm::cdsSpisok), own, TTempScheduleKind::Condition);
    EXPECT_THROW(condition.CalcLoadByTvodP(70), ETempScheduleError);
}

// ---------------------------------------------------------------------------
// Floating-point errors reach the caller.

TEST_F(TempScheduleTest, FloatingPointErrorsPropagate)
{
    enum class TCall { Schedule, HotWater, Flow };
    struct TCase
    {
        const char* what;
        TRegime regime;
        float t;
        TCall call;
    };
    auto with = [](auto change) {
        TRegime r;
        change(r);
        return r;
    };
    const TCase cases[] = {
        {"outdoor at the indoor temperature", TRegime(), 18.0f, TCall::Schedule},
        {"outdoor above the indoor temperature", TRegime(), 20.0f, TCall::Schedule},
        {"design outdoor equal to indoor", with([](TRegime& r) { r.Tnvoz = 18; }), 18.0f, TCall::Schedule},
        {"inlet equal to return", with([](TRegime& r) { r.Tvod_vhod = 70; }), -10.0f, TCall::Schedule},
        {"break below the hot-water temperature", with([](TRegime& r) { r.Tvod_ns = 50; }), 0.0f, TCall::HotWater},
        {"no break for the hot-water heater", with([](TRegime& r) { r.Tvod_ns = 0; }), 0.0f, TCall::HotWater},
        {"flow at the indoor temperature", TRegime(), 0.0f, TCall::Flow},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        Dm->cdsUchastki->LoadPacket(RegimePacket(c.regime));
        switch (c.call) {
        case TCall::Schedule:
            EXPECT_THROW(CalcTempSchedule(true, c.t), ETempScheduleError);
            break;
        case TCall::HotWater: {
            ASSERT_EQ(CalcTempSchedule(true, c.t), 0);
            double tout = 0, w = 0;
            EXPECT_THROW(CalcTvodGvsPar(2, c.t, tout, w), ETempScheduleError);
            break;
        }
        case TCall::Flow:
            ASSERT_EQ(CalcTempSchedule(true, c.t), 0);
            EXPECT_THROW(CalcRashodOtop(10, 18), ETempScheduleError);
            break;
        }
    }
    // A value that is no number never reaches the state.
    TRegime r;
    r.Tvvoz = std::numeric_limits<double>::quiet_NaN();
    Dm->cdsUchastki->LoadPacket(RegimePacket(r));
    EXPECT_THROW(CalcTempSchedule(true, 0.0f), ETempScheduleError);
}

TEST_F(TempScheduleTest, WithoutDataModuleOrRowTheCallFailsCleanly)
{
    Dm->cdsUchastki->Close();
    EXPECT_THROW(CalcTempSchedule(true, 0.0f), EDataSetError) << "a closed data set";
    Dm = nullptr;
    EXPECT_THROW(CalcTempSchedule(true, 0.0f), ETempScheduleError);
    Dm = fDm.get();
}

// ---------------------------------------------------------------------------
// The family: other rows, other states, other flags.

TEST_F(TempScheduleTest, FamilyMembersKeepTheirOwnState)
{
    TRegime r;
    r.UseTfact = true;
    r.Tfact = 96.5;
    r.Tnfact = -5;
    Dm->cdsUchastki->LoadPacket(RegimePacket(TRegime()));
    Dm->cdsSpisok->LoadPacket(RegimePacket(r));

    // The condition chart: the state and its flag are its own.
    TTempScheduleState chart;
    TTempSchedule chartSchedule(TTempSchedule::DmDataSet(&TDm::cdsSpisok), chart, TTempScheduleKind::Condition);
    ASSERT_EQ(chartSchedule.Calc(-5.0f), 0);
    EXPECT_TRUE(chart.UseTfact);
    EXPECT_EQ(chart.CurTvod_p, 96.5);
    EXPECT_NEAR(chart.Tnvoz_ns, 2.42, 0.005);

    // The comparison print: a flag private to it, beside a state of the same shape.
    TTempScheduleState print;
    bool printFlag = false;
    TTempSchedule printSchedule(
        TTempSchedule::DmDataSet(&TDm::cdsSpisok), print, TTempScheduleKind::Condition, &printFlag);
    ASSERT_EQ(printSchedule.Calc(-5.0f), 0);
    EXPECT_TRUE(printFlag);
    EXPECT_FALSE(print.UseTfact);
    EXPECT_EQ(print.CurTvod_p, 96.5);

    // The live schedule was not touched, and reads its own row.
    EXPECT_EQ(CurTvod_p, 0.0);
    ASSERT_EQ(CalcTempSchedule(true, -5.0f), 0);
    EXPECT_FALSE(UseTfact);
    EXPECT_NEAR(CurTvod_p, CalcTvodP(false, -5.0), 1e-12);
    EXPECT_EQ(chart.CurTvod_p, 96.5);
}

TEST_F(TempScheduleTest, NoWriteBackLeavesTheRowAlone)
{
    Dm->cdsUchastki->LoadPacket(RegimePacket(TRegime()));
    ASSERT_EQ(CalcTempSchedule(true, 0.0f), 0);
    EXPECT_EQ(Dm->cdsUchastki->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Dm->cdsUchastki->ChangeCount(), 0);
    EXPECT_EQ(Dm->cdsUchastki->FieldByName(QStringLiteral("Tnvoz_ns"))->AsFloat(), 0.0);
}

} // namespace
