// The parts of the scheme loader that need no server: the map of type codes, pre-sizing from
// the counts and filling the slots, trimming arrays that received fewer rows than counted, the
// percentage steps of one packet, the grouping of section-label diameters, and the binary
// search of the model tree.

#include "ArrayTestObjects.h"

#include "platform/remote/ClientDataSet.h"
#include "scheme/arrays/ModelsForm.h"
#include "scheme/arrays/SchemLoader.h"
#include "schemdefs/SchemServices.h"
#include "shell/LogoForm.h"
#include "UnderlayListsCounter.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

std::unique_ptr<TClientDataSet> Packet(const QList<TFieldDef>& fields, const QList<TRow>& rows)
{
    auto ds = std::make_unique<TClientDataSet>(QStringLiteral("dspTest"), nullptr);
    TDataPacket p;
    p.Fields = fields;
    p.Rows = rows;
    ds->LoadPacket(p);
    return ds;
}

TFieldDef Int(const char* name)
{
    return TFieldDef {QString::fromLatin1(name), TValueType::Int32, 0, false};
}
TFieldDef Str(const char* name)
{
    return TFieldDef {QString::fromLatin1(name), TValueType::WideString, 20, false};
}

// Two arrays of test elements registered under kinds that no real array uses in this binary.
class LoaderArrays : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterSchemArray(obShaiba, fShaibas);
        RegisterSchemArray(obRegul, fReguls);
    }
    void TearDown() override
    {
        UnregisterSchemArray(obShaiba);
        UnregisterSchemArray(obRegul);
    }
    static bool NoEmptySlot(const TSchemObjectsArr<TTestElem>& a)
    {
        for (int i = 0; i < a.Length(); ++i)
            if (!a.GetObj(i))
                return false;
        return true;
    }

    TSchemObjectsArr<TTestElem> fShaibas; // code 12
    TSchemObjectsArr<TTestElem> fReguls; // code 11
};

} // namespace

TEST(SchemLoaderTips, MapsTheTwentyTwoCodesAndNothingElse)
{
    const std::vector<std::pair<int, TObjType>> known = {{1, obPotr}, {2, obTruba}, {3, obTKam}, {4, obUsel},
        {5, obPipeLab}, {6, obLine}, {10, obZad}, {11, obRegul}, {12, obShaiba}, {13, obPeremuchka}, {14, obSchetchik},
        {15, obPozhGidr}, {20, obKanal}, {50, obGeoLab}, {51, obUchLab}, {60, obKadastr}, {71, obKotel}, {72, obCTP},
        {73, obPNS}, {74, obReservuar}, {101, obDrKolodec}, {102, obDrClear}};
    for (const auto& [tip, kind] : known)
        EXPECT_EQ(LoaderKindOfTip(tip), kind) << tip;
    for (int tip : {0, -1, 7, 30, 70, 75, 100, 103, 1000, 5000})
        EXPECT_EQ(LoaderKindOfTip(tip), obNil) << tip;
}

TEST_F(LoaderArrays, CountsPresizeAndRowsFillSlotsWithoutGaps)
{
    // The server counts 4 washers and 1 regulator, and unknown and text codes.
    auto counts = Packet({Int("elTip"), Int("cnt")}, {{12, 4}, {11, 1}, {1000, 9}, {999, 3}});
    ReserveFromCounts(*counts);
    EXPECT_EQ(fShaibas.Length(), 4);
    EXPECT_EQ(fShaibas.Capacity(), 0);
    EXPECT_EQ(fReguls.Length(), 1);

    // It delivers 2 washers (fewer than counted), 2 regulators (more), labels and a kind
    // without an array, which are skipped.
    auto rows = Packet({Int("Id"), Int("Tip")}, {{10, 12}, {11, 5}, {12, 11}, {13, 12}, {14, 51}, {15, 3}, {16, 11}});
    int shown = 0;
    LoadSchemElements(*rows, [&](const QString&) { ++shown; });
    EXPECT_GT(shown, 0);
    EXPECT_EQ(fShaibas.Capacity(), 2);
    EXPECT_EQ(fReguls.Length(), 2);
    EXPECT_TRUE(NoEmptySlot(fReguls));

    TrimArraysToFill();
    EXPECT_EQ(fShaibas.Length(), 2);
    EXPECT_TRUE(NoEmptySlot(fShaibas));
    EXPECT_EQ(fReguls.Length(), 2);
    for (int i = 0; i < fShaibas.Length(); ++i)
        EXPECT_EQ(fShaibas.GetObj(i)->ArrayId(), i);
}

