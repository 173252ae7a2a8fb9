// The calculation of a source's network over loopback, as the launch calls it: the input
// check, the runs with their progress and warnings sent back while the caller waits, the
// refusals, and the demo town calculated source by source.

#include "DevServer.h"

#include "output/SelElements.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/SocketConnection.h"

#include <gtest/gtest.h>

#include <QSet>

#include <algorithm>
#include <map>
#include <memory>

namespace {

const QString kUser = QStringLiteral("ivanov");

// What the server called back, in order.
class TRecorder : public ICallbackHandler
{
public:
    int Invoke(const QString& op, const QList<TRemoteValue>& args) override
    {
        QStringList texts;
        for (const TRemoteValue& a : args)
            texts.append(a.ToString());
        Calls.append({op, texts});
        return 0;
    }
    QStringList Ops() const
    {
        QStringList r;
        for (const auto& c : Calls)
            r.append(c.first);
        return r;
    }
    QList<QStringList> Of(const QString& op) const
    {
        QList<QStringList> r;
        for (const auto& c : Calls)
            if (c.first == op)
                r.append(c.second);
        return r;
    }
    QList<QPair<QString, QStringList>> Calls;
};

struct TFault
{
    int Type = 0;
    int Id = 0;
    QString Msg;
};

class CalcServerTest : public ::testing::Test
{
protected:
    static TDevServer::TOptions Demo() { return TDevServer::Demo(kUser); }

    void SetUp() override
    {
        ASSERT_TRUE(fServer.Started()) << fServer.Error().toStdString();
        fConn = fServer.Connect(kUser);
        fConn->SetCallbackHandler(&fCalls);
        ASSERT_EQ(TDevServer::Login(*fConn).Result, 1);
        fModel = fServer.SqlRows(QStringLiteral("SELECT Id FROM models WHERE IdFrom = 0 ORDER BY Id LIMIT 1"))
                     .value(0)
                     .toInt();
    }

    QList<TFault> Faults(int source, int network, int kind, bool* any = nullptr)
    {
        const bool found =
            fConn->Call(QStringLiteral("FindDataErrors"), {TArg::Ref(source), TArg::Ref(network), TArg::Ref(kind)})
                .ToBool();
        TClientDataSet ds(QStringLiteral("dspDop"), fConn.get());
        ds.Open();
        QList<TFault> r;
        for (ds.First(); !ds.Eof(); ds.Next())
            r.append({ds.FieldByName(QStringLiteral("ErrObjType"))->AsInteger(),
                ds.FieldByName(QStringLiteral("ErrIdObj"))->AsInteger(),
                ds.FieldByName(QStringLiteral("Msg"))->AsString()});
        if (any)
            *any = found;
        EXPECT_EQ(found, !r.isEmpty());
        return r;
    }

    // The run of the pair by the method of its kind, as the launch calls it.
    int Run(int source, int network, int kind, int mode = 1,
        QString params = QStringLiteral("Temp=-25, Ras_Tochnost=0.001"))
    {
        if (kind <= 1)
            return fConn
                ->Call(QStringLiteral("DoRaschetTeploSet"),
                    {TArg::Ref(source), TArg::Ref(network), TArg::Ref(mode), TArg::Ref(params), QString()})
                .ToInt();
        if (kind == 2)
            return fConn->Call(QStringLiteral("DoRaschetHVS"), {TArg::Ref(source), TArg::Ref(network), TArg::Ref(mode)})
                .ToInt();
        QString drain = QStringLiteral("Ras_Tochnost=0.001, Temper=15, Parts=400");
        return fConn
            ->Call(QStringLiteral("DoRaschetDrain"),
                {TArg::Ref(source), TArg::Ref(network), TArg::Ref(drain), TArg::Ref(mode)})
            .ToInt();
    }

    int FirstOf(int tip, int nth = 0)
    {
        return fServer
            .SqlRows(QStringLiteral(
                "SELECT Id FROM scheme_rows WHERE IdObject = %1 AND Tip = %2 ORDER BY Id LIMIT 1 OFFSET %3")
                         .arg(fModel)
                         .arg(tip)
                         .arg(nth))
            .value(0)
            .toInt();
    }

    QString One(const QString& sql) { return fServer.SqlRows(sql).value(0); }

    // Every row a pair's run stores, whole, in a fixed order. Without the shared rows, only those
    // no other pair's run writes: an object on the lines of two networks (a chamber, a source)
    // keeps one node row and one row of what colours it, that of the last run over it.
    QString Digest(int source, int network, bool shared = true)
    {
        QStringList all;
        for (const char* table : {"calc_pipes", "calc_nodes", "calc_systems", "calc_sources", "calc_throttles"})
            if (shared || QLatin1String(table) != QLatin1String("calc_nodes"))
                all += fServer.SqlRows(
                    QStringLiteral("SELECT * FROM %1 WHERE IdIstok = %2 AND IdNetwork = %3 ORDER BY 1, 2, 3")
                        .arg(QLatin1String(table))
                        .arg(source)
                        .arg(network));
        const QString pipes = QStringLiteral("SELECT IdElem FROM calc_pipes WHERE IdIstok = %1 AND IdNetwork = %2")
                                  .arg(source)
                                  .arg(network);
        const QString systems = QStringLiteral("SELECT IdPotr FROM calc_systems WHERE IdIstok = %1 AND IdNetwork = %2")
                                    .arg(source)
                                    .arg(network);
        all += fServer.SqlRows(QStringLiteral("SELECT * FROM calc_results WHERE IdElem IN (%1) ORDER BY 1")
                                   .arg(shared ? pipes + QStringLiteral(" UNION ") + systems : pipes));
        all += fServer.SqlRows(
            QStringLiteral("SELECT * FROM calc_koef k WHERE EXISTS (SELECT 1 FROM calc_systems s WHERE s.IdPotr = "
                           "k.IdElem AND s.SysType = k.SysType AND s.IdIstok = %1 AND s.IdNetwork = %2) ORDER BY 1, 2")
                .arg(source)
                .arg(network));
        return all.join(QLatin1Char('\n'));
    }

    // What a stored run of a pair must hold: along every pipe the heads at its ends differ by
    // its stored loss; at every object the flows in and out (systems and outlets among them)
    // balance; a shut valve shows the highest head of the pipe ends it holds. Failures name
    // the pair.
    void ExpectSound(int source, int network, int kind)
    {
        if (kind == 3) {
            ExpectDrainBalance(source, network);
            return;
        }
        const std::string what = std::to_string(source) + " network " + std::to_string(network);
        const bool heat = kind <= 1;
        const auto numbers = [&](const QString& sql) {
            QList<QList<double>> rows;
            for (const QString& row : fServer.SqlRows(sql.arg(source).arg(network))) {
                QList<double> v;
                for (const QString& x : row.split(QLatin1Char('|')))
                    v.append(x.toDouble());
                rows.append(v);
            }
            return rows;
        };
        // Flows in less flows out, by object and line; the highest head of the pipe ends there.
        QHash<int, double> supply, back, topP, topO;
        const auto top = [](QHash<int, double>& h, int at, double head) { h[at] = std::max(h.value(at, -1e9), head); };
        const QList<QList<double>> pipes = numbers(QStringLiteral(
            "SELECT abs(r.Nusel), abs(r.Kusel), c.RashodP, c.RashodO, c.NaporPN, c.NaporPK, c.NaporON, c.NaporOK, "
            "c.PoteriP, c.PoteriO, c.IdElem FROM calc_pipes c JOIN scheme_rows r ON r.Id = c.IdElem "
            "WHERE c.IdIstok = %1 AND c.IdNetwork = %2"));
        if (pipes.isEmpty())
            return; // a source that feeds nothing of the type
        for (const QList<double>& p : pipes) {
            const int a = int(p[0]), b = int(p[1]);
            EXPECT_NEAR(p[4] - p[5], p[8], 0.01) << what << " pipe " << p[10];
            EXPECT_NEAR(p[7] - p[6], p[9], 0.01) << what << " pipe " << p[10];
            supply[b] += p[2];
            supply[a] -= p[2];
            back[a] += p[3];
            back[b] -= p[3];
            top(topP, a, p[4]);
            top(topP, b, p[5]);
            top(topO, a, p[6]);
            top(topO, b, p[7]);
        }
        for (const QList<double>& s : numbers(
                 QStringLiteral("SELECT IdPotr, Rashod_F FROM calc_systems WHERE IdIstok = %1 AND IdNetwork = %2"))) {
            supply[int(s[0])] -= s[1];
            if (heat)
                back[int(s[0])] += s[1];
        }
        const double sent = One(QStringLiteral("SELECT RashodP FROM calc_sources WHERE IdIstok = %1 AND IdNetwork = %2")
                                    .arg(source)
                                    .arg(network))
                                .toDouble();
        EXPECT_NEAR(supply.value(source), -sent, 1e-6) << what;
        for (auto it = supply.cbegin(); it != supply.cend(); ++it)
            if (it.key() != source) {
                EXPECT_NEAR(it.value(), 0, 1e-6) << what << " object " << it.key();
                EXPECT_NEAR(back.value(it.key()), 0, 1e-6) << what << " object " << it.key();
            }
        // A shut valve: the highest head among its pipe ends, on each line it shuts.
        for (const QList<double>& n :
            numbers(QStringLiteral(
                "SELECT n.IdElem, n.NaporP, n.NaporO, v.StepP <> 0, v.StepO <> 0 FROM calc_nodes n JOIN valve_params v "
                "ON v.IdValve = n.IdElem WHERE n.IdIstok = %1 AND n.IdNetwork = %2 AND (v.StepP <> 0 OR v.StepO <> "
                "0)"))) {
            const int valve = int(n[0]);
            if (n[3] != 0)
                EXPECT_DOUBLE_EQ(n[1], topP.value(valve)) << what << " valve " << valve;
            if (heat && n[4] != 0)
                EXPECT_DOUBLE_EQ(n[2], topO.value(valve)) << what << " valve " << valve;
        }
    }

    // A wastewater tree: at every object the pipe leaving it (the largest flow there) carries
    // what the others bring and the object's own outlet; the facility takes the sum.
    void ExpectDrainBalance(int source, int network)
    {
        QHash<int, QList<double>> at;
        for (const QString& row : fServer.SqlRows(
                 QStringLiteral("SELECT abs(r.Nusel), abs(r.Kusel), c.Rashod FROM calc_pipes c JOIN scheme_rows r ON "
                                "r.Id = c.IdElem WHERE c.IdIstok = %1 AND c.IdNetwork = %2")
                     .arg(source)
                     .arg(network))) {
            const QStringList v = row.split(QLatin1Char('|'));
            at[v[0].toInt()].append(v[2].toDouble());
            at[v[1].toInt()].append(v[2].toDouble());
        }
        QHash<int, double> outlet;
        for (const QString& row : fServer.SqlRows(
                 QStringLiteral("SELECT IdElem, Rashod_F FROM calc_nodes WHERE IdIstok = %1 AND IdNetwork = %2")
                     .arg(source)
                     .arg(network)))
            outlet.insert(row.section(QLatin1Char('|'), 0, 0).toInt(), row.section(QLatin1Char('|'), 1, 1).toDouble());
        for (auto it = at.cbegin(); it != at.cend(); ++it) {
            double sum = 0, most = 0;
            for (double q : it.value()) {
                sum += q;
                most = std::max(most, q);
            }
            if (it.key() == source)
                EXPECT_NEAR(sum,
                    One(QStringLiteral("SELECT RashodP FROM calc_sources WHERE IdIstok = %1 AND IdNetwork = %2")
                            .arg(source)
                            .arg(network))
                        .toDouble(),
                    1e-6);
            else
                EXPECT_NEAR(2 * most - sum, outlet.value(it.key()), 1e-6) << source << " object " << it.key();
        }
    }

