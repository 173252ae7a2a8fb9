// The maintenance tools over the loaded object arrays against the stand-in server: the lists
// of problem elements and unrefined data in the message log, the problem pipes selected, the
// trunk pipes from the enterprise chamber (a refused write leaves no pipe behind), the plot
// register read once, the buildings given their plots, pipes laid into channel sections and
// the heights of the geodetic marks; every writing tool refused without the edit right.

#include "SchemeServerFixture.h"

#include "platform/remote/ClientDataSet.h"
#include "scheme/arrays/AllArrays.h"
#include "scheme/arrays/DataToolsArrays.h"
#include "scheme/arrays/SchemArrays.h"
#include "scheme/arrays/SchemLoader.h"
#include "scheme/objects/SchemRow.h"
#include "shell/DataTools.h"
#include "shell/MsgForm.h"
#include "shell/WaitForm.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString kUser = QStringLiteral("sidorov");
const QString kReader = QStringLiteral("orlov");
constexpr int kRole = 4;
constexpr int kNetwork = 5;

// The edit right is held in two places, on the server for the role and in the client's AccRules.
// SetUp grants level 2 in both, so a test can lower the client's side alone and see which side
// refuses.
class DataToolsArraysServerTest : public TSchemeServerTest
{
protected:
    void SetUp() override
    {
        fServer.SetAccess(kRole, QStringLiteral("fn_Edit"), 2);
        OpenInNewModel(kUser, kReader, kRole);
        ActiveNetwork = {kNetwork, 0, {}};
        ActiveKontur.Id = kRowKontur;
        AccRules = {{QStringLiteral("fn_Edit"), 2}};
        ReadOnlyMode = false;
        SetUpSchemWorld();
        EditorState.Init();
        fLog.Init();
    }
    void TearDown() override
    {
        EditorState.Init();
        TearDownSchemWorld();
        AccRules.clear();
        CloseAndReset();
    }

    // Empties the arrays before reading, so that what they hold afterwards comes from the server.
    // Call it after the rows of a test are written, because Row and Pipe leave the arrays as they
    // were.
    void Load()
    {
        ClearAll();
        LoadSchemFromServer(0);
    }
    // Vertices in pix are offsets from (x, y), not absolute points: a pipe at (100, 100) with {0,
    // 0}, {200, 0} ends at (300, 100). Without pix the row gets no vertex fields, which suits
    // chambers and marks.
    int Row(int tip, const QString& cod, double x, double y, const QList<TRealPoint>& pix = {})
    {
        return NewRow(tip, [&](TClientDataSet& ds) {
            ds.FieldByName(QStringLiteral("IdNetwork"))->SetAsInteger(kNetwork);
            ds.FieldByName(QStringLiteral("Cod"))->SetAsString(cod);
            ds.FieldByName(QStringLiteral("Xo"))->SetAsFloat(x);
            ds.FieldByName(QStringLiteral("Yo"))->SetAsFloat(y);
            if (!pix.isEmpty())
                WriteVertexFields(ds, pix);
        });
    }
    // A pipe is a row of type 2 whose end nodes are written in a second step, once the row has its
    // id. Passing 0 for nusel or kusel leaves that end loose, which is what several tools look
    // for.
    int Pipe(int nusel, int kusel, double x, double y, const QList<TRealPoint>& pix = {{0, 0}, {100, 0}})
    {
        const int id = Row(2, QString(), x, y, pix);
        SetRow(id, [&](TClientDataSet& ds) {
            ds.FieldByName(QStringLiteral("Nusel"))->SetAsInteger(nusel);
            ds.FieldByName(QStringLiteral("Kusel"))->SetAsInteger(kusel);
        });
        return id;
    }
    QStringList Sql(const QString& sql) { return fServer.SqlRows(sql); }
    // Flattens the log tree in entry order, so headers, the items under them and the total come
    // out as one list.
    QStringList LogTexts()
    {
        QStringList r;
        for (const TMsgNode& n : fLog.Model()->Entries())
            r << n.Msg;
        return r;
    }

    TMsgForm fLog;
    TArraysDataTools fTools;
};

