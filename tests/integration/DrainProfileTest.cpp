// The wastewater windows in the whole client against the demo town after a wastewater run: the
// profile of a route picked on the scheme from the treatment plant to the farthest well and
// built by the route command, its pages, table, labels, metafile and the route on the scheme; two profile
// windows apart, the lists with the sources' button, the refusals; the pipe and consumer result
// tables checked against what the run stored, with their colours, selection filter, show on
// scheme, spreadsheets read back by openpyxl and prints read back by pdftotext.

#include "CaptionFit.h"
#include "DemoClientFixture.h"
#include "ExternalReaders.h"
#include "RouteActions.h"
#include "UserActions.h"

#include "calc/results/ResultTableForm.h"
#include "pezo/chart/PezoGridControl.h"
#include "pezo/graph/DrainPezoForm.h"
#include "pezo/graph/PezoCalls.h"
#include "platform/remote/ClientDataSet.h"
#include "scheme/arrays/SchemArrays.h"
#include "scheme/objects/Drainage.h"
#include "scheme/objects/Pipe.h"
#include "scheme/objects/Potreb.h"
#include "shell/ParamSet.h"
#include "shell/PreviewForm.h"
#include "shell/SchemWindowService.h"
#include "shell/WaitForm.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>

using namespace route_test;
using namespace ui_test;

namespace {

// Serves both as the item data looked up in the networks combo box and as IdNetwork in the
// queries. It is the network's id, not its Base, which OpenDrain expects to be 3.
constexpr int kDrainNetwork = 4;

std::string S(const QString& s)
{
    return s.toStdString();
}

// QString::number writes a dot in every locale, while the windows show the default locale's
// decimal sign, so the dot is swapped. Fixed(0.005, 4) gives "0.0050", or "0,0050" under a comma
// locale.
QString Fixed(double v, int decimals)
{
    return QString::number(v, 'f', decimals).replace(QLatin1Char('.'), QLocale().decimalPoint());
}

// Each test starts with OpenDrain, which leaves the plant in ActiveIstok and the ids of a house
// and its pipe in the fields. The helpers then open windows through the same actions as a user and
// read expected values straight from the server. TearDown has to undo what lives in globals:
// ParamSet, PezoWay, WaitForm and PreviewForm outlast the fixture object.
class DrainProfileTest : public TDemoClientTest
{
protected:
    void SetUp() override
    {
        TDemoClientTest::SetUp();
        // Copied after the base set-up, so the value put back is the one the client started with,
        // before OpenDrain or a test changes it.
        fSettings = ParamSet;
        ASSERT_TRUE(fDir.isValid());
    }
    void TearDown() override
    {
        // Profiles() returns its own list, so closing windows inside the loop does not disturb the
        // iteration.
        for (TPezoForm* w : Profiles())
            w->close();
        // The picked route is global. Points left from one test would make the next one's PezoWay
        // count wrong.
        PezoWay.clear();
        // Repeats until the global pointer is null, so it ends only if HideWait brings it there.
        while (WaitForm)
            HideWait();
        // The print tests leave their preview open. If it survived, the next check that
        // PreviewForm is not null could pass on the old window.
        if (PreviewForm)
            delete PreviewForm;
        TDemoClientTest::TearDown();
        // Assigned last, so that changes the base tear-down makes to ParamSet are overwritten as
        // well.
        ParamSet = fSettings;
    }
    // Gives only the first row. With no rows value(0) is an empty string, which toInt() turns into
    // 0, so callers recognise a missing id by testing for more than 0.
    QString Sql(const QString& q) const { return fServer.SqlRows(q).value(0); }