    TDevServer fServer {Demo()};
    TRecorder fCalls;
    std::unique_ptr<TSocketConnection> fConn;
    int fModel = 0;
};

constexpr int kKotel = 71;
constexpr int kHeat = 1;
constexpr int kWater = 3; // the cold-water network type
constexpr int kDrain = 4; // the wastewater network type
const QString kFeedsNothing =
    QStringLiteral("Источник не связан ни с одним участком сети этого типа: расчет не проведен");
const QString kNoFacility =
    QStringLiteral("Расчет сети водоотведения ведется от очистных сооружений: выбранный источник им не является");

TEST_F(CalcServerTest, TheDemoTownCalculatesWithOnlyItsPlantedFaults)
{
    const QStringList sources = fServer.SqlRows(
        QStringLiteral("SELECT Id || '|' || Tip FROM scheme_rows WHERE IdObject = %1 AND Tip IN (71, 72, 73, 74, 102) "
                       "ORDER BY Id")
            .arg(fModel));
    const QStringList networks =
        fServer.SqlRows(QStringLiteral("SELECT Id || '|' || IdBase FROM network_types ORDER BY Id"));
    ASSERT_FALSE(sources.isEmpty());
    ASSERT_EQ(networks.size(), 4);
    const int planted = FirstOf(kKotel, 1); // the second district's boiler house
    QList<TFault> found;
    int runs = 0;
    for (const QString& s : sources) {
        const int source = s.section(QLatin1Char('|'), 0, 0).toInt();
        for (const QString& n : networks) {
            const int network = n.section(QLatin1Char('|'), 0, 0).toInt();
            const int kind = n.section(QLatin1Char('|'), 1, 1).toInt();
            QList<TFault> faults = Faults(source, network, kind);
            // The sewers are calculated from their treatment facility and no other source.
            if (kind == 3 && s.section(QLatin1Char('|'), 1, 1).toInt() != 102) {
                ASSERT_EQ(faults.size(), 1) << source;
                EXPECT_EQ(faults[0].Id, source);
                EXPECT_EQ(faults[0].Msg, kNoFacility);
                continue;
            }
            found += faults;
            if (!faults.isEmpty())
                continue;
            // The ordinary run (houses as resistances) and the adjustment run (each drawing its
            // plan flow) both settle, and every house has the head it needs.
            for (int mode : {1, 2}) {
                fCalls.Calls.clear();
                EXPECT_EQ(Run(source, network, kind, mode), 0) << source << " " << network << " " << mode;
                ExpectSound(source, network, kind);
                const QList<QStringList> told = fCalls.Of(QStringLiteral("AddToMessages"));
                // A source that feeds nothing of the type says so and nothing else.
                const bool feeds = !One(QStringLiteral("SELECT count(*) FROM calc_sources WHERE IdIstok = %1 AND "
                                                       "IdNetwork = %2")
                                            .arg(source)
                                            .arg(network))
                                        .startsWith(QLatin1Char('0'));
                const QList<QStringList> expected = feeds
                    ? QList<QStringList> {}
                    : QList<QStringList> {{kFeedsNothing, QString::number(source), s.section(QLatin1Char('|'), 1, 1)}};
                EXPECT_EQ(told, expected) << source << " " << network << " mode " << mode << ": " << told.size() << " "
                                          << told.value(0).join(QLatin1Char(' ')).toStdString();
            }
            ++runs;
        }
    }
    EXPECT_GT(runs, 10);
    // The planted faults, each found once: the pipe without diameters, the unbound end, the
    // system without load, the equal heads (heating), the two pipes at the well without depth.
    QSet<QString> kinds;
    for (const TFault& f : found)
        kinds.insert(QString::number(f.Type) + QLatin1Char(':') + f.Msg);
    EXPECT_TRUE(kinds.contains(QStringLiteral("2:Не задан диаметр или длина участка")));
    EXPECT_TRUE(kinds.contains(QStringLiteral("2:Конец участка не привязан к объекту сети")));
    EXPECT_TRUE(kinds.contains(QStringLiteral("1:Не задана нагрузка системы теплопотребления")));
    EXPECT_TRUE(kinds.contains(QStringLiteral("71:Напор в подающей не выше напора в обратной")));
    EXPECT_TRUE(kinds.contains(QStringLiteral("2:Не задан уклон участка и нет перепада лотков колодцев")));
    EXPECT_EQ(kinds.size(), 5);
    for (const TFault& f : found)
        if (f.Type == kKotel)
            EXPECT_EQ(f.Id, planted);
    // The first district's heating network has its results: a flow in the main leaving the boiler house.
    const int first = FirstOf(kKotel);
    EXPECT_GT(One(QStringLiteral("SELECT RashodP FROM calc_sources WHERE IdIstok = %1 AND IdNetwork = 1").arg(first))
                  .toDouble(),
        1);
    EXPECT_EQ(One(QStringLiteral("SELECT CAST(UseNaporP AS INT) || CAST(UseNaporO AS INT) || CAST(FixRashod AS INT) "
                                 "FROM calc_sources WHERE IdIstok = %1 AND IdNetwork = 1")
                      .arg(first)),
        QStringLiteral("110"));
}

TEST_F(CalcServerTest, ARunTellsItsProgressAndEndsItsWindow)
{
    const int source = FirstOf(kKotel);
    ASSERT_EQ(Run(source, kHeat, 0, 2), 0);
    const QStringList ops = fCalls.Ops();
    ASSERT_GE(ops.size(), 3);
    const QList<QStringList> progress = fCalls.Of(QStringLiteral("ShowProgress"));
    EXPECT_EQ(progress.first().value(2), QStringLiteral("1"));
    EXPECT_TRUE(std::any_of(progress.begin(), progress.end(),
        [](const QStringList& p) { return p.value(1).startsWith(QStringLiteral("Итерация 1")); }));
    EXPECT_EQ(progress.last(), (QStringList {QString(), QString(), QStringLiteral("0")}));
    // Every heating system of the reached houses got a row; the view modes colour by the run.
    const QString systems = QStringLiteral("SELECT count(*) FROM calc_systems WHERE IdIstok = %1").arg(source);
    EXPECT_GT(One(systems).toInt(), 10);
    // The first district has no shut valve: every system draws its plan flow but those whose
    // input is shut, the CTPs beside the main as the houses.
    EXPECT_EQ(One(systems +
                  QStringLiteral(" AND Rashod_F <= 0 AND IdSystem NOT IN (SELECT Id FROM potr_systems "
                                 "WHERE StepP <> 0 OR StepO <> 0)")),
        QStringLiteral("0"));
    EXPECT_GT(One(systems + QStringLiteral(" AND IdPotr IN (SELECT Id FROM scheme_rows WHERE Tip = 72)")).toInt(), 1);
    EXPECT_EQ(One(QStringLiteral(
                  "SELECT count(*) FROM calc_koef k JOIN calc_systems s ON s.IdPotr = k.IdElem "
                  "AND s.SysType = k.SysType WHERE s.IdIstok = %1 AND abs(k.Koef - s.Rashod_F / s.Rashod_P) > 1e-9")
                      .arg(source)),
        QStringLiteral("0"));
    // A run replaces its pair's rows: the same input stores the same rows, whatever ran between.
    ASSERT_EQ(Run(source, kHeat, 0, 1), 0);
    const QString before = Digest(source, kHeat);
    ASSERT_EQ(Run(source, kHeat, 0, 2), 0);
    EXPECT_NE(Digest(source, kHeat), before);
    ASSERT_EQ(Run(source, kHeat, 0, 1), 0);
    EXPECT_EQ(Digest(source, kHeat), before);
}

// A fresh demo comes calculated: what the view modes colour by and the result windows read
// is what a run of each source leaves ("Расчет" at the design temperature), never figures
// made up for elements no run has reached.
TEST_F(CalcServerTest, TheDemoComesAsARunOfEachSourceLeavesIt)
{
    const QString full = QStringLiteral(
        "Temp=-25, Ras_Tochnost=0.001, Ras_TeploTochnost=5, Dol_Poter=20, TeploPoteriType=0, TeploKoefID=0, "
        "MaxNapor=25, MinSoplo=3, MinShaiba=3, TempGVS_obr=30, TempHVZ=5, TempHVL=15, IsNewElevMethod=1");
    // The first district's water is last calculated from its reservoir through its pumping
    // station, whose own results the reservoir's replace: the second district's station stands
    // for the stations.
    const struct
    {
        int Tip, Nth, Network, Kind;
    } pairs[] = {{kKotel, 0, kHeat, 0}, {73, 1, kWater, 2}, {74, 0, kWater, 2}, {102, 0, 4, 3}};
    // Nothing is coloured that no run has stored: not the consumers or pipes of the district
    // whose faults keep it from being calculated.
    EXPECT_EQ(
        One(QStringLiteral("SELECT count(*) FROM calc_koef WHERE IdElem NOT IN (SELECT IdPotr FROM calc_systems)")),
        QStringLiteral("0"));
    EXPECT_EQ(One(QStringLiteral("SELECT count(*) FROM calc_results WHERE (PoteriP <> 0 OR Napor <> 0) AND IdElem NOT "
                                 "IN (SELECT IdElem FROM calc_pipes UNION SELECT IdPotr FROM calc_systems)")),
        QStringLiteral("0"));
    const int planted = FirstOf(kKotel, 1);
    EXPECT_EQ(One(QStringLiteral("SELECT count(*) FROM calc_pipes WHERE IdIstok = %1 AND IdNetwork = 1").arg(planted)),
        QStringLiteral("0"));
    for (const auto& p : pairs) {
        const int source = FirstOf(p.Tip, p.Nth);
        const QString before = Digest(source, p.Network, false);
        EXPECT_GT(One(QStringLiteral("SELECT count(*) FROM calc_pipes WHERE IdIstok = %1 AND IdNetwork = %2")
                          .arg(source)
                          .arg(p.Network))
                      .toInt(),
            10)
            << p.Tip;
        ASSERT_EQ(Run(source, p.Network, p.Kind, 1, full), 0) << p.Tip;
        EXPECT_EQ(Digest(source, p.Network, false), before) << p.Tip;
    }
}

// The demo is an adjusted town: the devices "Наладка" sized stand in the systems' source data,
// so that "Расчет" at the design temperature gives every consumer close to its plan flow, in
// what the demo stores and in a run of the user's alike.
TEST_F(CalcServerTest, TheDemoIsAdjustedEveryConsumerTakesItsPlanFlow)
{
    const QString planted = QString::number(FirstOf(kKotel, 1));
    // Every system the network feeds (a head at its input: none behind the shut valves) and that
    // is not shut at its own input.
    const QString all = QStringLiteral(
        "SELECT count(*) FROM calc_systems s JOIN scheme_rows r ON r.Id = s.IdIstok AND r.Tip = 71 JOIN potr_systems p "
        "ON p.Id = s.IdSystem AND p.StepP = 0 AND p.StepO = 0 WHERE s.IdNetwork = 1 AND s.Rashod_P > 0 AND "
        "s.NaporPK > 0");
    const QString off = all + QStringLiteral(" AND (s.Rashod_F < 0.9 * s.Rashod_P OR s.Rashod_F > 1.1 * s.Rashod_P)");
    EXPECT_GT(One(all).toInt(), 100);
    EXPECT_EQ(One(off), QStringLiteral("0"));
    // The devices are in the source data: washers at nearly every input, nozzles at the elevators.
    EXPECT_GT(
        One(QStringLiteral("SELECT count(*) FROM potr_systems WHERE SysType = 1 AND Kol > 0 AND Diam > 0")).toInt(),
        100);
    EXPECT_GT(One(QStringLiteral("SELECT count(*) FROM potr_systems WHERE SysType = 1 AND Soplo > 0")).toInt(), 50);
    // The water districts alike, from their pumping stations and from the reservoir through its
    // station: every cold-water system fed and not shut draws its plan flow.
    const QString water = QStringLiteral(
        "SELECT count(*) FROM calc_systems s JOIN scheme_rows r ON r.Id = s.IdIstok AND r.Tip IN (73, 74) JOIN "
        "potr_systems p ON p.Id = s.IdSystem AND p.StepP = 0 AND p.StepO = 0 WHERE s.IdNetwork = %1 AND "
        "s.Rashod_P > 0 AND s.Napor > 0")
                              .arg(kWater);
    const QString waterOff =
        water + QStringLiteral(" AND (s.Rashod_F < 0.9 * s.Rashod_P OR s.Rashod_F > 1.1 * s.Rashod_P)");
    const QString fromReservoir = water + QStringLiteral(" AND r.Tip = 74");
    EXPECT_GT(One(water).toInt(), 80);
    EXPECT_GT(One(fromReservoir).toInt(), 10);
    EXPECT_EQ(One(waterOff), QStringLiteral("0"));
    for (const QString& row : fServer.SqlRows(
             QStringLiteral("SELECT Id || '|' || Tip FROM scheme_rows WHERE IdObject = %1 AND Tip IN (71, 73, 74) AND "
                            "Id <> %2 ORDER BY Id")
                 .arg(fModel)
                 .arg(planted))) {
        fCalls.Calls.clear();
        const bool heat = row.section(QLatin1Char('|'), 1, 1) == QLatin1String("71");
        ASSERT_EQ(Run(row.section(QLatin1Char('|'), 0, 0).toInt(), heat ? kHeat : kWater, heat ? 0 : 2, 1), 0)
            << row.toStdString();
    }
    EXPECT_EQ(One(off), QStringLiteral("0"));
    EXPECT_GT(One(all).toInt(), 100);
    EXPECT_EQ(One(waterOff), QStringLiteral("0"));
    EXPECT_GT(One(fromReservoir).toInt(), 10);
}

// The clean-water reservoir feeds its district through its pumping station: the station's pumps
// raise the head from the pipe that ends at it to the mains that start at it, and the houses
// the station feeds as a source of its own take their plan flows from the reservoir too.
TEST_F(CalcServerTest, TheReservoirFeedsItsDistrictThroughItsPumpingStation)
{
    const int reservoir = FirstOf(74);
    const QString feed =
        One(QStringLiteral("SELECT Id || '|' || abs(Kusel) FROM scheme_rows WHERE Tip = 2 AND abs(Nusel) = %1")
                .arg(reservoir));
    const int station = feed.section(QLatin1Char('|'), 1, 1).toInt();
    ASSERT_EQ(One(QStringLiteral("SELECT Tip FROM scheme_rows WHERE Id = %1").arg(station)), QStringLiteral("73"));
    const QString consumers = QStringLiteral("SELECT IdPotr FROM calc_systems WHERE IdIstok = %1 AND IdNetwork = %2 "
                                             "ORDER BY IdPotr");
    ASSERT_EQ(Run(station, kWater, 2), 0);
    const QStringList fedByStation = fServer.SqlRows(consumers.arg(station).arg(kWater));
    ASSERT_GT(fedByStation.size(), 10);
    for (int mode : {1, 2}) {
        fCalls.Calls.clear();
        ASSERT_EQ(Run(reservoir, kWater, 2, mode), 0) << mode;
        const QList<QStringList> told = fCalls.Of(QStringLiteral("AddToMessages"));
        EXPECT_TRUE(told.isEmpty()) << mode << ": " << told.value(0).join(QLatin1Char(' ')).toStdString();
        ExpectSound(reservoir, kWater, 2);
        EXPECT_EQ(fServer.SqlRows(consumers.arg(reservoir).arg(kWater)), fedByStation) << mode;
        EXPECT_EQ(One(QStringLiteral("SELECT count(*) FROM calc_systems s JOIN potr_systems p ON p.Id = s.IdSystem "
                                     "WHERE s.IdIstok = %1 AND s.IdNetwork = %2 AND p.StepP = 0 AND p.StepO = 0 AND "
                                     "(s.Rashod_F < 0.9 * s.Rashod_P OR s.Rashod_F > 1.1 * s.Rashod_P)")
                          .arg(reservoir)
                          .arg(kWater)),
            QStringLiteral("0"))
            << mode;
        // The station takes the reservoir's water at a few metres over the ground and gives it
        // out at about the head it keeps as a source (60 m over the ground).
        const double ground = One(QStringLiteral("SELECT Geo FROM scheme_rows WHERE Id = %1").arg(station)).toDouble();
        const double suction = One(QStringLiteral("SELECT NaporPK FROM calc_pipes WHERE IdIstok = %1 AND IdElem = %2")
                                       .arg(reservoir)
                                       .arg(feed.section(QLatin1Char('|'), 0, 0)))
                                   .toDouble();
        const double given =
            One(QStringLiteral("SELECT max(NaporPN) FROM calc_pipes c JOIN scheme_rows r ON r.Id = c.IdElem WHERE "
                               "c.IdIstok = %1 AND abs(r.Nusel) = %2")
                    .arg(reservoir)
                    .arg(station))
                .toDouble();
        EXPECT_GT(suction - ground, 2) << mode;
        EXPECT_LT(suction - ground, 4) << mode;
        EXPECT_NEAR(given - ground, 60, 3) << mode;
        EXPECT_NEAR(One(QStringLiteral("SELECT NaporP FROM calc_nodes WHERE IdIstok = %1 AND IdElem = %2")
                            .arg(reservoir)
                            .arg(station))
                        .toDouble(),
            given, 1e-9)
            << mode;
    }
    // With the mains beyond the station moved to another network, the reservoir reaches no
    // consumer, and its run says so on the reservoir.
    ASSERT_TRUE(fServer.Sql(QStringLiteral("UPDATE scheme_rows SET IdNetwork = %1 WHERE Tip = 2 AND abs(Nusel) = %2")
                                .arg(kHeat)
                                .arg(station)));
    fCalls.Calls.clear();
    ASSERT_EQ(Run(reservoir, kWater, 2), 0);
    const QList<QStringList> told = fCalls.Of(QStringLiteral("AddToMessages"));
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].value(0).contains(QStringLiteral("ни до одного потребителя")));
    EXPECT_EQ(told[0].value(1), QString::number(reservoir));
    EXPECT_EQ(told[0].value(2), QStringLiteral("74"));
}