TEST_F(DataToolsArraysServerTest, ProblemElementsLogWritesOnlyFilledCategoriesAndTheTotal)
{
    Load(); // the server works in this model from now on
    // With no rows in the model no category header may appear, only the total of 0.
    WriteProblemElementsToLog();
    EXPECT_EQ(LogTexts(), QStringList {QStringLiteral("Всего проблемных элементов: 0")});

    // Each row lands in a known category. The boiler has two pipes, which is one too many for a
    // source; the two lone nodes have no pipe at all; the last pipe has no end node. ТК-1 is
    // joined to pipes and so must stay out of the node list.
    const int boiler = Row(71, QStringLiteral("К-1"), 0, 0);
    const int tk = Row(3, QStringLiteral("ТК-1"), 100, 0);
    const int lone = Row(3, QStringLiteral("ТК-2"), 500, 500);
    const int lone2 = Row(4, QStringLiteral("У-3"), 600, 500);
    Pipe(boiler, tk, 0, 0);
    Pipe(boiler, tk, 0, 0);
    const int loose = Pipe(tk, 0, 100, 0);
    WriteProblemElementsToLog();
    const QList<TMsgNode> e = fLog.Model()->Entries();
    // Eight entries are three headers, four items (one pipe, one source, two nodes) and the total.
    // The assertion stops the test here if the count differs, as the indexing below relies on it.
    ASSERT_EQ(e.size(), 8) << S(LogTexts().join(QLatin1Char('|')));
    EXPECT_EQ(e[0].Msg, QStringLiteral("Трубопроводы с проблемными узлами"));
    EXPECT_EQ(e[0].Mode, 3);
    EXPECT_TRUE(e[1].Msg.startsWith(QStringLiteral("1: ТК-1"))) << S(e[1].Msg);
    EXPECT_EQ((std::tuple {e[1].IdObj, e[1].ObjType, e[1].Mode}), (std::tuple {loose, 2, 1}));
    EXPECT_EQ(e[2].Msg, QStringLiteral("Источники с более чем одним не транзитным трубопроводом"));
    // The boiler's row has type 71, yet its log entry carries object type 7.
    EXPECT_EQ((std::tuple {e[3].Msg, e[3].IdObj, e[3].ObjType}), (std::tuple {QStringLiteral("1: К-1"), boiler, 7}));
    EXPECT_EQ(e[4].Msg, QStringLiteral("ТК и Узлы"));
    EXPECT_EQ((std::tuple {e[5].Msg, e[5].IdObj, e[5].ObjType}), (std::tuple {QStringLiteral("1: ТК-2"), lone, 3}));
    EXPECT_EQ((std::tuple {e[6].Msg, e[6].IdObj}), (std::tuple {QStringLiteral("2: У-3"), lone2})) << "numbered on";
    EXPECT_EQ(e[7].Msg, QStringLiteral("Всего проблемных элементов: 4"));
    // Three headers and the total make 4; the four items sit one level down and are not counted by
    // rowCount.
    EXPECT_EQ(fLog.Model()->rowCount(), 4) << "headers and the total are top-level entries";
    EXPECT_FALSE(WaitForm);
}

TEST_F(DataToolsArraysServerTest, UnrefinedLogListsConsumersThenPipesUnderOneHeader)
{
    // The consumer has an outline but no address, and the pipe has neither a diameter nor a length
    // set, so each gives one entry.
    const int consumer = Row(1, QStringLiteral("Аб-7"), 0, 0, {{0, 0}, {10, 0}, {10, 10}});
    const int pipe = Pipe(0, 0, 0, 0);
    WriteUnrefinedToLog();
    // Numbering starts again at 1 for the pipes, while the total counts both kinds: 1 + 1 = 2.
    EXPECT_EQ(LogTexts(),
        (QStringList {QStringLiteral("Не уточненные элементы:"), QStringLiteral("1: Аб-7: Не задан адрес"),
            QStringLiteral("1: 0 - 0: Не заданы диаметр или длина"), QStringLiteral("ВСЕГО ОШИБОК: 2")}));
    const QList<TMsgNode> e = fLog.Model()->Entries();
    EXPECT_EQ((std::tuple {e[1].IdObj, e[1].ObjType, e[1].Mode}), (std::tuple {consumer, 1, 2}));
    EXPECT_EQ((std::tuple {e[2].IdObj, e[2].ObjType, e[2].Mode}), (std::tuple {pipe, 2, 2}));
    EXPECT_EQ(fLog.Model()->rowCount(), 2);
    EXPECT_FALSE(WaitForm);
}