TEST_F(LoaderArrays, NothingDeliveredEmptiesTheReservedArray)
{
    auto counts = Packet({Int("elTip"), Int("cnt")}, {{12, 3}});
    ReserveFromCounts(*counts);
    TrimArraysToFill();
    EXPECT_EQ(fShaibas.Length(), 0);
}

namespace {

// An element whose row gives its "Id" and "Xo", a negative "Xo" failing the row, of a kind
// read apart or in turn; the threads that read its rows are noted for each.
template <bool Apart> class TReadElem : public TTestElem
{
public:
    static constexpr bool RowReadApart = Apart;

    class TReader final : public TSchemRowGateway
    {
    public:
        void Load(TSchemObject& obj, TClientDataSet& ds) const override
        {
            const int x = ds.FieldByName(QStringLiteral("Xo"))->AsInteger();
            if (x < 0)
                throw EDataSetError(QStringLiteral("unreadable row"));
            static_cast<TReadElem&>(obj).Set(ds.FieldByName(QStringLiteral("Id"))->AsInteger(), 0, float(x));
            const std::lock_guard lock(Lock);
            Threads.insert(std::this_thread::get_id());
        }
    };
    const TSchemRowGateway& RowGateway() const override
    {
        static const TReader reader;
        return reader;
    }

    static inline std::mutex Lock;
    static inline std::set<std::thread::id> Threads;
};
using TApartElem = TReadElem<true>;
using TInTurnElem = TReadElem<false>;

// Washers read apart (code 12) and regulators read in turn (code 11).
class LoaderApart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterSchemArray(obShaiba, fWashers);
        RegisterSchemArray(obRegul, fReguls);
        TApartElem::Threads.clear();
        TInTurnElem::Threads.clear();
    }
    void TearDown() override
    {
        UnregisterSchemArray(obShaiba);
        UnregisterSchemArray(obRegul);
    }
    // Rows 1..n: every tenth a regulator, the others washers with "Xo" twice their id; the
    // row given fails.
    static std::unique_ptr<TClientDataSet> Rows(int n, int failing = 0)
    {
        QList<TRow> rows;
        for (int id = 1; id <= n; ++id)
            rows.append({id, id % 10 == 0 ? 11 : 12, id == failing ? -1 : 2 * id});
        return Packet({Int("Id"), Int("Tip"), Int("Xo")}, rows);
    }
    void Reserve(int washers, int reguls)
    {
        auto counts = Packet({Int("elTip"), Int("cnt")}, {{12, washers}, {11, reguls}});
        ReserveFromCounts(*counts);
    }
    // The washers hold rows 1..last but the regulators', in order, each read whole.
    ::testing::AssertionResult WashersUpTo(int last) const
    {
        int slot = 0;
        for (int id = 1; id <= last; ++id) {
            if (id % 10 == 0)
                continue;
            const TApartElem* w = slot < fWashers.Length() ? fWashers.GetObj(slot) : nullptr;
            if (!w || w->Id() != id || w->Xo() != float(2 * id) || w->ArrayId() != slot)
                return ::testing::AssertionFailure() << "slot " << slot << " does not hold row " << id;
            ++slot;
        }
        if (fWashers.Length() != slot)
            return ::testing::AssertionFailure() << fWashers.Length() << " washers, " << slot << " expected";
        return ::testing::AssertionSuccess();
    }

    TSchemObjectsArr<TApartElem> fWashers;
    TSchemObjectsArr<TInTurnElem> fReguls;
};

} // namespace

