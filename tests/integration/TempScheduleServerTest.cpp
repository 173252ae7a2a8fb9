// The live temperature schedule against the stand-in server: the regime row
// that IstokNetworkParams prepares, and the break and cut-off outdoor
// temperatures that CalcTempSchedule writes back into it.

#include "DevServer.h"
#include "DialogRecorder.h"
#include "WorkedRegime.h"

#include "losses/TempSchedule.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/SocketConnection.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

std::string S(const QString& s)
{
    return s.toStdString();
}

constexpr int kIstok = 5;
constexpr int kNetwork = 2;

class TempScheduleServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fServer.Started()) << S(fServer.Error());
        ASSERT_EQ(Dm, nullptr);
        fServer.AddUser(QStringLiteral("ivanov"), 17, 3);
        fServer.AddUser(QStringLiteral("sidorov"), 18, 3, /*readOnly=*/true);
        fServer.AddUser(QStringLiteral("petrov"), 19, 3);
        LiveTempScheduleState = TTempScheduleState();
    }

    void TearDown() override
    {
        if (fDm)
            fDm->SConnection1->Close();
        Dm = nullptr;
        fDm.reset();
        LiveTempScheduleState = TTempScheduleState();
    }

    // The source's record for the network with the worked regime in it.
    void Seed(int istok, int network) { SeedWorkedRegime(fServer, QStringLiteral("ivanov"), istok, network); }

    // The stored break and cut-off outdoor temperatures, read by another user.
    std::pair<double, double> Stored(int istok, int network)
    {
        auto c = fServer.Connect(QStringLiteral("petrov"));
        EXPECT_EQ(TDevServer::Login(*c).Result, 1);
        TClientDataSet ds(QStringLiteral("dspUchastki"), c.get());
        c->Call(QStringLiteral("IstokNetworkParams"), {TArg::Ref(istok), network, 2});
        ds.Open();
        EXPECT_EQ(ds.RecordCount(), 1);
        if (ds.IsEmpty())
            return {};
        return {ds.FieldByName(QStringLiteral("Tnvoz_ns"))->AsFloat(),
            ds.FieldByName(QStringLiteral("Tnvoz_vs"))->AsFloat()};
    }

    // The client's data module, logged in as osUser.
    void OpenDm(const QString& osUser)
    {
        TDevServer::TLogin login;
        fDm = fServer.OpenDm(osUser, &login);
        ASSERT_GT(login.Result, 0);
    }

    // What the main window does before computing the schedule.
    static void FillRegimeRow(int istok, int network)
    {
        Dm->cdsUchastki->Close();
        Dm->SConnection1->Call(QStringLiteral("IstokNetworkParams"), {TArg::Ref(istok), TArg::Ref(network), 2});
        Dm->cdsUchastki->Open();
    }

    TDevServer fServer;
    std::unique_ptr<TDm> fDm;
};

TEST_F(TempScheduleServerTest, BreakAndCutOffPointsAreWrittenBack)
{
    ASSERT_NO_FATAL_FAILURE(Seed(kIstok, kNetwork));
    ASSERT_NO_FATAL_FAILURE(Seed(kIstok, kNetwork + 1));
    ASSERT_NO_FATAL_FAILURE(OpenDm(QStringLiteral("ivanov")));
    TDialogRecorder boxes;

    // A source that does not feed the network has no regime.
    FillRegimeRow(kIstok + 1, kNetwork);
    EXPECT_TRUE(Dm->cdsUchastki->IsEmpty());
    EXPECT_EQ(CalcTempSchedule(true, 0.0f), 2);

    FillRegimeRow(kIstok, kNetwork);
    ASSERT_EQ(Dm->cdsUchastki->RecordCount(), 1);
    ASSERT_EQ(CalcTempSchedule(true, 0.0f), 0);
    EXPECT_NEAR(Tnvoz_ns, 2.42, 0.005);
    EXPECT_EQ(Stored(kIstok, kNetwork), std::make_pair(0.0, 0.0)) << "the main window's refills write nothing";

    ASSERT_EQ(CalcTempSchedule(false, 0.0f), 0);
    EXPECT_TRUE(boxes.Texts.isEmpty()) << S(boxes.Texts.join(QLatin1Char('|')));
    EXPECT_EQ(Dm->cdsUchastki->State(), TDataSetState::dsEdit);
    EXPECT_EQ(Stored(kIstok, kNetwork), std::make_pair(Tnvoz_ns, Tnvoz_vs));
    EXPECT_LT(Tnvoz_vs, -10.0);
    EXPECT_EQ(Stored(kIstok, kNetwork + 1), std::make_pair(0.0, 0.0)) << "the other network's regime is untouched";

    // The regime window's edits in the same row go along with the write-back.
    Dm->cdsUchastki->FieldByName(QStringLiteral("Tvod_ns"))->SetAsFloat(0);
    ASSERT_EQ(CalcTempSchedule(false, 0.0f), 0);
    EXPECT_EQ(Stored(kIstok, kNetwork), std::make_pair(0.0, Tnvoz_vs)) << "no break point without a break";
}

TEST_F(TempScheduleServerTest, RefusedWriteBackIsReportedAndKeepsTheRow)
{
    ASSERT_NO_FATAL_FAILURE(Seed(kIstok, kNetwork));
    ASSERT_NO_FATAL_FAILURE(OpenDm(QStringLiteral("sidorov"))); // admitted read-only
    TDialogRecorder boxes;

    FillRegimeRow(kIstok, kNetwork);
    ASSERT_EQ(CalcTempSchedule(false, 0.0f), 0);
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_EQ(S(boxes.Texts[0]), "Ошибка записи данных температурного графика!");
    EXPECT_EQ(boxes.Titles[0], ApplicationTitle());
    // The state keeps its new values; the row stays in edit state with its change pending.
    EXPECT_NEAR(Tnvoz_ns, 2.42, 0.005);
    EXPECT_EQ(Dm->cdsUchastki->State(), TDataSetState::dsEdit);
    EXPECT_EQ(Dm->cdsUchastki->FieldByName(QStringLiteral("Tnvoz_ns"))->AsFloat(), Tnvoz_ns);
    EXPECT_EQ(Stored(kIstok, kNetwork), std::make_pair(0.0, 0.0));
}

} // namespace