TEST_F(DataToolsArraysServerTest, ProblemPipesAreSelected)
{
    const int a = Row(3, QStringLiteral("ТК-1"), 0, 0);
    const int b = Row(3, QStringLiteral("ТК-2"), 100, 0);
    // Both pipes start at the same chamber and differ only in the far end, so the selection can
    // depend on nothing but the missing Kusel.
    const int bound = Pipe(a, b, 0, 0);
    const int loose = Pipe(a, 0, 0, 0);
    Load();
    fTools.SelectProblemPipes();
    EXPECT_TRUE(PipeArr->Find(loose)->IsSelected());
    EXPECT_FALSE(PipeArr->Find(bound)->IsSelected());
    EXPECT_FALSE(WaitForm);
}

TEST_F(DataToolsArraysServerTest, TrunkPipesJoinTheEnterpriseChamberAndARefusedOneLeavesNothing)
{
    // Seen from the hub at (100, 100), the first chamber lies at offset (200, 0) and the second at
    // (0, 300). The trigger compares the encoded vertices, so it stops the first pipe alone.
    const int hub = Row(3, QStringLiteral("камера предприятия"), 100, 100);
    const int first = Row(3, QStringLiteral("ТК-1"), 300, 100);
    const int second = Row(3, QStringLiteral("ТК-2"), 100, 400);
    // The server refuses the geometry of the pipe to the first chamber.
    ASSERT_TRUE(
        fServer.Sql(QStringLiteral("CREATE TRIGGER refuse_first BEFORE UPDATE ON scheme_rows "
                                   "WHEN NEW.Tip = 2 AND NEW.XY = X'%1' BEGIN SELECT RAISE(ABORT, 'refused'); END")
                        .arg(QString::fromLatin1(EncodeVertices({{0, 0}, {200, 0}}).toHex()))));
    Load();
    // One answer is for the write problem and one for the closing message. The tool has to go on
    // to the second chamber after the first pipe is refused.
    fBoxes.Script = {TDialogAnswer::OK(), TDialogAnswer::OK()};
    fTools.MakeTrunkPipes();
    EXPECT_EQ(fBoxes.Texts, (QStringList {QStringLiteral("Проблемы при записи Участка!"), QStringLiteral("Конец!")}));
    // The trigger fires on an update, so the refused pipe already had a row when its geometry was
    // turned down. Finding a single row of type 2 shows that this row was taken away again.
    EXPECT_EQ(Sql(QStringLiteral("SELECT Nusel, Kusel, Xo, Yo, XYCount, zBuf FROM scheme_rows WHERE Tip = 2")),
        QStringList {QStringLiteral("%1|%2|100.0|100.0|2|1000").arg(hub).arg(second)});
    ASSERT_EQ(PipeArr->Length(), 1) << "the refused pipe is not kept";
    const TPipe* p = PipeArr->GetObj(0);
    EXPECT_GT(p->Id(), 0);
    EXPECT_EQ((std::tuple {p->Nusel(), p->Kusel()}), (std::tuple {hub, second}));
    (void)first;
    EXPECT_FALSE(WaitForm);
}

TEST_F(DataToolsArraysServerTest, TrunkPipesNeedTheEnterpriseChamberOfTheContour)
{
    // Two ordinary chambers are present but none has the caption "камера предприятия", so there is
    // nothing to start a trunk from and only the closing message is shown.
    Row(3, QStringLiteral("ТК-1"), 300, 100);
    Row(3, QStringLiteral("ТК-2"), 100, 400);
    Load();
    fTools.MakeTrunkPipes();
    EXPECT_EQ(fBoxes.Texts, QStringList {QStringLiteral("Конец!")});
    EXPECT_EQ(PipeArr->Length(), 0);
    EXPECT_TRUE(Sql(QStringLiteral("SELECT Id FROM scheme_rows WHERE Tip = 2")).isEmpty());
}