TEST_F(LoaderApart, RowsOfTheKindsReadApartFillTheirSlotsInOrderOnOtherThreads)
{
    Reserve(9000, 1000);
    auto rows = Rows(10000);
    const quint64 before = SchemGeometryStamp();
    QStringList shown;
    int meanwhile = 0;
    LoadSchemElements(
        *rows, [&](const QString& text) { shown.append(text); }, [&] { ++meanwhile; });
    TrimArraysToFill();
    EXPECT_TRUE(WashersUpTo(10000));
    EXPECT_EQ(fReguls.Length(), 1000);
    // Read off this thread, which read the regulators' rows and ran meanwhile.
    EXPECT_GE(TApartElem::Threads.size(), 1u);
    EXPECT_EQ(TApartElem::Threads.count(std::this_thread::get_id()), 0u);
    EXPECT_EQ(TInTurnElem::Threads, std::set<std::thread::id> {std::this_thread::get_id()});
    EXPECT_GE(meanwhile, 1);
    // The percentage steps on, as when every row is read in turn (the last step of exactly 5
    // points is not redrawn).
    EXPECT_EQ(shown.value(shown.size() - 1), QStringLiteral("95%"));
    // The places were not noted one by one: whatever follows them rebuilds.
    std::vector<TSchemGeometryNote> notes;
    EXPECT_GT(SchemGeometryStamp(), before);
    EXPECT_FALSE(SchemGeometryNotesSince(before, notes));
}

// A failing row ends the load: the rows before it stay, read whole, of both ways of reading;
// nothing placed for a later row is left unread.
TEST_F(LoaderApart, AFailingRowKeepsWhatTheRowsBeforeItGave)
{
    struct TCase
    {
        int rows;
        int failing;
    };
    // Washers fail but for the rows at tens, regulators, read in turn meanwhile or after them.
    for (const TCase c : {TCase {6000, 3001}, TCase {6000, 17}, TCase {6000, 5999}, TCase {300, 151},
             TCase {6000, 3000}, TCase {6000, 10}, TCase {300, 150}}) {
        SCOPED_TRACE(c.failing);
        fWashers.Clear();
        fReguls.Clear();
        Reserve(c.rows, c.rows / 10);
        auto rows = Rows(c.rows, c.failing);
        EXPECT_THROW(LoadSchemElements(*rows), EDataSetError);
        TrimArraysToFill();
        EXPECT_TRUE(WashersUpTo(c.failing - 1));
        EXPECT_EQ(fReguls.Length(), (c.failing - 1) / 10);
    }
}

TEST(SchemLoaderProgress, RedrawsOnlyAfterMoreThanFivePoints)
{
    struct TCase
    {
        int rows;
        int maxShows;
        QString last;
    };
    // 15000 rows give at most 20 redraws, and the last step of exactly 5 points is not
    // redrawn; a tiny packet jumps in big steps.
    for (const TCase& c : {TCase {15000, 20, QStringLiteral("95%")}, TCase {3, 3, QStringLiteral("100%")},
             TCase {40, 20, QStringLiteral("98%")}}) {
        TLoadProgress p(c.rows);
        int shows = 0;
        QString last;
        for (int i = 0; i < c.rows; ++i) {
            if (p.Step()) {
                ++shows;
                last = p.Text();
            }
        }
        EXPECT_LE(shows, c.maxShows) << c.rows;
        EXPECT_GE(shows, 1) << c.rows;
        EXPECT_EQ(last.toStdString(), c.last.toStdString()) << c.rows;
    }
    // The first percentage of 3 rows: 33.33 rounds to 33.
    TLoadProgress p(3);
    ASSERT_TRUE(p.Step());
    EXPECT_EQ(p.Text(), QStringLiteral("33%"));
    // 8 rows: 12.5 rounds half to even, to 12.
    TLoadProgress q(8);
    ASSERT_TRUE(q.Step());
    EXPECT_EQ(q.Text(), QStringLiteral("12%"));
}