// The demo's sewers follow the ground falling to the treatment plants: gravity flow a few metres
// deep, every run of them without a warning.
TEST_F(CalcServerTest, TheDemoSewersStayAFewMetresDeep)
{
    const QString wells = QStringLiteral("SELECT %1 FROM equip_params e JOIN scheme_rows r ON r.Id = e.IdElem WHERE "
                                         "r.IdObject = %2 AND r.Tip IN (101, 102) AND e.Glubina > 0");
    EXPECT_GT(One(wells.arg(QStringLiteral("count(*)")).arg(fModel)).toInt(), 30);
    EXPECT_LT(One(wells.arg(QStringLiteral("max(e.Glubina)")).arg(fModel)).toDouble(), 7);
    EXPECT_GT(One(wells.arg(QStringLiteral("min(e.Glubina)")).arg(fModel)).toDouble(), 2);
    for (const QString& row : fServer.SqlRows(
             QStringLiteral("SELECT Id FROM scheme_rows WHERE IdObject = %1 AND Tip = 102 ORDER BY Id").arg(fModel))) {
        if (!Faults(row.toInt(), 4, 3).isEmpty())
            continue; // the planted well without depth
        fCalls.Calls.clear();
        ASSERT_EQ(Run(row.toInt(), 4, 3), 0) << row.toStdString();
        const QList<QStringList> told = fCalls.Of(QStringLiteral("AddToMessages"));
        EXPECT_TRUE(told.isEmpty()) << row.toStdString() << ": " << told.value(0).join(QLatin1Char(' ')).toStdString();
    }
}