    // The opening contour on the wastewater network, its treatment plant active. The house that
    // drains into the plant's farthest well, with its service pipe as the tests want it.
    TMainCForm* OpenDrain()
    {
        TMainCForm* f = ShowActiveClient();
        if (!f)
            return nullptr;
        // Settings the expected texts depend on are fixed before the network is opened. With
        // IspDiam 0 the pipe table heads its diameter column "внутренний", with 1 "условный".
        ParamSet.WindMonitors.Res = 0;
        ParamSet.Tables.IspDiam = 0;
        f->NetworksCB->setCurrentIndex(f->NetworksCB->findData(kDrainNetwork));
        // Called explicitly, so the switch of network does not hang on which signal the combo box
        // emits for a change made in code.
        f->NetworksCBChange();
        f->SetActiveIstok(0, obDrClear);
        f->UpdateActions();
        // Checks that the switch and the choice of plant took effect. Later queries put
        // ActiveIstok.Id into their conditions, and a wrong source would make them count nothing.
        if (ActiveNetwork.Base != 3 || ActiveIstok.Id <= 0)
            return nullptr;
        // Finds a house of the active contour at the Nusel end of one of the network's pipes.
        // abs() is needed because Nusel may carry a sign, and ORDER BY makes the choice the same
        // on each run.
        fHouse = Sql(QStringLiteral("SELECT h.Id FROM scheme_rows p JOIN scheme_rows h ON h.Id = abs(p.Nusel) WHERE "
                                    "p.IdNetwork = %1 AND p.Tip = 2 AND h.Tip = 1 AND h.IdKontur = %2 ORDER BY h.Id "
                                    "LIMIT 1")
                         .arg(kDrainNetwork)
                         .arg(ActiveKontur.Id))
                     .toInt();
        // The pipe that starts at that house. The pipe table test sets its diameter, slope and
        // roughness to get a result that can be worked out by hand.
        fService = Sql(QStringLiteral("SELECT p.Id FROM scheme_rows p WHERE p.IdNetwork = %1 AND p.Tip = 2 AND "
                                      "abs(p.Nusel) = %2")
                           .arg(kDrainNetwork)
                           .arg(fHouse))
                       .toInt();
        // Either id is 0 when its query found nothing. The null result then stops the test at its
        // first assertion instead of letting it run on id 0.
        return fHouse > 0 && fService > 0 ? f : nullptr;
    }
    bool Run(TMainCForm* f) { return Trigger(f->Action(QStringLiteral("acDoRaschet"))); }
    static QList<TPezoForm*> Profiles()
    {
        // Searches by type at any depth under the main form. Without a main form the list is
        // empty, so TearDown can call this even after a failed start.
        return MainCForm ? MainCForm->findChildren<TPezoForm*>() : QList<TPezoForm*>();
    }
    TDrainPezoForm* OpenProfile(TMainCForm* f)
    {
        // The windows open before the action are remembered and the one not among them is
        // returned, which keeps a second profile distinct from the first. The result is null if
        // the action did not trigger, no window appeared or the new one is of another type.
        const QList<TPezoForm*> before = Profiles();
        if (!Trigger(f->Action(QStringLiteral("acPezometr"))))
            return nullptr;
        for (TPezoForm* w : Profiles())
            if (!before.contains(w))
                return qobject_cast<TDrainPezoForm*>(w);
        return nullptr;
    }
    // The rows the server gives the profile from the plant to a point: "HD", "Glubina", "Geo",
    // "Dlina", "Diam".
    QList<QList<double>> ServerRows(int to)
    {
        // The data set is shared with the client, so it is closed before the call and again after
        // reading. Each inner list keeps the order of the field names below, and the tests index
        // it by number: 1 is "Glubina", 2 is "Geo", 3 is "Dlina".
        TClientDataSet& ds = *Dm->cdsSpisok;
        ds.Close();
        int source = ActiveIstok.Id, network = ActiveNetwork.Id;
        // The route goes as a comma-separated list of ids with the plant first, the same order in
        // which the first test picks its points on the scheme.
        PezoCalls::Pezometr(*Dm->SConnection1, source, network, 100,
            QString::number(ActiveIstok.Id) + QLatin1Char(',') + QString::number(to));
        ds.Open();
        QList<QList<double>> r;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            QList<double> row;
            for (const char* f : {"HD", "Glubina", "Geo", "Dlina", "Diam"})
                row.append(ds.FieldByName(QLatin1String(f))->AsFloat());
            r.append(row);
        }
        ds.Close();
        return r;
    }
    TResultTableForm* OpenTable(TMainCForm* f, const QString& action, const QString& window)
    {
        if (!Trigger(f->Action(action)))
            return nullptr;
        // Found by object name, so null means that either the action failed or no result window of
        // that name exists.
        return f->findChild<TResultTableForm*>(window);
    }
    static QModelIndex Child(TResultTableForm& w, int row, int col = 0)
    {
        // Rows are taken under the first top-level node, the source. This covers the whole table
        // only while a single source is shown, which the pipe table test asserts.
        return w.Model().index(row, col, w.Model().index(0, 0));
    }
    // The row of the table whose record has that id.
    static int RowOf(TResultTableForm& w, int id)
    {
        // Scans the source's children and returns -1 if none has the id. A row number holds only
        // until the table is refreshed or filtered, so the tests look it up again afterwards.
        TResTreeModel& m = w.Model();
        for (int i = 0; i < m.rowCount(m.index(0, 0)); ++i)
            if (m.Node(m.NodeOf(Child(w, i))).Id == id)
                return i;
        return -1;
    }

    TParamSet fSettings;
    QTemporaryDir fDir;
    // Both stay 0 until OpenDrain fills them.
    int fHouse = 0, fService = 0;
};