TEST(SchemLoaderUchParams, GroupsByLinkAndNetworkWithTheChosenDiameters)
{
    const QList<TFieldDef> f = {Int("LinkId"), Int("IdNetwork"), Str("cSign"), Str("DiamV_P"), Str("DiamV_O"),
        Str("DiamU_P"), Str("DiamU_O"), Str("DiamN_P"), Str("DiamN_O")};
    const QList<TRow> rows = {
        {7, 1, "Т", "100", "101", "110", "111", "120", "121"}, {7, 1, "Т", "200", "201", "210", "211", "220", "221"},
        {7, 3, "В", "300", "301", "310", "311", "320", "321"}, {9, 1, "Т", "400", "401", "410", "411", "420", "421"},
        {7, 1, "Т", "500", "501", "510", "511", "520", "521"}, // the link comes again: a new group
    };
    struct TCase
    {
        int isp;
        QString firstP, firstO;
    };
    for (const TCase& c :
        {TCase {0, "100", "101"}, TCase {1, "110", "111"}, TCase {2, "120", "121"}, TCase {5, "", ""}}) {
        auto ds = Packet(f, rows);
        const std::vector<TLinks> links = GroupUchParams(*ds, c.isp);
        ASSERT_EQ(links.size(), 3u) << c.isp;
        EXPECT_EQ(links[0].Id, 7);
        ASSERT_EQ(links[0].Nets.size(), 2u);
        EXPECT_EQ(links[0].Nets[0].Id, 1);
        EXPECT_EQ(links[0].Nets[0].cSign, QStringLiteral("Т"));
        ASSERT_EQ(links[0].Nets[0].Pipes.size(), 2u); // entries exist even without diameters
        EXPECT_EQ(links[0].Nets[0].Pipes[0].DiamP, c.firstP) << c.isp;
        EXPECT_EQ(links[0].Nets[0].Pipes[0].DiamO, c.firstO) << c.isp;
        EXPECT_EQ(links[0].Nets[1].Id, 3);
        EXPECT_EQ(links[1].Id, 9);
        EXPECT_EQ(links[2].Id, 7);
    }
}

TEST(ModelsTree, FirstChildBinarySearch)
{
    struct TCase
    {
        std::vector<int> idFroms;
        int key;
        int expected;
    };
    const std::vector<TCase> cases = {
        {{}, 1, -1},
        {{0, 0, 1, 3}, 0, 0},
        {{0, 0, 1, 3}, 1, 2},
        {{0, 0, 1, 3}, 3, 3},
        {{0, 0, 1, 3}, 4, -1}, // above every IdFrom
        {{0, 0, 1, 1, 1, 3}, 1, 2}, // steps back to the first of equal ones
        {{0, 2, 2, 2, 2, 2, 2, 5}, 2, 1},
        {{0, 0, 3, 3}, 1, 2}, // not present: an index whose IdFrom differs
        {{5}, 5, 0},
        {{5}, 2, 0},
    };
    for (const TCase& c : cases) {
        std::vector<TNodeRec> l;
        int id = 1;
        for (int f : c.idFroms)
            l.push_back(TNodeRec {id++, f, {}, 0, 0});
        const int r = FindFirstChild(l, c.key);
        EXPECT_EQ(r, c.expected) << "key " << c.key;
        if (r >= 0 && !l.empty() && l[std::size_t(r)].IdFrom == c.key) {
            EXPECT_TRUE(r == 0 || l[std::size_t(r - 1)].IdFrom != c.key);
        }
    }
}

namespace {

// A pipe-like element: reads its end valve from a row.
class TValvePipe : public TTestElem
{
public:
    void LoadZads(TClientDataSet& ds) { NId = ds.FieldByName(QStringLiteral("NId"))->AsInteger(); }
    int NId = 0;
};

// A section-label-like element with the label's diameter records.
struct TTestUchData
{
    int Id = 0;
    QString DiamP, DiamO;
};
struct TTestNetData
{
    int Id = 0;
    QString cSign;
    QList<TTestUchData> Pipes;
    QString Cap;
};
class TDiamLabel : public TTestElem
{
public:
    int LinkId() const { return fLinkId; }
    void UpdateCaps()
    {
        ++CapsUpdates;
        Cap.clear();
        for (const TTestNetData& n : Diams) {
            Cap += n.cSign + QLatin1Char(':');
            for (const TTestUchData& p : n.Pipes)
                Cap += p.DiamP + QLatin1Char('/') + p.DiamO + QLatin1Char(';');
        }
    }
    int fLinkId = 0;
    QList<TTestNetData> Diams;
    int CapsUpdates = 0;
    QString Cap;
};

} // namespace