// The demo's data as an engineer reads them: floors that fit the heights, valves and fittings as
// wide as their mains, a roughness for every pipe size, mostly dwellings among the buildings, a
// chamber in the street where it stands.
TEST_F(CalcServerTest, TheDemoDataReadAsAnEngineerReadsThem)
{
    const QString houses = QStringLiteral("FROM scheme_rows WHERE IdObject = %1 AND Tip = 1").arg(fModel);
    EXPECT_EQ(One(QStringLiteral("SELECT count(*) ") + houses +
                  QStringLiteral(" AND Visota > 0 AND (Etazh <= 0 OR "
                                 "abs(Visota - 3 * Etazh) > 3)")),
        QStringLiteral("0"));
    EXPECT_GT(One(QStringLiteral("SELECT count(*) ") + houses + QStringLiteral(" AND Etazh > 0")).toInt(), 300);
    // Every valve of the heat main as wide as the widest pipe at it.
    EXPECT_EQ(One(QStringLiteral(
                  "SELECT count(*) FROM valve_params v JOIN scheme_rows r ON r.Id = v.IdValve AND r.IdObject = %1 "
                  "WHERE v.DiamP <> (SELECT max(s.DiamU_P) FROM scheme_rows p JOIN section_params s ON s.IdSection = "
                  "p.Id WHERE p.Tip = 2 AND (abs(p.Nusel) = v.IdValve OR abs(p.Kusel) = v.IdValve))")
                      .arg(fModel)),
        QStringLiteral("0"));
    EXPECT_GT(One(QStringLiteral("SELECT count(*) FROM valve_params WHERE DiamP >= 250")).toInt(), 5);
    EXPECT_EQ(One(QStringLiteral("SELECT count(*) FROM tk_fittings f JOIN section_params s ON s.IdSection = f.IdUch "
                                 "WHERE s.DiamU_P > 0 AND f.DiamP <> s.DiamU_P")),
        QStringLiteral("0"));
    EXPECT_EQ(
        One(QStringLiteral("SELECT count(*) FROM pipe_diameters d WHERE NOT EXISTS (SELECT 1 FROM "
                           "directory_values v WHERE v.Kind = 'PipeDiams' AND v.Id = d.Id AND v.Field = 'Sher' AND "
                           "CAST(v.Value AS REAL) > 0)")),
        QStringLiteral("0"));
    const QString kinds = QStringLiteral("SELECT count(*) FROM element_classes e JOIN scheme_rows r ON r.Id = e.IdElem "
                                         "AND r.IdObject = %1 AND r.Tip = 1 WHERE ")
                              .arg(fModel);
    const double all = One(kinds + QStringLiteral("e.Nazn > 0")).toDouble();
    ASSERT_GT(all, 300);
    EXPECT_GT(One(kinds + QStringLiteral("e.Nazn = 1")).toDouble() / all, 0.6) << "dwellings";
    EXPECT_LT(One(kinds + QStringLiteral("e.Nazn = 3")).toDouble() / all, 0.1) << "hospitals";
    EXPECT_GT(One(kinds + QStringLiteral("e.Nazn = 3")).toDouble(), 0) << "hospitals";
    // A chamber's street is the street of the houses nearest it (those facing the main street its
    // heat main runs in); ТК-1-4 stands in the first district's "Садовая".
    const QString chambers =
        QStringLiteral("FROM scheme_rows k JOIN tk_info t ON t.IdTKam = k.Id WHERE k.IdObject = %1 AND k.Tip = 3")
            .arg(fModel);
    EXPECT_GT(One(QStringLiteral("SELECT count(*) ") + chambers + QStringLiteral(" AND t.Street > 0")).toInt(), 100);
    // (The other columns of a row chosen by min() are those of the row it chose.)
    EXPECT_EQ(One(QStringLiteral("SELECT count(*) FROM (SELECT t.Street AS s, a.IdStreet AS street, min((h.Xo - "
                                 "k.Xo) * (h.Xo - k.Xo) + (h.Yo - k.Yo) * (h.Yo - k.Yo)) FROM scheme_rows k JOIN "
                                 "tk_info t ON t.IdTKam = k.Id JOIN scheme_rows h ON h.IdObject = k.IdObject AND "
                                 "h.Tip = 1 JOIN addresses a ON a.Id = h.IdAddress WHERE k.IdObject = %1 AND k.Tip = "
                                 "3 GROUP BY k.Id) WHERE street IS NOT s")
                      .arg(fModel)),
        QStringLiteral("0"));
    EXPECT_EQ(One(QStringLiteral("SELECT (SELECT d.Cap FROM directories d WHERE d.Kind = 'Streets' AND d.Id = "
                                 "t.Street) ") +
                  chambers + QStringLiteral(" AND k.Cod = 'ТК-1-4'")),
        QStringLiteral("Садовая"));
    // A pumping station, the source of a district's cold water, has its pumps.
    EXPECT_EQ(One(QStringLiteral("SELECT count(*) FROM scheme_rows r WHERE r.IdObject = %1 AND r.Tip = 73 AND NOT "
                                 "EXISTS (SELECT 1 FROM istok_pumps p WHERE p.IdIstok = r.Id AND p.Kol > 0 AND "
                                 "p.Napor > 0)")
                      .arg(fModel)),
        QStringLiteral("0"));
}

// Data the input check finds faults in are never calculated, whoever calls the run: the faults
// come back as warnings on their objects, the answer is 3, and the pair's earlier results stay.
TEST_F(CalcServerTest, APairWithFaultsIsRefusedAndKeepsItsResults)
{
    const int planted = FirstOf(kKotel, 1);
    const QList<TFault> faults = Faults(planted, kHeat, 0);
    ASSERT_GE(faults.size(), 3);
    QSet<QString> expected;
    for (const TFault& f : faults)
        expected.insert(QStringLiteral("%1|%2|%3").arg(f.Msg).arg(f.Id).arg(f.Type));
    // Earlier results of the pair, as a run before the faults would have left them.
    ASSERT_TRUE(fServer.Sql(QStringLiteral("INSERT OR REPLACE INTO calc_pipes (IdElem, IdIstok, IdNetwork, RashodP, "
                                           "NaporPN, NaporPK, PoteriP) SELECT Id, %1, 1, 12.5, 160, 159.5, 0.5 FROM "
                                           "scheme_rows WHERE Id IN (%2, %3)")
                                .arg(planted)
                                .arg(faults[0].Id)
                                .arg(faults[1].Id)));
    ASSERT_TRUE(fServer.Sql(QStringLiteral("INSERT OR REPLACE INTO calc_sources (IdIstok, IdNetwork, RashodP, NaporPN) "
                                           "VALUES (%1, 1, 25, 160)")
                                .arg(planted)));
    const QString before = Digest(planted, kHeat);
    for (int mode : {1, 2}) {
        fCalls.Calls.clear();
        EXPECT_EQ(Run(planted, kHeat, 0, mode), 3) << mode;
        QSet<QString> told;
        for (const QStringList& m : fCalls.Of(QStringLiteral("AddToMessages")))
            told.insert(m.join(QLatin1Char('|')));
        for (const QString& f : std::as_const(expected))
            EXPECT_TRUE(told.contains(f)) << f.toStdString();
        EXPECT_EQ(Digest(planted, kHeat), before) << mode;
        EXPECT_EQ(fCalls.Ops().last(), QStringLiteral("ShowProgress"));
    }
}

TEST_F(CalcServerTest, AFailedRunKeepsThePreviousResultsAndSaysWhy)
{
    const int source = FirstOf(kKotel);
    ASSERT_EQ(Run(source, kHeat, 0), 0);
    const QString sum = QStringLiteral("SELECT round(sum(RashodP), 6) FROM calc_pipes WHERE IdIstok = %1").arg(source);
    const QString before = One(sum);
    // A tolerance no run reaches in 100 steps.
    fCalls.Calls.clear();
    fServer.Sql(QStringLiteral("UPDATE potr_systems SET Nagr = Nagr * 2"));
    EXPECT_EQ(Run(source, kHeat, 0, 1, QStringLiteral("Temp=-25, Ras_Tochnost=0.0000000000000001")), 3);
    const QList<QStringList> warnings = fCalls.Of(QStringLiteral("AddToMessages"));
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].value(0).startsWith(QStringLiteral("Расчет не сошелся")));
    EXPECT_EQ(warnings[0].value(1), QString::number(source));
    EXPECT_EQ(warnings[0].value(2), QStringLiteral("71"));
    EXPECT_EQ(One(sum), before);
}

// A system whose input is shut (its supply or return valve "Закр") takes nothing, whichever run:
// the heating runs (houses as resistances, each drawing its plan), the cold-water run, and the
// wastewater run, where it gives back nothing. The open systems of the same runs take water.
TEST_F(CalcServerTest, AShutSystemTakesNothingInEveryKindOfRun)
{
    const QString shut = QStringLiteral("(ps.StepP <> 0 OR ps.StepO <> 0)");
    // "count|flow" of the stored systems of a network type, shut or open.
    const auto stored = [&](int network, bool shutOnes) {
        return One(QStringLiteral("SELECT COUNT(*) || '|' || round(COALESCE(SUM(abs(cs.Rashod_F)), 0), 6) FROM "
                                  "calc_systems cs JOIN potr_systems ps ON ps.Id = cs.IdSystem WHERE cs.IdNetwork = "
                                  "%1 AND %2 %3")
                       .arg(network)
                       .arg(shutOnes ? QString() : QStringLiteral("NOT"), shut));
    };
    const auto count = [](const QString& r) { return r.section(QLatin1Char('|'), 0, 0).toInt(); };
    const auto flow = [](const QString& r) { return r.section(QLatin1Char('|'), 1, 1).toDouble(); };
    const int source = FirstOf(kKotel);
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(Run(source, kHeat, 0, mode), 0);
        EXPECT_GT(count(stored(kHeat, true)), 0);
        EXPECT_EQ(flow(stored(kHeat, true)), 0);
        EXPECT_EQ(One(QStringLiteral("SELECT round(COALESCE(SUM(abs(cs.Nagr_F)), 0), 6) FROM calc_systems cs JOIN "
                                     "potr_systems ps ON ps.Id = cs.IdSystem WHERE cs.IdNetwork = %1 AND %2")
                          .arg(kHeat)
                          .arg(shut))
                      .toDouble(),
            0);
        EXPECT_GT(flow(stored(kHeat, false)), 0);
    }
    // Every source of the cold-water and wastewater types that calculates.
    for (const QString& n :
        fServer.SqlRows(QStringLiteral("SELECT Id || '|' || IdBase FROM network_types WHERE IdBase IN (2, 3)"))) {
        const int network = n.section(QLatin1Char('|'), 0, 0).toInt();
        const int kind = n.section(QLatin1Char('|'), 1, 1).toInt();
        for (const QString& id : fServer.SqlRows(
                 QStringLiteral("SELECT Id FROM scheme_rows WHERE IdObject = %1 AND Tip IN (71, 72, 73, 74, 102)")
                     .arg(fModel)))
            if (Faults(id.toInt(), network, kind).isEmpty())
                EXPECT_EQ(Run(id.toInt(), network, kind), 0) << id.toStdString();
        if (kind == 2) {
            EXPECT_GT(count(stored(network, true)), 0);
            EXPECT_EQ(flow(stored(network, true)), 0);
            EXPECT_GT(flow(stored(network, false)), 0);
        } else {
            // What the houses on the sewers whose every cold-water system is shut give back.
            const QString houses = QStringLiteral("SELECT IdPotr FROM potr_systems ps WHERE SysType = 11 AND IdPotr "
                                                  "IN (SELECT abs(Nusel) FROM scheme_rows WHERE Tip = 2 AND "
                                                  "IdNetwork = %1) GROUP BY IdPotr HAVING MIN(%2) %3 1")
                                       .arg(network)
                                       .arg(shut);
            const QString given = QStringLiteral("SELECT round(COALESCE(SUM(Rashod_F), 0), 6) FROM calc_nodes WHERE "
                                                 "IdNetwork = %1 AND IdElem IN (%2)")
                                      .arg(network);
            EXPECT_FALSE(fServer.SqlRows(houses.arg(QStringLiteral("="))).isEmpty());
            EXPECT_EQ(One(given.arg(houses.arg(QStringLiteral("=")))).toDouble(), 0);
            EXPECT_GT(One(given.arg(houses.arg(QStringLiteral("<")))).toDouble(), 0);
        }
    }
}