TEST_F(DrainProfileTest, ARoutePickedOnTheSchemeBuildsTheProfileOfTheStoredRun)
{
    TMainCForm* f = OpenDrain();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(Run(f));
    ASSERT_GT(Sql(QStringLiteral("SELECT count(*) FROM calc_pipes WHERE IdIstok = %1 AND IdNetwork = %2 AND HD > 0")
                      .arg(ActiveIstok.Id)
                      .arg(kDrainNetwork))
                  .toInt(),
        2)
        << "the run fills the pipes that carry the houses' water";
    // The plant and the well of the first cross street, the wastewater main between them.
    const int far = Sql(QStringLiteral("SELECT Id FROM scheme_rows WHERE Tip = 101 AND IdNetwork = %1 AND IdKontur = "
                                       "%2 ORDER BY Id LIMIT 1")
                            .arg(kDrainNetwork)
                            .arg(ActiveKontur.Id))
                        .toInt();
    // Both objects are checked before picking, because a query without rows gives id 0 and the
    // picks need real objects.
    TDrainClear* plant = DrainClearArr->Find(ActiveIstok.Id);
    TDrainKolodec* well = DrainKolodecArr->Find(far);
    ASSERT_TRUE(plant && well);
    // The same action starts picking here and ends it after the two picks. PezoWay must then hold
    // exactly the plant and the well, since the build command below takes its route from there.
    ASSERT_TRUE(Trigger(f->Action(QStringLiteral("acPezoWay"))));
    PickOnScheme(plant, obDrClear);
    PickOnScheme(well, obDrKolodec);
    ASSERT_TRUE(Trigger(f->Action(QStringLiteral("acPezoWay"))));
    ASSERT_EQ(PezoWay.size(), 2);
    ASSERT_TRUE(Trigger(f->Action(QStringLiteral("acPezoByPoints"))));
    ASSERT_EQ(Profiles().size(), 1);
    auto* w = qobject_cast<TDrainPezoForm*>(Profiles().first());
    ASSERT_NE(w, nullptr) << "the wastewater network opens the profile window";
    EXPECT_TRUE(w->RouteMode());

    const QList<QList<double>> rows = ServerRows(far);
    // Six points are the least that fill two pages: they have 5 pipes and a page takes 4. The
    // paging checks further down rely on it.
    ASSERT_GT(rows.size(), 5) << "a route long enough for two pages";
    TDrainChartGrid& grid = *w->DrainChartGrid;
    TProfileSeries& profile = grid.ProfileSer();
    TLevelSeries& level = grid.Chart().LevelSer();
    ASSERT_EQ(profile.XCount(), rows.size());
    // length is the running sum of the pipes before the point. With pipes of 40 and 60 m the
    // points stand at X 0, 40 and 100. The last row's own "Dlina" is never added, so after the
    // loop length is the total shown in the status bar.
    double length = 0, highest = 0;
    for (int i = 0; i < rows.size(); ++i) {
        const double geo = rows[i][2], glubina = rows[i][1];
        EXPECT_DOUBLE_EQ(profile.GetY(i), geo - glubina) << i;
        EXPECT_LT(profile.GetY(i), level.GetY(i)) << "a well's crown lies under the ground " << i;
        EXPECT_DOUBLE_EQ(level.GetY(i), geo) << i;
        EXPECT_DOUBLE_EQ(profile.GetX(i), length) << i;
        // The table has a column per pipe, not per point, so the last point has no cell. Index 2
        // within a column is the "h/D" row.
        if (i + 1 < rows.size()) {
            length += rows[i][3];
            EXPECT_EQ(grid.Grid().Cells()[i][2], Fixed(rows[i][0], 1)) << i;
        }
        highest = std::max({highest, profile.GetY(i), level.GetY(i)});
    }
    EXPECT_GT(profile.HD(0), 0) << "the main carries the houses' water";
    EXPECT_EQ(w->StatusPanels[0]->text(), QStringLiteral("Количество точек: %1").arg(rows.size()));
    // This panel keeps the dot of QString::number whatever the locale, unlike the total length
    // below, whose dot is replaced by the locale's sign.
    EXPECT_EQ(w->StatusPanels[1]->text(), QStringLiteral("Максимальный напор: ") + QString::number(highest, 'f', 1));
    // The 'g' format drops trailing zeros after the rounding: 512.36 shows as 512.4 and 512.04 as
    // 512, without ".0".
    EXPECT_EQ(w->StatusPanels[2]->text(),
        QStringLiteral("Суммарная длина: ") +
            QString::number(std::round(length * 10) / 10, 'g', 15).replace('.', QLocale().decimalPoint()))
        << "the length to a tenth of a metre";
    EXPECT_EQ(w->StatusPanels[3]->text(), QStringLiteral("Тип графика:")) << "the last panel keeps its text";
    EXPECT_TRUE(w->windowTitle().startsWith(QStringLiteral("Профиль -> ")));
    EXPECT_EQ(grid.Grid().ColCount(), rows.size() - 1);
    // The form sits inside another widget, and it is that one which must be maximised. The wait
    // lets the event loop handle the resize before anything is painted.
    w->parentWidget()->showMaximized();
    QTest::qWait(50);
    // Every label of the profile and its table whole, none over another, none out of sight.
    TPaintedTexts painted;
    // The text recorder already exists at this point, so the repaint is what fills it. Cut() must
    // then list no label as badly placed.
    grid.RepaintAll();
    const QImage whole = Picture(w);
    SaveArtefact(whole, QStringLiteral("drain-profile.png"));
    EXPECT_TRUE(painted.Cut().isEmpty()) << S(painted.Cut().join(QLatin1Char('\n')));

    // A table cell tells its value.
    fClient.Boxes.Texts.clear();
    TPezoGridControl* cells = grid.Grid().Grid();
    const QRect cell = cells->CellRect(0, 1);
    // An empty rectangle would mean the cell is not visible, and the click would miss it.
    ASSERT_FALSE(cell.isEmpty());
    QTest::mouseClick(cells, Qt::LeftButton, Qt::NoModifier, cell.center());
    ASSERT_EQ(fClient.Boxes.Texts.size(), 1);
    EXPECT_EQ(fClient.Boxes.Texts[0], QStringLiteral("Диаметр: ") + cells->Cell(0, 1));

    // Paged: five points a page.
    ASSERT_TRUE(Click(w->OneCheck));
    const int pages = grid.Pages();
    // Neighbouring pages share their border point, so five points a page means four new pipes. The
    // pipes, one fewer than the points, are divided by 4 and rounded up: 6 points give (5 + 3) / 4
    // = 2 pages, 10 points give (9 + 3) / 4 = 3.
    EXPECT_EQ(pages, (int(rows.size()) - 1 + 3) / 4);
    ASSERT_TRUE(Click(w->BitBtn8));
    EXPECT_EQ(w->PageEdit->text(), QStringLiteral("2 из %1").arg(pages));
    // Drops the texts of the whole profile, so that only those of the second page are judged.
    painted.Clear();
    grid.RepaintAll();
    const QImage page2 = Picture(w);
    SaveArtefact(page2, QStringLiteral("drain-profile-page2.png"));
    EXPECT_TRUE(painted.Cut().isEmpty()) << S(painted.Cut().join(QLatin1Char('\n')));
    EXPECT_GT(DifferingPixels(whole, page2), 1000);
    // Back to the unpaged view, otherwise the comparison with the first picture below would differ
    // because of the page and not the labels.
    ASSERT_TRUE(Click(w->OneCheck));

    // The profile's labels off change the picture; the table's "h/D" row goes with its item.
    ASSERT_TRUE(PickMenuItem(w, QStringLiteral("Вид|Метки на профиле")));
    QTest::qWait(20);
    EXPECT_FALSE(profile.Marks());
    EXPECT_GT(DifferingPixels(whole, Picture(w)), 100);
    ASSERT_TRUE(PickMenuItem(w, QStringLiteral("Таблица|h/D")));
    QTest::qWait(20);
    EXPECT_EQ(grid.Grid().VisibleRows(), 2);
    ASSERT_TRUE(PickMenuItem(w, QStringLiteral("Таблица|h/D")));
    QTest::qWait(20);
    EXPECT_EQ(grid.Grid().VisibleRows(), 3);

    // The metafile "Сохранить на диск" writes, ".emf" added.
    const QString typed = fDir.filePath(QStringLiteral("profile"));
    // The answer is queued before the menu item is picked, because the file dialog takes it while
    // the command runs. The name has no extension, so finding "profile.emf" proves it was added.
    fClient.Boxes.Script = {TDialogAnswer::File(typed)};
    ASSERT_TRUE(PickMenuItem(w, QStringLiteral("Пьезометр|Сохранить на диск")));
    QTest::qWait(20);
    QFile emf(typed + QStringLiteral(".emf"));
    ASSERT_TRUE(emf.open(QIODevice::ReadOnly));
    EXPECT_GT(emf.size(), 1000);

    // A run rebuilds the open profile: a longer first pipe shows in the total length, a surveyed
    // length of many decimals as a length is read, to a tenth of a metre.
    const QString before = w->StatusPanels[2]->text();
    // The change goes straight to the database and the same window is read again after the run,
    // never reopened. The long decimal tail tests the rounding: 512.4 + 100.0215047548 =
    // 612.4215047548 must show as 612.4.
    ASSERT_TRUE(
        fServer.Sql(QStringLiteral("UPDATE section_params SET DlinaP = DlinaP + 100.0215047548 WHERE IdSection = %1")
                        .arg(w->Route().value(0).Id2d)));
    ASSERT_TRUE(Run(f));
    const QString after = w->StatusPanels[2]->text();
    EXPECT_NE(after, before);
    // Allows a whole number or exactly one decimal, with either separator, up to the end of the
    // text.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Суммарная длина: \\d+([.,]\\d)?$")).match(after).hasMatch())
        << S(after);
}

