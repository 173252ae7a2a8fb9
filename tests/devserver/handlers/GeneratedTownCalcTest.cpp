// The heating networks of generated towns calculated over loopback as the launch calls them,
// every boiler house of the town in turn: each run settles, and every house has the head its
// systems need, in the ordinary run (houses as resistances with their throttles) and in the
// adjustment run (each drawing its plan flow). The towns are those of the benches in small:
// a dense one whose districts draw over a thousand t/h through a main of several kilometres,
// and a sparse one whose mains run past thirty cross streets.

#include "DevServer.h"

#include "platform/remote/SocketConnection.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// What the server told during a run.
class TMessages : public ICallbackHandler
{
public:
    int Invoke(const QString& op, const QList<TRemoteValue>& args) override
    {
        if (op == QLatin1String("AddToMessages"))
            Told.append(args.value(0).ToString());
        return 0;
    }
    QStringList Told;
};

struct TTown
{
    const char* Name;
    QStringList Args;
};

void PrintTo(const TTown& town, std::ostream* os)
{
    *os << town.Name;
}

const TTown kTowns[] = {
    {"dense",
        {QStringLiteral("--generate-town"), QStringLiteral("20000"), QStringLiteral("--town-density"),
            QStringLiteral("dense")}},
    {"sparse", {QStringLiteral("--generate-town"), QStringLiteral("33000")}},
};

class GeneratedTownCalcTest : public testing::TestWithParam<TTown>
{};

TEST_P(GeneratedTownCalcTest, EveryBoilerHouseSettlesAndMeetsEveryHouse)
{
    TDevServer::TOptions options;
    options.ExtraArgs = GetParam().Args;
    TDevServer server(options);
    ASSERT_TRUE(server.Started()) << qPrintable(server.Error());
    server.AddUser(QStringLiteral("engineer"), 1, 1);
    std::unique_ptr<TSocketConnection> c = server.Connect(QStringLiteral("engineer"));
    TMessages messages;
    c->SetCallbackHandler(&messages);
    ASSERT_EQ(TDevServer::Login(*c).Result, 1);
    const QStringList sources = server.SqlRows(QStringLiteral("SELECT Id FROM scheme_rows WHERE Tip = 71 ORDER BY Id"));
    ASSERT_GE(sources.size(), 4);
    for (const QString& id : sources) {
        for (int mode : {1, 2}) {
            SCOPED_TRACE(QStringLiteral("boiler house %1, mode %2").arg(id).arg(mode).toStdString());
            messages.Told.clear();
            int source = id.toInt(), network = 1, m = mode;
            QString params = QStringLiteral("Temp=-25, Ras_Tochnost=0.001");
            EXPECT_EQ(c->Call(QStringLiteral("DoRaschetTeploSet"),
                           {TArg::Ref(source), TArg::Ref(network), TArg::Ref(m), TArg::Ref(params), QString()})
                          .ToInt(),
                0);
            EXPECT_TRUE(messages.Told.isEmpty())
                << messages.Told.size() << " messages, the first: " << qPrintable(messages.Told.value(0));
            // The district's houses are fed, and each draws its plan flow within a few per cent (those
            // behind the valve shut before a quarter not yet connected draw nothing).
            const QStringList fed = server.SqlRows(QStringLiteral(
                "SELECT count(*), min(k.Koef), max(k.Koef) FROM calc_systems s JOIN calc_koef k ON "
                "k.IdElem = s.IdPotr AND k.SysType = s.SysType JOIN scheme_rows r ON r.Id = s.IdPotr "
                "WHERE s.IdIstok = %1 AND s.IdNetwork = 1 AND r.Tip = 1 AND s.SysType = 1 AND k.Koef > 0")
                                                       .arg(id));
            const QStringList figures = fed.value(0).split(QLatin1Char('|'));
            ASSERT_EQ(figures.size(), 3);
            EXPECT_GT(figures[0].toInt(), 100);
            EXPECT_GE(figures[1].toDouble(), 0.99);
            EXPECT_LE(figures[2].toDouble(), 1.05);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(GeneratedTowns, GeneratedTownCalcTest, testing::ValuesIn(kTowns),
    [](const testing::TestParamInfo<TTown>& town) { return std::string(town.param.Name); });

} // namespace