TEST_F(CalcServerTest, ShortHeadsAreWarnedPerConsumer)
{
    const int source = FirstOf(kKotel);
    fServer.Sql(QStringLiteral("UPDATE istok_networks SET NaporP = 24, NaporO = 20 WHERE IdIstok = %1").arg(source));
    ASSERT_EQ(Run(source, kHeat, 0, 2), 0);
    const QList<QStringList> warnings = fCalls.Of(QStringLiteral("AddToMessages"));
    ASSERT_FALSE(warnings.isEmpty());
    for (const QStringList& w : warnings) {
        EXPECT_TRUE(w.value(0).startsWith(QStringLiteral("Недостаточный располагаемый напор")))
            << w.value(0).toStdString();
        EXPECT_EQ(w.value(2), QStringLiteral("1"));
    }
    // The progress window closes after the warnings.
    EXPECT_EQ(fCalls.Ops().last(), QStringLiteral("ShowProgress"));
}

TEST_F(CalcServerTest, ScheduleAndParameterFaultsAnswerWithoutARun)
{
    const int source = FirstOf(kKotel);
    fServer.Sql(
        QStringLiteral("UPDATE istok_networks SET Tvod_o = 160 WHERE IdIstok = %1 AND IdNetwork = 1").arg(source));
    EXPECT_EQ(Run(source, kHeat, 0), 2);
    fServer.Sql(QStringLiteral("DELETE FROM istok_networks WHERE IdIstok = %1 AND IdNetwork = 1").arg(source));
    EXPECT_EQ(Run(source, kHeat, 0), 1);
    try {
        Run(source, kHeat, 0, 1, QStringLiteral("Temp=-2,5"));
        ADD_FAILURE() << "a bad number was taken";
    } catch (const EServerError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Неверн"))) << e.Message().toStdString();
    }
}

TEST_F(CalcServerTest, TheGateRefusesWhatTheSessionMayNotDo)
{
    const int source = FirstOf(kKotel);
    const auto refused = [&](const std::function<void()>& call) {
        try {
            call();
        } catch (const EServerError& e) {
            return e.Message();
        }
        return QString();
    };
    // Not a source, and a source of a model closed to the role.
    EXPECT_FALSE(refused([&] { Run(FirstOf(1), kHeat, 0); }).isEmpty());
    fServer.Sql(QStringLiteral("UPDATE models SET AccessScope = 0, IdRole = 99 WHERE Id = %1").arg(fModel));
    EXPECT_TRUE(refused([&] { Run(source, kHeat, 0); }).contains(QStringLiteral("закрыт для роли")));
    EXPECT_TRUE(refused([&] { Faults(source, kHeat, 0); }).contains(QStringLiteral("закрыт для роли")));
    fServer.Sql(QStringLiteral("UPDATE models SET AccessScope = 2 WHERE Id = %1").arg(fModel));
    // Each method fails when told to.
    for (const QString& method : {QStringLiteral("FindDataErrors"), QStringLiteral("DoRaschetTeploSet")}) {
        fServer.Hook(QStringLiteral("Test_FailNext"), {method});
        EXPECT_FALSE(refused([&] {
            if (method == QLatin1String("FindDataErrors"))
                Faults(source, kHeat, 0);
            else
                Run(source, kHeat, 0);
        }).isEmpty())
            << method.toStdString();
    }
    // A read-only session checks but may not run.
    fServer.AddUser(QStringLiteral("reader"), 40, 1, true);
    auto reader = fServer.Connect(QStringLiteral("reader"));
    ASSERT_EQ(TDevServer::Login(*reader).Result, 10);
    int s = source, n = kHeat, mode = 1;
    QString params;
    const QString why = refused([&] {
        reader->Call(QStringLiteral("DoRaschetTeploSet"),
            {TArg::Ref(s), TArg::Ref(n), TArg::Ref(mode), TArg::Ref(params), QString()});
    });
    EXPECT_FALSE(why.isEmpty());
}

TEST_F(CalcServerTest, FedSourcesFlowsAndHeatLossesForTheLaunch)
{
    const int source = FirstOf(kKotel);
    // The CTPs the boiler house's heat networks reach first.
    int id = source;
    fConn->Call(QStringLiteral("GetIstokChilds"), {TArg::Ref(id), 0, 0});
    TClientDataSet fed(QStringLiteral("dspSpisok"), fConn.get());
    fed.Open();
    QList<int> fedIds;
    for (fed.First(); !fed.Eof(); fed.Next())
        fedIds.append(fed.FieldByName(QStringLiteral("Id"))->AsInteger());
    ASSERT_FALSE(fedIds.isEmpty());
    for (int f : std::as_const(fedIds))
        EXPECT_EQ(One(QStringLiteral("SELECT Tip FROM scheme_rows WHERE Id = %1").arg(f)), QStringLiteral("72"));
    EXPECT_FALSE(fedIds.contains(source));

    // The flows of the pipes the run calculated, by source, by list and with the fed ones; the
    // source's other networks, which the demo comes calculated with, left out.
    ASSERT_TRUE(
        fServer.Sql(QStringLiteral("DELETE FROM calc_pipes WHERE IdIstok = %1 AND IdNetwork <> 1").arg(source)));
    ASSERT_EQ(Run(source, kHeat, 0, 2), 0);
    const auto flows = [&](int selector, int network, QString list) {
        fConn->Call(QStringLiteral("GetUchParams"),
            {TArg::Ref(selector), TArg::Ref(network), 0, 0, 0, 0, 0, 0, TArg::Ref(list), 1});
        TClientDataSet ds(QStringLiteral("dspDop"), fConn.get());
        ds.Open();
        QMap<int, double> r;
        for (ds.First(); !ds.Eof(); ds.Next())
            r.insert(ds.FieldByName(QStringLiteral("Id2d"))->AsInteger(),
                ds.FieldByName(QStringLiteral("RashodP"))->AsFloat());
        return r;
    };
    const QMap<int, double> own = flows(source, kHeat, QString());
    EXPECT_EQ(QString::number(own.size()),
        One(QStringLiteral("SELECT count(*) FROM calc_pipes WHERE IdIstok = %1 AND IdNetwork = 1").arg(source)));
    ASSERT_FALSE(own.isEmpty());
    const int pipe = own.firstKey();
    EXPECT_NEAR(own.first(),
        One(QStringLiteral("SELECT RashodP FROM calc_pipes WHERE IdElem = %1").arg(pipe)).toDouble(), 1e-9);
    EXPECT_EQ(flows(0, 0, QString::number(source)), own);
    ASSERT_TRUE(fServer.Sql(QStringLiteral("INSERT INTO calc_pipes (IdElem, IdIstok, IdNetwork, RashodP, RashodO) "
                                           "VALUES (999999, %1, 1, 5, 5)")
                                .arg(fedIds.first())));
    const QMap<int, double> withFed = flows(-source, kHeat, QString());
    EXPECT_GT(withFed.size(), own.size());
    EXPECT_EQ(withFed, flows(0, kHeat, QStringLiteral("%1,%2").arg(source).arg(fedIds.first())));
    try {
        flows(0, 0, QStringLiteral("1 OR 1=1"));
        ADD_FAILURE() << "a list that is not of ids was taken";
    } catch (const EServerError&) {}

    // The heat losses stored per pipe; a run with the temperature drop takes them.
    const auto losses = [&](TSocketConnection& c, int kind) {
        int s = source, n = kHeat, year = 1980, diams = 1, k = kind;
        double tnv = -10, room = 20, basement = 40, share = 0.5;
        c.Call(QStringLiteral("CalcUchTeploPoteri"),
            {0, TArg::Ref(s), TArg::Ref(n), TArg::Ref(tnv), TRemoteValue::Bool16(false), 0, 0, TArg::Ref(room),
                TArg::Ref(basement), TArg::Ref(year), TArg::Ref(diams), TRemoteValue::Bool16(false), 0,
                TArg::Ref(share), 0, 0, 0, QString(), TArg::Ref(k)});
    };
    const QString stored = QStringLiteral("SELECT count(*) FROM pipe_heat_losses WHERE IdIstok = %1").arg(source);
    // Kind 0 computes the calculated losses alone, 1 the normative ones alone.
    losses(*fConn, 0);
    EXPECT_EQ(One(stored), QString::number(own.size()));
    EXPECT_EQ(One(stored + QStringLiteral(" AND NormP <> 0")), QStringLiteral("0"));
    EXPECT_NE(One(stored + QStringLiteral(" AND RasP > 0")), QStringLiteral("0"));
    losses(*fConn, 1);
    EXPECT_NE(One(stored + QStringLiteral(" AND NormP > 0")), QStringLiteral("0"));
    EXPECT_NE(One(stored + QStringLiteral(" AND RasP > 0")), QStringLiteral("0")) << "kept from kind 0";
    EXPECT_EQ(One(stored), QString::number(own.size()));
    EXPECT_EQ(One(QStringLiteral("SELECT count(*) FROM pipe_heat_losses WHERE IdIstok = %1 AND (QP <= 0 OR KoefP <= 0)")
                      .arg(source)),
        QStringLiteral("0"));
    const QString drop =
        QStringLiteral("SELECT round(avg(TempPK), 3) FROM calc_pipes WHERE IdIstok = %1 AND RashodP > 0.01")
            .arg(source);
    const QString padTemp = QStringLiteral("Temp=-25, Ras_Tochnost=0.001, IsPadTemp=1");
    ASSERT_EQ(Run(source, kHeat, 0, 2, padTemp), 0);
    const double normative = One(drop).toDouble();
    fServer.Sql(QStringLiteral("UPDATE pipe_heat_losses SET KoefP = KoefP * 10 WHERE IdIstok = %1").arg(source));
    ASSERT_EQ(Run(source, kHeat, 0, 2, padTemp), 0);
    EXPECT_LT(One(drop).toDouble(), normative - 0.1);

    // A read-only session has them computed for its own reads and stores nothing: the store
    // emptied stays empty, while the session reads its pipes' losses.
    fServer.AddUser(QStringLiteral("reader"), 40, 1, true);
    auto reader = fServer.Connect(QStringLiteral("reader"));
    ASSERT_EQ(TDevServer::Login(*reader).Result, 10);
    ASSERT_TRUE(fServer.Sql(QStringLiteral("DELETE FROM pipe_heat_losses WHERE IdIstok = %1").arg(source)));
    ASSERT_NO_THROW(losses(*reader, 1));
    EXPECT_EQ(One(stored), QStringLiteral("0"));
    const auto lossRows = [&](TSocketConnection& c) {
        int n = kHeat, s = source;
        c.Call(QStringLiteral("UchProkladka"), {TArg::Ref(n), TArg::Ref(s), 0, 10, 0});
        TClientDataSet ds(QStringLiteral("dspDop"), &c);
        ds.Open();
        int positive = 0;
        for (ds.First(); !ds.Eof(); ds.Next())
            positive += ds.FieldByName(QStringLiteral("NormTeploPoteriP"))->AsFloat() > 0;
        return std::make_pair(ds.RecordCount(), positive);
    };
    const auto [readerRows, readerLosing] = lossRows(*reader);
    EXPECT_EQ(readerRows, int(own.size()));
    EXPECT_GT(readerLosing, readerRows / 2);
    EXPECT_EQ(lossRows(*fConn).first, 0) << "another session reads the store";
    for (const QString& method :
        {QStringLiteral("GetIstokChilds"), QStringLiteral("GetUchParams"), QStringLiteral("CalcUchTeploPoteri")}) {
        fServer.Hook(QStringLiteral("Test_FailNext"), {method});
        EXPECT_THROW(
            {
                if (method == QLatin1String("GetIstokChilds"))
                    fConn->Call(method, {TArg::Ref(id), 0, 0});
                else if (method == QLatin1String("GetUchParams"))
                    flows(source, kHeat, QString());
                else
                    losses(*fConn, 1);
            },
            EServerError)
            << method.toStdString();
    }
}