TEST_F(DrainProfileTest, TwoWindowsStayApartAndTheListsFollowTheSourcesButton)
{
    TMainCForm* f = OpenDrain();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(Run(f));
    TDrainPezoForm* a = OpenProfile(f);
    TDrainPezoForm* b = OpenProfile(f);
    ASSERT_TRUE(a && b && a != b);
    // The end list holds the houses, the start list the plant, the wells and the houses.
    ASSERT_GE(a->KUEdit->findData(QString::number(fHouse)), 0);
    // findData returns -1 for an absent item, so "at least 0" means listed and "below 0" means not
    // listed. The item data are ids kept as strings.
    EXPECT_GE(a->NUEdit->findData(QString::number(ActiveIstok.Id)), 0);
    EXPECT_GE(a->NUEdit->findData(QString::number(fHouse)), 0);
    EXPECT_LT(a->KUEdit->findData(QString::number(ActiveIstok.Id)), 0);
    ASSERT_TRUE(Choose(a->NUEdit, QString::number(ActiveIstok.Id)));
    ASSERT_TRUE(Choose(a->KUEdit, QString::number(fHouse)));
    ASSERT_TRUE(Click(FindButton(a, QStringLiteral("построить"))));
    // A profile built from the two lists is not in route mode, in contrast to the one built from
    // points picked on the scheme.
    EXPECT_FALSE(a->RouteMode());
    TProfileSeries& profile = a->DrainChartGrid->ProfileSer();
    const int n = profile.XCount();
    ASSERT_GT(n, 2);
    // The house has no depth: its pipe level is its ground level.
    EXPECT_DOUBLE_EQ(ServerRows(fHouse).last()[1], 0);
    // With depth 0 the pipe level is Geo - 0, so at the last point both curves meet.
    EXPECT_DOUBLE_EQ(profile.GetY(n - 1), a->DrainChartGrid->Chart().LevelSer().GetY(n - 1));
    // "Максимальный напор" is the highest of the pipe's and the terrain's levels.
    EXPECT_EQ(a->StatusPanels[1]->text(),
        QStringLiteral("Максимальный напор: ") +
            QString::number(std::max(profile.MaxYVal(), a->DrainChartGrid->Chart().LevelSer().MaxYVal()), 'f', 1));
    // The second window has built nothing, so a point here would mean that the two share chart
    // data.
    EXPECT_EQ(b->DrainChartGrid->ProfileSer().XCount(), 0);

    // "Показать на схеме" selects the first window's pipes only.
    ASSERT_TRUE(PickMenuItem(b, QStringLiteral("Пьезометр|Маршрут|Показать на схеме")));
    // The empty window goes first, while no pipe is selected. In the other order the first
    // window's pipes would already be selected and the count of 0 would prove nothing.
    QTest::qWait(20);
    int selected = 0;
    for (int i = 0; i < PipeArr->Length(); ++i)
        selected += PipeArr->GetObj(i)->IsSelected() ? 1 : 0;
    EXPECT_EQ(selected, 0);
    ASSERT_TRUE(PickMenuItem(a, QStringLiteral("Пьезометр|Маршрут|Показать на схеме")));
    QTest::qWait(20);
    int onRoute = 0;
    // Route entries without a positive Id2d, or whose id PipeArr does not know, are passed over.
    // The count after the loop makes sure that more than one pipe was really checked.
    for (const TMarshrut& m : a->Route())
        if (m.Id2d > 0)
            if (TPipe* p = PipeArr->Find(m.Id2d)) {
                EXPECT_TRUE(p->IsSelected()) << m.Id2d;
                ++onRoute;
            }
    EXPECT_GT(onRoute, 1);

    // The sources' button: the start list holds only sources, the end list keeps its items.
    const int ends = a->KUEdit->count();
    ASSERT_TRUE(Click(a->IstBtn));
    // With an empty list the loop below would pass without checking a single item.
    ASSERT_GT(a->NUEdit->count(), 0);
    for (int i = 0; i < a->NUEdit->count(); ++i)
        EXPECT_EQ(Sql(QStringLiteral("SELECT Tip FROM scheme_rows WHERE Id = %1").arg(a->NUEdit->itemData(i).toInt()))
                      .toInt() >= 71,
            true)
            << S(a->NUEdit->itemText(i));
    EXPECT_EQ(a->KUEdit->count(), ends);

    // A typed start or end that names no item is refused before anything is asked.
    const auto build = [&](const QString& start, const QString& end) {
        // Messages of the previous attempt are dropped first, so value(0) is this attempt's first
        // message, or an empty string if none appeared.
        fClient.Boxes.Texts.clear();
        TypeInto(b->NUEdit->lineEdit(), start);
        TypeInto(b->KUEdit->lineEdit(), end);
        Click(FindButton(b, QStringLiteral("построить")));
        return fClient.Boxes.Texts.value(0);
    };
    // Houses stand in both lists, so an item text from the end list is valid in the start field
    // too. That lets each refusal be reached alone: bad start, bad end, then two valid but equal
    // ones.
    const QString item = b->KUEdit->itemText(0);
    EXPECT_EQ(
        build(QStringLiteral("нет такой точки"), item), QStringLiteral("Не задана начальная точка для построения"));
    EXPECT_EQ(
        build(item, QStringLiteral("нет такой точки")), QStringLiteral("Не задана конечная точка для построения"));
    EXPECT_EQ(build(item, item), QStringLiteral("Выберите, пожалуйста, разные объекты"));
    EXPECT_EQ(b->DrainChartGrid->ProfileSer().XCount(), 0);
}