TEST_F(DataToolsArraysServerTest, PlotReaderSkipsShortAndUnreadablePlotsAndAddsNoPlotTwice)
{
    // Plot 2 has just two points and plot 3 has a coordinate that is not a number, so both are
    // passed over. Plots 1 and 4 are kept with 4 and 3 vertices, counted as written, and 200.5
    // shows that fractions are accepted.
    ASSERT_TRUE(fServer.Sql(QStringLiteral("INSERT INTO kadastr_register (Cap, PolyArr) VALUES "
                                           "('77:01:1', 'POLYGON ((10 10, 110 10, 110 70, 10 70))'), "
                                           "('77:01:2', 'POLYGON ((0 0, 5 5))'), "
                                           "('77:01:3', 'POLYGON ((0 0, x 5, 9 9))'), "
                                           "('77:01:4', 'POLYGON ((200.5 0, 260 0, 260 40))')")));
    Load();
    // The second run meets plots that the first one added, and must leave both the rows and the
    // array at two.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        fTools.ReadKadastrs();
        EXPECT_EQ(Sql(QStringLiteral("SELECT Cod, XYCount FROM scheme_rows WHERE Tip = 60 ORDER BY Cod")),
            (QStringList {QStringLiteral("77:01:1|4"), QStringLiteral("77:01:4|3")}));
        EXPECT_EQ(KadastrObjArr->Length(), 2);
        EXPECT_FALSE(WaitForm);
    }
    // After a reload the known plots come from the server's rows instead of the earlier runs, and
    // the count must still hold.
    Load();
    ASSERT_EQ(KadastrObjArr->Length(), 2);
    fTools.ReadKadastrs();
    EXPECT_EQ(
        Sql(QStringLiteral("SELECT COUNT(*) FROM scheme_rows WHERE Tip = 60")), QStringList {QStringLiteral("2")});
}