// One pipe's heat loss reckoned three ways is one figure, whatever unit each is kept in: for
// the widest supply line of the boiler house that the normative tables hold (their rows end
// below the widest mains), the pipe passport's normative loss (Mcal/h), the run's loss on its
// figure per metre and kelvin (QP, kcal/h) and the normative tables' loss (Mcal/h) agree within
// a factor of three: one pipe, temperatures a few tens of kelvin apart, the stand-ins' figures
// per metre and kelvin somewhat above the tables'. A unit slip of a thousand falls far
// outside.
TEST_F(CalcServerTest, APipesHeatLossIsOneFigureInEachUnitItIsKeptIn)
{
    const int source = FirstOf(kKotel);
    const auto losses = [&](int pipe, QString& formula) {
        int s = source, n = kHeat, year = 1980, diams = 1, kind = 10;
        double tnv = -10, room = 20, basement = 40, share = 0.5;
        return fConn
            ->Call(QStringLiteral("CalcUchTeploPoteri"),
                {pipe, TArg::Ref(s), TArg::Ref(n), TArg::Ref(tnv), TRemoteValue::Bool16(false), 0, 0, TArg::Ref(room),
                    TArg::Ref(basement), TArg::Ref(year), TArg::Ref(diams), TRemoteValue::Bool16(false), 0,
                    TArg::Ref(share), 0, 0, 0, TArg::Ref(formula), TArg::Ref(kind)})
            .ToInt();
    };
    QString none;
    losses(0, none);
    const QStringList run = One(QStringLiteral("SELECT h.IdElem || '|' || h.QP || '|' || h.NormP FROM pipe_heat_losses "
                                               "h JOIN section_params sp ON sp.IdSection = h.IdElem WHERE h.IdIstok = "
                                               "%1 AND h.IdNetwork = %2 AND h.NormP > 0 ORDER BY sp.DiamV_P DESC, "
                                               "sp.DlinaP DESC, h.IdElem LIMIT 1")
                                    .arg(source)
                                    .arg(kHeat))
                                .split(QLatin1Char('|'));
    ASSERT_EQ(run.size(), 3);
    const int pipe = run[0].toInt();
    const double qpMcal = run[1].toDouble() / 1000, tables = run[2].toDouble();
    QString formula;
    EXPECT_EQ(losses(pipe, formula), 0);
    TClientDataSet ds(QStringLiteral("dspDop"), fConn.get());
    ds.Open();
    ASSERT_EQ(ds.RecordCount(), 1);
    const double passport = ds.FieldByName(QStringLiteral("NormTeploPoteriP"))->AsFloat();
    const std::string figures = "pipe " + std::to_string(pipe) + ": passport " + std::to_string(passport) + ", run " +
        std::to_string(qpMcal) + ", tables " + std::to_string(tables) + " Mcal/h";
    ASSERT_GT(qpMcal, 0) << figures;
    ASSERT_GT(tables, 0) << figures;
    for (const double ratio : {passport / qpMcal, passport / tables, qpMcal / tables}) {
        EXPECT_GT(ratio, 1.0 / 3) << figures;
        EXPECT_LT(ratio, 3.0) << figures;
    }
}

// The sources a result table lists with "Питаемые источники": the source, then the CTPs its
// pipes reach, by name.
TEST_F(CalcServerTest, TheFedSourcesAreTheSourceThenTheReachedCtpsByName)
{
    for (int nth : {0, 1}) {
        int source = FirstOf(kKotel, nth), network = kHeat;
        fConn->Call(QStringLiteral("Istochniki"), {TArg::Ref(source), TArg::Ref(network)});
        TClientDataSet ds(QStringLiteral("dspSpisok"), fConn.get());
        ds.Open();
        QStringList listed;
        for (ds.First(); !ds.Eof(); ds.Next())
            listed.append(ds.FieldByName(QStringLiteral("Id"))->AsString());
        // Every object reached along the model's pipes of the network, whichever way they run.
        const QStringList reached = fServer.SqlRows(
            QStringLiteral("WITH RECURSIVE r(Id) AS (SELECT %1 UNION SELECT CASE WHEN abs(p.Nusel) = r.Id THEN "
                           "abs(p.Kusel) ELSE abs(p.Nusel) END FROM r JOIN scheme_rows p ON p.Tip = 2 AND "
                           "p.IdObject = %3 AND p.IdNetwork = %2 AND (abs(p.Nusel) = r.Id OR abs(p.Kusel) = r.Id)) "
                           "SELECT s.Id FROM scheme_rows s JOIN r ON s.Id = r.Id WHERE s.Tip = 72 ORDER BY s.Cod, s.Id")
                .arg(source)
                .arg(kHeat)
                .arg(fModel));
        ASSERT_FALSE(reached.isEmpty()) << nth;
        EXPECT_EQ(listed, QStringList {QString::number(source)} + reached) << nth;
    }
}

// count heating systems of the first source's consumers, every number the server keeps of
// them; the table the server answers dspPotrSystem from for query code 1001.
void FillSystems(TDevServer& server, int source, int model, int count)
{
    ASSERT_TRUE(server.Sql(
        QStringLiteral("DELETE FROM calc_systems; CREATE TEMP TABLE p AS SELECT Id FROM scheme_rows WHERE Tip = 1 "
                       "AND IdObject = %3 ORDER BY Id; WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM "
                       "n WHERE i < %4) INSERT INTO calc_systems (IdSystem, IdPotr, SysType, IdIstok, IdNetwork, "
                       "Rashod_F, Nagr_F) SELECT 1 + i, p.Id, 1, %1, %2, i, i % 7 FROM n JOIN p ON p.rowid = 1 + i % "
                       "(SELECT count(*) FROM p); DROP TABLE p")
            .arg(source)
            .arg(kHeat)
            .arg(model)
            .arg(count - 1)));
}

// A result answer longer than a frame may be comes in parts, which the client gathers into
// the one answer: a hundred and fifty thousand heating systems with every number the server
// keeps of them.
TEST_F(CalcServerTest, ALongResultAnswerComesInPartsAndIsTakenWhole)
{
    const int source = FirstOf(kKotel);
    FillSystems(fServer, source, fModel, 150000);
    int network = kHeat, src = source, kind = 0;
    fConn->Call(QStringLiteral("DoQuery"), {0, TArg::Ref(network), TArg::Ref(src), TArg::Ref(kind), 1001});
    TClientDataSet ds(QStringLiteral("dspPotrSystem"), fConn.get());
    ds.Open();
    ASSERT_EQ(ds.RecordCount(), 150000);
    // Its numbers alone take more than a frame may hold (64 MiB), at 9 bytes each.
    EXPECT_GT(150000.0 * (ds.FieldCount() - 10) * 9, 64.0 * 1024 * 1024);
    // In consumer order, every row once, its numbers as stored.
    double flows = 0, loads = 0;
    int last = 0;
    bool ordered = true;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        flows += ds.FieldByName(QStringLiteral("Rashod_F"))->AsFloat();
        loads += ds.FieldByName(QStringLiteral("Nagr_F"))->AsFloat();
        const int id = ds.FieldByName(QStringLiteral("Id"))->AsInteger();
        ordered = ordered && id >= last;
        last = id;
    }
    EXPECT_TRUE(ordered);
    EXPECT_DOUBLE_EQ(flows, 149999.0 * 150000.0 / 2);
    EXPECT_DOUBLE_EQ(loads, One(QStringLiteral("SELECT sum(Nagr_F) FROM calc_systems")).toDouble());
    // The connection goes on as before.
    EXPECT_EQ(fConn->Call(QStringLiteral("IamLive")).ToInt(), 1);
}

// When the server's read breaks off after a part of a long answer has gone out, the call
// ends with the server's own message, nothing of the parts is kept, and the connection goes
// on: the next open of the same table reads it whole.
TEST_F(CalcServerTest, AnAnswerThatFailsAfterItsFirstPartIsThatCallsError)
{
    const int source = FirstOf(kKotel);
    FillSystems(fServer, source, fModel, 30000);
    int network = kHeat, src = source, kind = 0;
    fConn->Call(QStringLiteral("DoQuery"), {0, TArg::Ref(network), TArg::Ref(src), TArg::Ref(kind), 1001});
    fServer.Hook(QStringLiteral("Test_FailOpenAfterPart"), {QStringLiteral("dspPotrSystem")});
    TClientDataSet broken(QStringLiteral("dspPotrSystem"), fConn.get());
    try {
        broken.Open();
        ADD_FAILURE() << "the open succeeded";
    } catch (const EServerError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("прервано после первой части"))) << e.Message().toStdString();
    }
    EXPECT_FALSE(broken.Active());
    ASSERT_TRUE(fConn->Connected());
    EXPECT_EQ(fConn->Call(QStringLiteral("IamLive")).ToInt(), 1);
    TClientDataSet ds(QStringLiteral("dspPotrSystem"), fConn.get());
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 30000);
}

} // namespace