TEST_F(DrainProfileTest, ThePipeTableShowsTheStoredManningResultsExportsAndPrints)
{
    TMainCForm* f = OpenDrain();
    ASSERT_NE(f, nullptr);
    // The house gives 72 m³/h (20 l/s) through 300 mm at 0.005 without roughness (n 0.013).
    ASSERT_TRUE(fServer.Sql(QStringLiteral("UPDATE section_params SET DiamV_P = 300, SherP = 0, Uklon = 0.005, "
                                           "UchType = 1 WHERE IdSection = %1")
                                .arg(fService)));
    // 72 m³/h divided by 3.6 is the 20 l/s expected in the table. Both updates must precede the
    // run, which calculates from them.
    ASSERT_TRUE(fServer.Sql(
        QStringLiteral("UPDATE potr_systems SET Rashod = 72 WHERE IdPotr = %1 AND SysType = 11").arg(fHouse)));
    ASSERT_TRUE(Run(f));
    TResultTableForm* w = OpenTable(f, QStringLiteral("acResUchastki"), QStringLiteral("UchResDrainForm"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Результаты -> Трубопроводы"));
    TResTreeModel& m = w->Model();
    // Counted from the stored results, so the table is compared with the run itself and not with a
    // fixed number that depends on the demo town.
    const int pipes = Sql(QStringLiteral("SELECT count(*) FROM calc_pipes WHERE IdIstok = %1 AND IdNetwork = %2")
                              .arg(ActiveIstok.Id)
                              .arg(kDrainNetwork))
                          .toInt();
    ASSERT_EQ(m.rowCount(), 1) << "the active plant alone";
    ASSERT_EQ(m.rowCount(m.index(0, 0)), pipes);
    EXPECT_EQ(m.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Диаметр, мм внутренний"));
    const int row = RowOf(*w, fService);
    ASSERT_GE(row, 0);
    const int node = m.NodeOf(Child(*w, row));
    // Texts for columns 3 to 9. Flowing full, the pipe has a hydraulic radius of 0.3 / 4 = 0.075
    // m, a speed of 0.075^(2/3) · √0.005 / 0.013 ≈ 0.97 m/s and a flow of about 68 l/s. 20 l/s is
    // some 29 % of that, which Manning's formula gives at a filling of 0.37 with a speed of 0.84
    // m/s.
    const QStringList expected = {QStringLiteral("300"), QString(), QStringLiteral("лоток"), Fixed(0.005, 4),
        Fixed(20, 2), Fixed(0.84, 2), Fixed(0.37, 2)};
    for (int c = 3; c <= 9; ++c)
        if (!expected[c - 3].isEmpty())
            EXPECT_EQ(m.CellText(node, c), expected[c - 3]) << c;
    EXPECT_EQ(m.CellText(node, 12), QString());
    SaveArtefact(Picture(w->parentWidget() ? w->parentWidget() : w), QStringLiteral("result-UchResDrainForm.png"));

    // Closed only at exactly 1; a length of 0 has no specific loss; the nominal diameters.
    const int other = m.Node(m.NodeOf(Child(*w, row == 0 ? 1 : 0))).Id;
    // The stored rows are changed without a new run, so the refresh must read them from the
    // database. The service pipe gets exactly 1 and length 0, the other pipe 0.5, which must leave
    // its state column blank.
    ASSERT_TRUE(fServer.Sql(QStringLiteral("UPDATE calc_pipes SET StepP = 1 WHERE IdElem = %1; UPDATE calc_pipes SET "
                                           "StepP = 0.5 WHERE IdElem = %2; UPDATE section_params SET DlinaP = 0 WHERE "
                                           "IdSection = %1")
                                .arg(fService)
                                .arg(other)));
    ParamSet.Tables.IspDiam = 1;
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Обновить"))));
    EXPECT_EQ(m.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Диаметр, мм условный"));
    // Looked up anew because the refresh reloads the table, and the node found before it need not
    // be valid any more.
    const int closed = m.NodeOf(Child(*w, RowOf(*w, fService)));
    EXPECT_EQ(m.CellText(closed, 12), QStringLiteral("закр"));
    // A loss per metre cannot be divided by a length of 0, so the cell shows zero.
    EXPECT_EQ(m.CellText(closed, 11), Fixed(0, 2));
    EXPECT_EQ(m.CellText(m.NodeOf(Child(*w, RowOf(*w, other))), 12), QString());

    // Show on scheme: the focused section.
    TShownObjects shown;
    // Puts a recorder in the place of the scheme window service, so the click leaves the id it
    // asked to show in shown.Shown.
    TServiceRegistration<ISchemWindowService> reg(&shown);
    w->Tree()->setCurrentIndex(Child(*w, RowOf(*w, fService)));
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Показать"))));
    ASSERT_EQ(shown.Shown.size(), 1);
    EXPECT_EQ(shown.Shown[0].first, fService);

    // The spreadsheet: the tree's captions, a row per node, the source row shaded.
    const QString path = fDir.filePath(QStringLiteral("drain.xlsx"));
    fClient.Boxes.Script.push_back(TDialogAnswer::File(path));
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Экспорт"))));
    // When the external reader gives no result, the content checks are left out and the test goes
    // on.
    if (const std::optional<TReadSheet> sheet = ReadSheetExternally(path, QStringLiteral("xlsx"))) {
        ASSERT_TRUE(sheet->Error.isEmpty()) << S(sheet->Error);
        EXPECT_EQ(sheet->Cell(0, 9).value(QStringLiteral("v")).toString(), QStringLiteral("h/D"));
        EXPECT_EQ(sheet->Cell(0, 3).value(QStringLiteral("v")).toString(), QStringLiteral("Диаметр, мм условный"));
        // One row of captions plus a row per node, the source being a node too. Hence row 1 is the
        // source's, the one that must have a fill.
        EXPECT_EQ(sheet->RowCount(), 1 + m.NodeCount());
        EXPECT_FALSE(sheet->Cell(1, 0).value(QStringLiteral("fill")).toString().isEmpty());
    }

    // Only the selected ones: nothing selected leaves the plant's row alone.
    ASSERT_TRUE(Click(Find<QToolButton>(w, QStringLiteral("ShowSelBtn"))));
    EXPECT_EQ(m.rowCount(), 1);
    EXPECT_EQ(m.rowCount(m.index(0, 0)), 0);
    ASSERT_TRUE(Click(Find<QToolButton>(w, QStringLiteral("ShowSelBtn"))));
    // The filter is off again before printing, so the print has pipe rows in which "лоток" can be
    // found.
    EXPECT_EQ(m.rowCount(m.index(0, 0)), pipes);

    // The print: no velocity column.
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Печать"))));
    ASSERT_NE(PreviewForm, nullptr);
    EXPECT_EQ(PreviewForm->windowTitle(), QStringLiteral("Результаты - Трубопроводы"));
    const QString pdf = fDir.filePath(QStringLiteral("drain-pipes.pdf"));
    ASSERT_TRUE(PreviewForm->SaveTo(pdf, 0));
    const std::optional<QString> text = PdfText(pdf);
    // Ends the test here and reports it as skipped, so neither the text checks nor the saved page
    // image follow. The checks above have already run.
    if (!text)
        GTEST_SKIP() << "no pdftotext";
    for (const QString& t : {QStringLiteral("Результаты гидравлического расчета"), QStringLiteral("Трубопроводы"),
             QStringLiteral("h/D"), QStringLiteral("лоток"), ActiveIstok.Caption, QStringLiteral("Страница: 1")})
        EXPECT_TRUE(text->contains(t)) << S(t);
    EXPECT_FALSE(text->contains(QStringLiteral("Скорость")));
    PdfPageToPng(pdf, 1, ArtefactsDir() + QStringLiteral("/result-UchResDrainForm-print.png"));
}

TEST_F(DrainProfileTest, TheConsumerTableWarnsWhereTheWaterReachesTheGround)
{
    TMainCForm* f = OpenDrain();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(Run(f));
    // The ids come as strings in a fixed order, so the first two name the same consumers in the
    // update, the colour checks and the flow query.
    const QStringList consumers = fServer.SqlRows(
        QStringLiteral("SELECT n.IdElem FROM calc_nodes n JOIN scheme_rows r ON r.Id = n.IdElem WHERE n.IdIstok = %1 "
                       "AND n.IdNetwork = %2 AND r.Tip = 1 ORDER BY n.IdElem")
            .arg(ActiveIstok.Id)
            .arg(kDrainNetwork));
    ASSERT_GE(consumers.size(), 2);
    // One at its ground level exactly, one a centimetre under it.
    ASSERT_TRUE(
        fServer.Sql(QStringLiteral("UPDATE calc_nodes SET Napor = Geo WHERE IdElem = %1 AND IdNetwork = %3; "
                                   "UPDATE calc_nodes SET Napor = Geo - 0.01 WHERE IdElem = %2 AND IdNetwork = %3")
                        .arg(consumers[0], consumers[1])
                        .arg(kDrainNetwork)));
    // Opened only after the update and without another run, which would store heads of its own and
    // lose the two prepared cases.
    TResultTableForm* w = OpenTable(f, QStringLiteral("acResDrainPotr"), QStringLiteral("PotrDrainResForm"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Результаты -> Потребители (водоотведение)"));
    TResTreeModel& m = w->Model();
    ASSERT_EQ(m.rowCount(m.index(0, 0)), consumers.size());
    const auto colour = [&](const QString& id, int col) {
        // The background is asked for by id and not by row number, so the check does not depend on
        // how the table sorts its consumers.
        return m.data(Child(*w, RowOf(*w, id.toInt()), col), Qt::BackgroundRole).value<QColor>();
    };
    // The limit itself counts as a warning: with Geo 120.00 a head of 120.00 is red and 119.99
    // stays white. All four columns are tested because the whole row takes the colour.
    for (int col = 0; col < 4; ++col) {
        EXPECT_EQ(colour(consumers[0], col), QColor(255, 150, 150)) << col;
        EXPECT_EQ(colour(consumers[1], col), QColor(Qt::white)) << col;
    }
    const int node = m.NodeOf(Child(*w, RowOf(*w, consumers[1].toInt())));
    const double flow = Sql(QStringLiteral("SELECT Rashod_F FROM calc_nodes WHERE IdElem = %1 AND IdNetwork = %2")
                                .arg(consumers[1])
                                .arg(kDrainNetwork))
                            .toDouble();
    // A zero flow would make the comparison of the cell below weak, as an unfilled value could
    // also show as zero.
    EXPECT_GT(flow, 0);
    EXPECT_EQ(m.CellText(node, 2), Fixed(flow, 2));
    SaveArtefact(Picture(w->parentWidget() ? w->parentWidget() : w), QStringLiteral("result-PotrDrainResForm.png"));

    const QString path = fDir.filePath(QStringLiteral("drain-potr.xlsx"));
    fClient.Boxes.Script.push_back(TDialogAnswer::File(path));
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Экспорт"))));
    if (const std::optional<TReadSheet> sheet = ReadSheetExternally(path, QStringLiteral("xlsx"))) {
        ASSERT_TRUE(sheet->Error.isEmpty()) << S(sheet->Error);
        EXPECT_EQ(sheet->Cell(0, 3).value(QStringLiteral("v")).toString(), QStringLiteral("Напор (факт), м"));
        EXPECT_EQ(sheet->RowCount(), 1 + m.NodeCount());
    }

    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Печать"))));
    ASSERT_NE(PreviewForm, nullptr);
    EXPECT_EQ(PreviewForm->windowTitle(), QStringLiteral("Результаты - Потребители: Водоотведение"));
    const QString pdf = fDir.filePath(QStringLiteral("drain-potr.pdf"));
    ASSERT_TRUE(PreviewForm->SaveTo(pdf, 0));
    const std::optional<QString> text = PdfText(pdf);
    if (!text)
        GTEST_SKIP() << "no pdftotext";
    for (const QString& t : {QStringLiteral("Потребители: Водоотведение"), QStringLiteral("Геодезия, м"),
             QStringLiteral("Напор на вводе абс., м"), ActiveIstok.Caption})
        EXPECT_TRUE(text->contains(t)) << S(t);
    EXPECT_FALSE(text->contains(QStringLiteral("Скорость")));
    PdfPageToPng(pdf, 1, ArtefactsDir() + QStringLiteral("/result-PotrDrainResForm-print.png"));
}

} // namespace