TEST_F(DataToolsArraysServerTest, BuildingsTakeTheFirstPlotTheyMeet)
{
    // The building covers 0 to 40 on both axes. The first plot covers -10 to 90 and the second -20
    // to 80, so both contain it and the order decides. The far building at 5000 meets neither.
    const int building = Row(1, QStringLiteral("Дом"), 0, 0, {{0, 0}, {40, 0}, {40, 40}, {0, 40}});
    const int far = Row(1, QStringLiteral("Дальний"), 5000, 5000, {{0, 0}, {40, 0}, {40, 40}});
    const int plot1 = Row(60, QStringLiteral("77:1"), -10, -10, {{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    Row(60, QStringLiteral("77:2"), -20, -20, {{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    // The plot is the building record's, kept by the building's address.
    ASSERT_TRUE(fServer.Sql(QStringLiteral("UPDATE scheme_rows SET IdAddress = 501 WHERE Id = %1").arg(building)));
    Load();
    fBoxes.Script = {TDialogAnswer::Yes(), TDialogAnswer::OK()};
    fTools.AssignKadastrs();
    EXPECT_EQ(fBoxes.Texts,
        (QStringList {
            QStringLiteral("Назначить кадастры строениям?"), QStringLiteral("Кадастры назначены строениям!")}));
    // The building record keeps the row id of the plot, not its caption.
    EXPECT_EQ(Sql(QStringLiteral("SELECT IdAddr, Kadastr FROM buildings")),
        QStringList {QStringLiteral("501|%1").arg(plot1)});
    (void)far;
    EXPECT_FALSE(WaitForm);
}

TEST_F(DataToolsArraysServerTest, PipesGoIntoTheChannelAlongThemAndMarksGiveHeights)
{
    // The channel runs along y = 0 from 0 to 500. One pipe lies 20 away and is drawn from right to
    // left, so direction must not matter; the other is parallel too, but 400 away.
    const int channel = Row(20, QString(), 0, 0, {{0, 0}, {500, 0}});
    const int along = Pipe(0, 0, 0, 20, {{500, 0}, {0, 0}});
    const int away = Pipe(0, 0, 0, 400, {{0, 0}, {500, 0}});
    const int chamber = Row(3, QStringLiteral("ТК-1"), 1000, 1000);
    Row(50, QStringLiteral("12,5"), 1010, 1000);
    Load();
    ASSERT_EQ(KanalArr->Length(), 1);
    ASSERT_EQ(PipeArr->Length(), 2);
    fTools.BindPipesToChannels();
    // Binding asks no question and reports nothing on success, unlike the geodesy step below,
    // which needs a scripted Yes.
    EXPECT_TRUE(fBoxes.Texts.isEmpty()) << S(fBoxes.Texts.join(QLatin1Char('|')));
    EXPECT_EQ(Sql(QStringLiteral("SELECT IdKanal, IdPipe FROM kanal_pipes")),
        QStringList {QStringLiteral("%1|%2").arg(channel).arg(along)});
    (void)away;

    fBoxes.Script = {TDialogAnswer::Yes(), TDialogAnswer::OK()};
    fTools.AssignGeodesy();
    // The mark stands 10 units from the chamber, and its caption "12,5" with a decimal comma is
    // stored as 12.5.
    EXPECT_EQ(Sql(QStringLiteral("SELECT Geo FROM scheme_rows WHERE Id = %1").arg(chamber)),
        QStringList {QStringLiteral("12.5")});
    EXPECT_FALSE(WaitForm);
}

TEST_F(DataToolsArraysServerTest, TopologyBindsLooseEndsOnYesAndEndsWithItsMessageEitherWay)
{
    const int a = Row(3, QStringLiteral("ТК-1"), 0, 0);
    const int b = Row(3, QStringLiteral("ТК-2"), 200, 0);
    // The pipe's ends fall exactly on the two chambers, at x = 0 and x = 200, but both nodes are
    // still 0.
    const int pipe = Pipe(0, 0, 0, 0, {{0, 0}, {200, 0}});
    Load();
    const QString ends = QStringLiteral("SELECT Nusel, Kusel FROM scheme_rows WHERE Id = %1").arg(pipe);
    // The No pass must come first, since it expects the ends to be 0|0 and the Yes pass fills them
    // in.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        TDialogRecorder boxes;
        boxes.Script = {yes ? TDialogAnswer::Yes() : TDialogAnswer::No(), TDialogAnswer::OK()};
        fTools.AnalyseTopology();
        EXPECT_EQ(boxes.Texts,
            (QStringList {QStringLiteral("Анализ топологии. Продолжить?"), QStringLiteral("Анализ закончен!")}));
        EXPECT_EQ(Sql(ends), QStringList {yes ? QStringLiteral("%1|%2").arg(a).arg(b) : QStringLiteral("0|0")});
        EXPECT_FALSE(WaitForm);
    }
}

TEST_F(DataToolsArraysServerTest, WritingToolsAreRefusedWithoutTheEditRightOrReadOnly)
{
    // These rows give the channel, plot and trunk tools real work, so unchanged tables at the end
    // mean they were refused and not merely idle.
    const int channel = Row(20, QString(), 0, 0, {{0, 0}, {500, 0}});
    Pipe(0, 0, 0, 20, {{0, 0}, {500, 0}});
    ASSERT_TRUE(fServer.Sql(QStringLiteral(
        "INSERT INTO kadastr_register (Cap, PolyArr) VALUES ('77:01:1', 'POLYGON ((10 10, 110 10, 110 70))')")));
    Row(3, QStringLiteral("камера предприятия"), 100, 100);
    Row(3, QStringLiteral("ТК-1"), 300, 100);
    Load();
    const std::pair<const char*, std::function<void()>> tools[] = {
        {"trunk pipes", [&] { fTools.MakeTrunkPipes(); }},
        {"plots", [&] { fTools.ReadKadastrs(); }},
        {"channels", [&] { fTools.BindPipesToChannels(); }},
        {"topology", [&] { fTools.AnalyseTopology(); }},
        {"buildings", [&] { fTools.AssignKadastrs(); }},
        {"geodesy", [&] { fTools.AssignGeodesy(); }},
    };
    for (const bool readOnly : {false, true}) {
        // The first pass lowers the right to level 1 with writing allowed, the second restores
        // level 2 but turns on read-only mode. Either one alone must be enough. The server's own
        // grant stays at 2, so the refusal comes from the client.
        AccRules = {{QStringLiteral("fn_Edit"), std::uint8_t(readOnly ? 2 : 1)}};
        ReadOnlyMode = readOnly;
        for (const auto& [what, run] : tools) {
            SCOPED_TRACE(what);
            TDialogRecorder boxes;
            run();
            EXPECT_EQ(boxes.Texts, QStringList {QStringLiteral("Недостаточно прав для изменения данных!")});
            EXPECT_FALSE(WaitForm);
        }
    }
    ReadOnlyMode = false;
    // A plot read from the register would have three vertices, whereas the pipe made above has
    // two, so this query would find only what the tools had added.
    EXPECT_TRUE(Sql(QStringLiteral("SELECT Id FROM scheme_rows WHERE Tip IN (2, 60) AND XYCount = 3")).isEmpty());
    EXPECT_TRUE(Sql(QStringLiteral("SELECT IdPipe FROM kanal_pipes WHERE IdKanal = %1").arg(channel)).isEmpty());
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM scheme_rows WHERE Tip = 2")), QStringList {QStringLiteral("1")});
}

} // namespace