namespace {

// The heads of the points of a route as the piezometric graph reads them ("NaporP|NaporO" a point).
QStringList GraphHeads(TSocketConnection& c, int source, int network, const QList<int>& points)
{
    QStringList ids;
    for (int id : points)
        ids.append(QString::number(id));
    c.Call(QStringLiteral("Pezometr"), {TArg::Ref(source), TArg::Ref(network), 0, ids.join(QLatin1Char(','))});
    TClientDataSet ds(QStringLiteral("dspSpisok"), &c);
    ds.Open();
    QStringList r;
    for (ds.First(); !ds.Eof(); ds.Next())
        r.append(QStringLiteral("%1|%2")
                     .arg(ds.FieldByName(QStringLiteral("NaporP"))->AsFloat(), 0, 'f', 4)
                     .arg(ds.FieldByName(QStringLiteral("NaporO"))->AsFloat(), 0, 'f', 4));
    return r;
}

// The heads the chamber's window shows ("Geo|NaporP|NaporO"), empty when it shows none.
QString ChamberHeads(TSocketConnection& c, int chamber, int network, int source)
{
    c.Call(QStringLiteral("DoQuery"), {TArg::Ref(chamber), TArg::Ref(network), TArg::Ref(source), 0, 4001});
    TClientDataSet ds(QStringLiteral("dspPotrSystem"), &c);
    ds.Open();
    if (ds.Eof())
        return QString();
    return QStringLiteral("%1|%2|%3")
        .arg(ds.FieldByName(QStringLiteral("Geo"))->AsFloat(), 0, 'f', 4)
        .arg(ds.FieldByName(QStringLiteral("NaporP"))->AsFloat(), 0, 'f', 4)
        .arg(ds.FieldByName(QStringLiteral("NaporO"))->AsFloat(), 0, 'f', 4);
}

} // namespace

// The boiler house, its chambers and its consumers lie on the heating, the hot-water and the
// cold-water network at once: each network's run keeps its own results there, so that what is
// stored, and what the graph and the chamber's window show, is the same whatever order the
// sources and network types were calculated in.
TEST_F(CalcServerTest, EveryNetworkKeepsItsResultsWhateverOrderTheRunsCameIn)
{
    const int kotel =
        One(QStringLiteral("SELECT Id FROM scheme_rows WHERE IdObject = %1 AND Cod = 'Котельная №1'").arg(fModel))
            .toInt();
    const int chamber =
        One(QStringLiteral("SELECT Id FROM scheme_rows WHERE IdObject = %1 AND 'ТК-1-3' IN (Cap, Cod)").arg(fModel))
            .toInt();
    ASSERT_GT(kotel, 0);
    ASSERT_GT(chamber, 0);
    // What the user sees of the heating network as the demo comes: heads at the boiler house
    // and at every chamber on the way.
    const auto seen = [&] {
        return GraphHeads(*fConn, kotel, kHeat, {kotel, chamber}).join(QLatin1Char(';')) + QLatin1Char('#') +
            ChamberHeads(*fConn, chamber, kHeat, kotel);
    };
    const QStringList heads = GraphHeads(*fConn, kotel, kHeat, {kotel, chamber});
    ASSERT_GE(heads.size(), 2);
    for (const QString& h : heads)
        EXPECT_GT(h.section(QLatin1Char('|'), 0, 0).toDouble(), 10) << h.toStdString();
    EXPECT_FALSE(ChamberHeads(*fConn, chamber, kHeat, kotel).isEmpty());

    QList<QPair<int, int>> pairs; // (source, network) of every source and network type that calculates
    QHash<int, int> kinds;
    for (const QString& n : fServer.SqlRows(QStringLiteral("SELECT Id || '|' || IdBase FROM network_types")))
        kinds.insert(n.section(QLatin1Char('|'), 0, 0).toInt(), n.section(QLatin1Char('|'), 1, 1).toInt());
    for (const QString& s : fServer.SqlRows(QStringLiteral(
             "SELECT Id FROM scheme_rows WHERE IdObject = %1 AND Tip IN (71, 72, 73, 74, 102) ORDER BY Id")
                                                .arg(fModel)))
        for (auto it = kinds.cbegin(); it != kinds.cend(); ++it)
            if (Faults(s.toInt(), it.key(), it.value()).isEmpty())
                pairs.append({s.toInt(), it.key()});
    ASSERT_GT(pairs.size(), 10);
    const auto stored = [&] {
        QStringList all;
        for (const char* table : {"calc_pipes", "calc_nodes", "calc_systems", "calc_sources", "calc_throttles"})
            all += fServer.SqlRows(QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2, 3, 4").arg(QLatin1String(table)));
        return all;
    };
    const auto runAll = [&](bool reversed) {
        QList<QPair<int, int>> order = pairs;
        if (reversed)
            std::reverse(order.begin(), order.end());
        for (const auto& [source, network] : order)
            EXPECT_EQ(Run(source, network, kinds.value(network), 2), 0) << source << " " << network;
    };
    runAll(false);
    const QStringList first = stored();
    const QString firstSeen = seen();
    // The heating run last, then the hot-water and the cold-water ones.
    runAll(true);
    EXPECT_EQ(stored(), first);
    EXPECT_EQ(seen(), firstSeen);
    EXPECT_FALSE(ChamberHeads(*fConn, chamber, kHeat, kotel).isEmpty());
}

namespace {

// One field of the single row a DoQuery prepared in the data set, as text; "нет строки" when none.
QString QueryField(TSocketConnection& c, const QList<TArg>& args, const QString& dataSet, const QString& field)
{
    c.Call(QStringLiteral("DoQuery"), args);
    TClientDataSet ds(dataSet, &c);
    ds.Open();
    return ds.Eof() ? QStringLiteral("нет строки") : QString::number(ds.FieldByName(field)->AsFloat(), 'f', 3);
}

// The field of the row whose key field holds the id, as text; "нет строки" when none.
QString RowField(TClientDataSet& ds, const QString& key, int id, const QString& field)
{
    for (ds.First(); !ds.Eof(); ds.Next())
        if (ds.FieldByName(key)->AsInteger() == id)
            return QString::number(ds.FieldByName(field)->AsFloat(), 'f', 3);
    return QStringLiteral("нет строки");
}

} // namespace

// A pipe and its end chamber that the runs of two sources of one network reached keep the
// figures of each run: every reader of them shows the same run's, the asked source's where the
// reader names one, else the latest run's, whichever source ran last. The section's windows,
// the result table, the piezometric graph, the chamber's window, a house's heating system
// window and the selection agree.
TEST_F(CalcServerTest, EveryReaderOfAnObjectShowsTheSameRunsFigures)
{
    // Two boiler houses feed one heating network: the third district's joined to the first's
    // by a 200 m pipe between ТК-1-3 and ТК-3-3. Each run reaches the other's district up to
    // the other boiler house.
    const auto idOf = [&](const char* cod) {
        return One(QStringLiteral("SELECT Id FROM scheme_rows WHERE IdObject = %1 AND Cod = '%2'")
                       .arg(fModel)
                       .arg(QString::fromUtf8(cod)))
            .toInt();
    };
    const int kotel = idOf("Котельная №1"), other = idOf("Котельная №3");
    const int first = idOf("ТК-1-3"), third = idOf("ТК-3-3");
    ASSERT_GT(other, kotel);
    ASSERT_GT(first, 0);
    ASSERT_GT(third, 0);
    ASSERT_TRUE(fServer.Sql(
        QStringLiteral("INSERT INTO scheme_rows (IdObject, Tip, IdNetwork, Nusel, Kusel, IdKontur) SELECT IdObject, 2, "
                       "%1, %2, %3, IdKontur FROM scheme_rows WHERE Id = %2; INSERT INTO section_params (IdSection, "
                       "DiamV_P, DiamV_O, DlinaP, DlinaO) SELECT max(Id), 150, 150, 200, 200 FROM scheme_rows")
            .arg(kHeat)
            .arg(first)
            .arg(third)));
    ASSERT_EQ(Run(kotel, kHeat, 0), 0);
    ASSERT_EQ(Run(other, kHeat, 0), 0);
    // The pipe that leaves the boiler house, its end and its contour: both runs reached them,
    // at heads of their own.
    const QStringList pipe = One(QStringLiteral("SELECT p.Id || '|' || abs(p.Kusel) || '|' || p.IdKontur FROM "
                                                "scheme_rows p JOIN calc_pipes c ON c.IdElem = p.Id AND c.IdIstok = "
                                                "%1 AND c.IdNetwork = %2 JOIN calc_nodes n ON n.IdElem = abs(p.Kusel) "
                                                "AND n.IdIstok = %1 AND n.IdNetwork = %2 WHERE p.Tip = 2 AND "
                                                "abs(p.Nusel) = %1 ORDER BY p.Id LIMIT 1")
                                     .arg(kotel)
                                     .arg(kHeat))
                                 .split(QLatin1Char('|'));
    ASSERT_EQ(pipe.size(), 3);
    const int section = pipe[0].toInt(), chamber = pipe[1].toInt();
    // A house whose heating both runs reached, at heads of their own.
    const int consumer =
        One(QStringLiteral("SELECT min(a.IdPotr) FROM calc_systems a JOIN calc_systems b ON b.IdSystem = "
                           "a.IdSystem AND b.IdIstok = %2 AND b.IdNetwork = a.IdNetwork WHERE "
                           "a.IdIstok = %1 AND a.IdNetwork = %3 AND a.SysType = 1 AND "
                           "round(a.NaporPK, 3) <> round(b.NaporPK, 3)")
                .arg(kotel)
                .arg(other)
                .arg(kHeat))
            .toInt();
    ASSERT_GT(consumer, 0);
    ASSERT_EQ(One(QStringLiteral("SELECT count(DISTINCT round(NaporPK, 3)) FROM calc_pipes WHERE IdElem = %1 AND "
                                 "IdNetwork = %2 AND IdIstok IN (%3, %4)")
                      .arg(section)
                      .arg(kHeat)
                      .arg(kotel)
                      .arg(other)),
        QStringLiteral("2"));
    const int user = One(QStringLiteral("SELECT Id FROM users WHERE OsLogin = '%1'").arg(kUser)).toInt();
    const int resultUser = One(QStringLiteral("SELECT IdUserRes FROM users WHERE Id = %1").arg(user)).toInt();
    // What each reader shows: the pipe's end head on the supply line, or the chamber's.
    const auto seen = [&](int source) {
        std::map<std::string, QString> r;
        int id = section, network = kHeat, src = source, kind = 0;
        r["two-pipe section window"] = QueryField(*fConn, {TArg::Ref(id), TArg::Ref(network), 0, TArg::Ref(kind), 1201},
            QStringLiteral("dspPotrSystem"), QStringLiteral("NaporPK"));
        r["single-pipe section window"] =
            QueryField(*fConn, {TArg::Ref(id), TArg::Ref(network), TArg::Ref(src), TArg::Ref(kind), 1211},
                QStringLiteral("dspPotrSystem"), QStringLiteral("NaporPK"));
        fConn->Call(QStringLiteral("DoQuery"), {0, TArg::Ref(network), TArg::Ref(src), TArg::Ref(kind), 1200});
        TClientDataSet table(QStringLiteral("dspSchema"), fConn.get());
        table.Open();
        r["result table"] = RowField(table, QStringLiteral("Id"), section, QStringLiteral("NaporPK"));
        const QStringList graph = GraphHeads(*fConn, source, kHeat, {kotel, chamber});
        r["piezometric graph"] = graph.size() == 2
            ? QString::number(graph[1].section(QLatin1Char('|'), 0, 0).toDouble(), 'f', 3)
            : QString();
        r["chamber window"] = QString::number(
            ChamberHeads(*fConn, chamber, kHeat, source).section(QLatin1Char('|'), 1, 1).toDouble(), 'f', 3);
        int house = consumer, one = 1;
        const QString input = QueryField(*fConn, {TArg::Ref(house), TArg::Ref(network), TArg::Ref(src), one, 10011},
            QStringLiteral("dspPotrSystem"), QStringLiteral("NaporPK"));
        r["heating system window"] = QString::number(input.toDouble(), 'f', 3);
        // The selection of the pipes by their end head, every head listed.
        TElement e(etPipe, 0);
        for (aValue& v : e.Values)
            if (v.aCap == QStringLiteral("Напор в конечном узле (под.)")) {
                v.inZapr = true;
                v.aFloatMin = -1e6;
                v.aFloatMax = 1e6;
            }
        fConn->Call(QStringLiteral("ClientQuery"),
            {QStringLiteral("SET DATEFORMAT ymd\rINSERT StatTable (IdUser,OperDate,OperType) VALUES (%1,'20260101 "
                            "10:00:00.000',50001) ")
                    .arg(user) +
                e.BuildSQL(TSelContext {fModel, kHeat, resultUser, pipe[2]})});
        TClientDataSet selection(QStringLiteral("dspDop"), fConn.get());
        selection.Open();
        r["selection"] = RowField(selection, QStringLiteral("Id"), section, QStringLiteral("NaporPK"));
        return r;
    };
    // Asked for the source, a reader that names one shows that source's run; the others the
    // latest run's.
    const auto expect = [&](int source, int latest) {
        const auto end = [&](int pair) {
            return One(QStringLiteral("SELECT printf('%.3f', NaporPK) FROM calc_pipes WHERE IdElem = %1 AND "
                                      "IdIstok = %2 AND IdNetwork = %3")
                           .arg(section)
                           .arg(pair)
                           .arg(kHeat));
        };
        const auto head = [&](int pair) {
            return One(QStringLiteral("SELECT printf('%.3f', NaporP) FROM calc_nodes WHERE IdElem = %1 AND "
                                      "IdIstok = %2 AND IdNetwork = %3")
                           .arg(chamber)
                           .arg(pair)
                           .arg(kHeat));
        };
        const auto input = [&](int pair) {
            return One(QStringLiteral("SELECT printf('%.3f', NaporPK) FROM calc_systems WHERE IdPotr = %1 AND "
                                      "SysType = 1 AND IdIstok = %2 AND IdNetwork = %3")
                           .arg(consumer)
                           .arg(pair)
                           .arg(kHeat));
        };
        for (const auto& [reader, value] : seen(source)) {
            const bool sourceless = reader == "two-pipe section window" || reader == "selection";
            const int pair = sourceless ? latest : source;
            SCOPED_TRACE(
                reader + ", asked for " + std::to_string(source) + ", expected the run of " + std::to_string(pair));
            const bool ofChamber = reader == "piezometric graph" || reader == "chamber window";
            const QString expected = reader == "heating system window" ? input(pair)
                : ofChamber                                            ? head(pair)
                                                                       : end(pair);
            EXPECT_EQ(value.toStdString(), expected.toStdString());
        }
    };
    // The other source's run came last: asked for either source.
    expect(other, other);
    expect(kotel, other);
    // The boiler house's run again: now the latest.
    ASSERT_EQ(Run(kotel, kHeat, 0), 0);
    expect(kotel, kotel);
    expect(other, kotel);
}

// A run that calculates nothing says why in the message log instead of ending as if it had:
// a source no pipe of the network type leaves, a wastewater run from what is no treatment
// facility (refused, nothing stored), a cold-water network whose every consumer is shut.
TEST_F(CalcServerTest, ARunThatCalculatesNothingSaysSo)
{
    const auto source = [&](const char* cap) {
        return One(QStringLiteral("SELECT Id || '|' || Tip FROM scheme_rows WHERE IdObject = %1 AND Cod = '%2'")
                       .arg(fModel)
                       .arg(QString::fromUtf8(cap)));
    };
    const QString kotel = source("Котельная №1"), plant = source("Очистные сооружения №1");
    ASSERT_FALSE(kotel.isEmpty());
    ASSERT_FALSE(plant.isEmpty());
    const auto idOf = [](const QString& s) { return s.section(QLatin1Char('|'), 0, 0).toInt(); };
    const auto pairRows = [&](int id, int network) {
        return One(QStringLiteral("SELECT count(*) FROM calc_sources WHERE IdIstok = %1 AND IdNetwork = %2")
                       .arg(id)
                       .arg(network));
    };
    const struct
    {
        QString Source;
        int Network, Kind, Answer;
        QString Message;
    } cases[] = {
        {kotel, kWater, 2, 0, kFeedsNothing},
        {plant, kHeat, 0, 0, kFeedsNothing},
        {kotel, kDrain, 3, 3, kNoFacility},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Source.toStdString() + " " + std::to_string(c.Network));
        fCalls.Calls.clear();
        EXPECT_EQ(Run(idOf(c.Source), c.Network, c.Kind), c.Answer);
        // A refused run ends its warnings with the count of the faults.
        const QList<QStringList> told = fCalls.Of(QStringLiteral("AddToMessages"));
        ASSERT_EQ(told.size(), c.Answer == 3 ? 2 : 1);
        EXPECT_EQ(told[0], (QStringList {c.Message, QString::number(idOf(c.Source)), c.Source.section('|', 1, 1)}));
        EXPECT_EQ(pairRows(idOf(c.Source), c.Network), QStringLiteral("0"));
        EXPECT_EQ(fCalls.Ops().last(), QStringLiteral("ShowProgress"));
    }
    // Every consumer of the cold-water network shut.
    const int reservoir = FirstOf(74);
    ASSERT_EQ(Run(reservoir, kWater, 2), 0);
    ASSERT_TRUE(fServer.Sql(QStringLiteral("UPDATE potr_systems SET StepP = 1 WHERE SysType = 11")));
    fCalls.Calls.clear();
    EXPECT_EQ(Run(reservoir, kWater, 2), 0);
    const QList<QStringList> told = fCalls.Of(QStringLiteral("AddToMessages"));
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].value(0),
        QStringLiteral("Все потребители, до которых доходит сеть источника, отключены: расходы не рассчитаны"));
    EXPECT_EQ(told[0].value(1), QString::number(reservoir));
}