TEST(SchemLoaderArrayHooks, PipesReadValvesAndLabelsTakeTheirLinksDiameters)
{
    TSchemObjectsArr<TValvePipe> pipes;
    pipes.Add(-1)->Set(5);
    pipes.Add(-1)->Set(6);
    RegisterSchemArray(obPeremuchka, pipes);
    const TSchemArrayAccess* pa = RegisteredSchemArray(obPeremuchka);
    ASSERT_TRUE(pa && pa->LoadZads);
    auto row = Packet({Int("Id"), Int("NId")}, {{6, 44}});
    EXPECT_TRUE(pa->LoadZads(6, *row));
    EXPECT_FALSE(pa->LoadZads(7, *row)); // not loaded: nothing
    EXPECT_EQ(pipes.Find(6)->NId, 44);
    EXPECT_EQ(pipes.Find(5)->NId, 0);
    UnregisterSchemArray(obPeremuchka);

    TSchemObjectsArr<TDiamLabel> labels;
    for (int link : {3, 4, 3}) {
        TDiamLabel* l = labels.Add(-1);
        l->fLinkId = link;
    }
    RegisterSchemArray(obSchetchik, labels);
    const TSchemArrayAccess* la = RegisteredSchemArray(obSchetchik);
    ASSERT_TRUE(la && la->LoadUchDiams);
    const TLoadedUchNets nets = {TLoadedUchNet {1, QStringLiteral("Т"), {{0, "100", "80"}, {0, "50", "50"}}},
        TLoadedUchNet {3, QStringLiteral("В"), {{0, "32", "32"}}}};
    EXPECT_EQ(la->LoadUchDiams(3, nets), 2);
    EXPECT_EQ(labels.GetObj(0)->Cap, QStringLiteral("Т:100/80;50/50;В:32/32;"));
    EXPECT_EQ(labels.GetObj(2)->Cap, labels.GetObj(0)->Cap);
    EXPECT_EQ(labels.GetObj(1)->CapsUpdates, 0);
    // Many links at once: each element takes its own link's, a link named twice the later.
    ASSERT_TRUE(la->LoadLinksDiams);
    const TLoadedUchNets other = {TLoadedUchNet {2, QStringLiteral("Г"), {{0, "25", "20"}}}};
    EXPECT_EQ(la->LoadLinksDiams({{4, &nets}, {3, &nets}, {4, &other}, {9, &nets}}), 3);
    EXPECT_EQ(labels.GetObj(1)->Cap, QStringLiteral("Г:25/20;"));
    EXPECT_EQ(labels.GetObj(0)->Cap, QStringLiteral("Т:100/80;50/50;В:32/32;"));
    EXPECT_EQ(labels.GetObj(2)->Cap, labels.GetObj(0)->Cap);
    UnregisterSchemArray(obSchetchik);

    // An element class without these operations registers without the hooks.
    TSchemObjectsArr<TTestElem> plain;
    RegisterSchemArray(obPeremuchka, plain);
    EXPECT_FALSE(RegisteredSchemArray(obPeremuchka)->LoadZads);
    EXPECT_FALSE(RegisteredSchemArray(obPeremuchka)->LoadUchDiams);
    UnregisterSchemArray(obPeremuchka);
}

TEST(SchemLoaderShowLoading, EmptiesTheUnderlayListsAndReleasesItsOwnWindow)
{
    TUnderlayListsCounter lists;
    const int& cleared = lists.Cleared;
    ASSERT_EQ(LogoForm, nullptr);
    ShowLoading();
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(LogoForm, nullptr);

    // The splash window of the start-up is used and kept.
    LogoForm = new TLogoForm();
    TLogoForm* splash = LogoForm;
    ShowLoading();
    EXPECT_EQ(LogoForm, splash);
    EXPECT_EQ(splash->PacketLab->text(), QStringLiteral("Загрузка..."));
    delete splash;
}