// A value that is no finite number refuses the run (answer 3) with a message on its own object,
// and the earlier results stay: a load, a ground level, the source's head, a bore of −∞ (no
// "not given" for the nominal bore to stand in) and a level stored as the text "nan".
TEST_F(CalcServerTest, AnInfiniteEntryIsToldOnItsOwnObject)
{
    const int source = FirstOf(kKotel);
    const int consumer = One(QStringLiteral("SELECT min(IdPotr) FROM calc_systems WHERE IdIstok = %1 AND IdNetwork = 1 "
                                            "AND SysType = 1")
                                 .arg(source))
                             .toInt();
    // A chamber at the end of a pipe the heating run reached, and that pipe.
    const QStringList reached = One(QStringLiteral("SELECT k.Id || '|' || p.Id FROM calc_pipes c JOIN scheme_rows p ON "
                                                   "p.Id = c.IdElem JOIN scheme_rows k ON k.Id = abs(p.Kusel) WHERE "
                                                   "c.IdIstok = %1 AND c.IdNetwork = 1 AND k.Tip = 3 ORDER BY k.Id "
                                                   "LIMIT 1")
                                        .arg(source))
                                    .split(QLatin1Char('|'));
    ASSERT_EQ(reached.size(), 2);
    const int chamber = reached[0].toInt(), pipe = reached[1].toInt();
    ASSERT_GT(consumer, 0);
    ASSERT_GT(chamber, 0);
    ASSERT_EQ(One(QStringLiteral("SELECT DiamU_P > 0 FROM section_params WHERE IdSection = %1").arg(pipe)),
        QStringLiteral("1"))
        << "a nominal bore that could stand in";
    const QString before = Digest(source, kHeat);
    const struct
    {
        QString Table, Column, Value, Where;
        int Id, Type;
        QString Message;
    } cases[] = {
        {QStringLiteral("potr_systems"), QStringLiteral("Nagr"), QStringLiteral("1e999"),
            QStringLiteral("IdPotr = %1 AND SysType = 1").arg(consumer), consumer, 1,
            QStringLiteral("Нагрузка, расход, температура или напор системы не является конечным числом")},
        {QStringLiteral("scheme_rows"), QStringLiteral("Geo"), QStringLiteral("1e999"),
            QStringLiteral("Id = %1").arg(chamber), chamber, 3,
            QStringLiteral("Отметка земли не является конечным числом")},
        {QStringLiteral("istok_networks"), QStringLiteral("NaporP"), QStringLiteral("1e999"),
            QStringLiteral("IdIstok = %1 AND IdNetwork = 1").arg(source), source, kKotel,
            QStringLiteral("Напор источника не является конечным числом")},
        {QStringLiteral("section_params"), QStringLiteral("DiamV_P"), QStringLiteral("-1e999"),
            QStringLiteral("IdSection = %1").arg(pipe), pipe, 2,
            QStringLiteral("Диаметр, длина, шероховатость или уклон участка не является конечным числом")},
        {QStringLiteral("scheme_rows"), QStringLiteral("Geo"), QStringLiteral("'nan'"),
            QStringLiteral("Id = %1").arg(chamber), chamber, 3,
            QStringLiteral("Отметка земли не является конечным числом")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message.toStdString() + " " + c.Value.toStdString());
        const QString set = QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %4").arg(c.Table, c.Column);
        const QString was = One(QStringLiteral("SELECT quote(%1) FROM %2 WHERE %3").arg(c.Column, c.Table, c.Where));
        ASSERT_FALSE(was.isEmpty());
        ASSERT_TRUE(fServer.Sql(set.arg(c.Value, c.Where)));
        fCalls.Calls.clear();
        EXPECT_EQ(Run(source, kHeat, 0), 3);
        const QList<QStringList> told = fCalls.Of(QStringLiteral("AddToMessages"));
        ASSERT_GE(told.size(), 2);
        EXPECT_EQ(told[0], (QStringList {c.Message, QString::number(c.Id), QString::number(c.Type)}));
        // The entry is told once, on its object alone.
        for (qsizetype i = 1; i < told.size(); ++i)
            EXPECT_NE(told[i].value(2), QStringLiteral("2")) << "a pipe is blamed: " << told[i].join(' ').toStdString();
        EXPECT_EQ(Digest(source, kHeat), before);
        ASSERT_TRUE(fServer.Sql(set.arg(was, c.Where)));
    }
}
