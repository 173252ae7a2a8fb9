// The piezometric graph window in the whole client against the demo town after a heating run:
// a route picked on the scheme and built by the route command, a build between two points of
// the lists, excess and absolute heads, the comparison kept through a rebuild after "Расчет",
// two windows apart, the refusals, the route files, the print and the metafile.

#include "CaptionFit.h"
#include "DemoClientFixture.h"
#include "ExternalReaders.h"
#include "RouteActions.h"
#include "UserActions.h"

#include "pezo/chart/PezoGridControl.h"
#include "pezo/graph/PezoCalls.h"
#include "pezo/graph/PezoForm.h"
#include "pezo/graph/RouteFile.h"
#include "platform/remote/ClientDataSet.h"
#include "scheme/arrays/SchemArrays.h"
#include "scheme/objects/Pipe.h"
#include "scheme/objects/Potreb.h"
#include "scheme/objects/Sources.h"
#include "shell/MainWindows.h"
#include "shell/ParamSet.h"
#include "shell/WaitForm.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QMimeData>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtEndian>

using namespace route_test;
using namespace ui_test;

namespace {

// The network's id, used both as the item data looked up in NetworksCB and as IdNetwork in the
// queries on calc_nodes.
constexpr int kHeating = 1;

// The helpers depend on one another in this order: OpenCalculated sets the active network, source
// and contour and runs the calculation, FarConsumer reads those globals and the stored heads, and
// OpenGraph and BuildByPoints then work on the opened client. FarConsumer called before a run
// would have no calculated nodes of its own to choose from.
class PezoFormTest : public TDemoClientTest
{
protected:
    void SetUp() override
    {
        TDemoClientTest::SetUp();
        // ParamSet is global, so it is copied here and put back in TearDown; settings changed by
        // one test do not reach the next.
        fSettings = ParamSet;
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the file tests do not
        // write to an unusable folder.
        ASSERT_TRUE(fDir.isValid());
    }
    void TearDown() override
    {
        // Graphs returns a list of its own, so closing windows inside the loop does not disturb
        // the iteration.
        for (TPezoForm* w : Graphs())
            w->close();
        // PezoWay is global and a new graph window starts with its points, as the route file test
        // shows with PWay. Points left here would turn up in the next test's windows.
        PezoWay.clear();
        TDemoClientTest::TearDown();
        ParamSet = fSettings;
    }

    // The demo's opening contour on the heating network, the first boiler house active, its
    // network calculated.
    TMainCForm* OpenCalculated()
    {
        TMainCForm* f = ShowActiveClient();
        if (!f)
            return nullptr;
        // The combo box is set by item data, not by position, so the order of the networks in the
        // list does not matter.
        f->NetworksCB->setCurrentIndex(f->NetworksCB->findData(kHeating));
        f->NetworksCBChange();
        f->SetActiveIstok(0, obKotel);
        // The conditions are tested left to right: the calculation is triggered after the network
        // and the source have proved to be the wanted ones. The null result is stopped by the
        // caller's ASSERT_NE.
        if (ActiveNetwork.Id != kHeating || ActiveIstok.Id <= 0 || !Trigger(f->Action(QStringLiteral("acDoRaschet"))))
            return nullptr;
        return f;
    }
    static QList<TPezoForm*> Graphs()
    {
        // Without a main window the list is empty, so TearDown can call this after a set-up that
        // failed early.
        return MainCForm ? MainCForm->findChildren<TPezoForm*>() : QList<TPezoForm*>();
    }
    // A new empty graph window as the "Пьезометр" command opens it.
    TPezoForm* OpenGraph(TMainCForm* f)
    {
        // The windows are noted before the command, and the one that was not among them is the new
        // one. Other graphs may be open already, so neither the count nor the position in the list
        // would identify it.
        const QList<TPezoForm*> before = Graphs();
        if (!Trigger(f->Action(QStringLiteral("acPezometr"))))
            return nullptr;
        for (TPezoForm* w : Graphs())
            if (!before.contains(w))
                return w;
        return nullptr;
    }
    // The rows of the server's route between two points (the fixture's choice of points).
    int RouteLength(int from, const QString& to)
    {
        // The rows go through the client's own dataset, which is closed before the call and again
        // after counting, so no route rows of this helper stay open in it.
        TClientDataSet& ds = *Dm->cdsSpisok;
        ds.Close();
        // Local copies are passed, so whatever the call does with its arguments, the active source
        // and network stay as they are. The points go as one comma-separated text: from 12 to
        // "345" gives "12,345".
        int source = ActiveIstok.Id, network = ActiveNetwork.Id;
        PezoCalls::Pezometr(*Dm->SConnection1, source, network, 0, QString::number(from) + QLatin1Char(',') + to);
        ds.Open();
        const int n = ds.RecordCount();
        ds.Close();
        return n;
    }
    // The loaded consumer of the opening contour fed by the active boiler house that lies
    // farthest along the network from it.
    TPotreb* FarConsumer()
    {
        // Candidates have a positive supply head, and at most 40 are taken in order of id, because
        // each one that passes the filter below costs a route call to the server.
        const QStringList ids = fServer.SqlRows(QStringLiteral(
            "SELECT n.IdElem FROM calc_nodes n JOIN scheme_rows r ON r.Id = n.IdElem WHERE "
            "n.IdIstok = %1 AND n.IdNetwork = %2 AND r.Tip = 1 AND n.NaporP > 0 ORDER BY n.IdElem LIMIT 40")
                                                    .arg(ActiveIstok.Id)
                                                    .arg(kHeating));
        TPotreb* best = nullptr;
        int length = 0;
        for (const QString& id : ids) {
            TPotreb* p = PotrebArr ? PotrebArr->Find(id.toInt()) : nullptr;
            // The query knows nothing of what the client has loaded. Consumers missing from
            // PotrebArr or lying in another contour are passed over, as the tests pick the result
            // on the open scheme.
            if (!p || p->IdKontur() != ActiveKontur.Id)
                continue;
            const int n = RouteLength(ActiveIstok.Id, id);
            // The comparison is strict, so of equal routes the first in the query's order stays:
            // lengths 7, 9, 9 give the second consumer. Starting from 0 keeps an empty route from
            // being chosen; with no candidate the result is null.
            if (n > length) {
                length = n;
                best = p;
            }
        }
        return best;
    }
    static QList<double> Heads(TPodObrSeries& s)
    {
        // The values are copied out, so a list taken before a rebuild or a change of head type can
        // be compared with the series afterwards.
        QList<double> r;
        for (int i = 0; i < s.YCount(); ++i)
            r.append(s.GetY(i));
        return r;
    }
    // Builds the window between the active boiler house and the consumer's first end code.
    bool BuildByPoints(TPezoForm* w, TPotreb* consumer)
    {
        // The start is found by the source's id, while the end list holds codes made of a prefix,
        // an underscore and an id, so the end has to be searched for below.
        if (!Choose(w->NUEdit, QString::number(ActiveIstok.Id)))
            return false;
        QString end;
        // The underscore is part of the match: for consumer 12 a code ending in "_12" fits and one
        // ending in "_112" does not. The loop stops at the first fitting code; if there is none,
        // the button is not pressed and the result is false.
        for (int i = 0; i < w->KUEdit->count() && end.isEmpty(); ++i)
            if (w->KUEdit->itemData(i).toString().endsWith(QLatin1Char('_') + QString::number(consumer->Id())))
                end = w->KUEdit->itemData(i).toString();
        return !end.isEmpty() && Choose(w->KUEdit, end) && Click(FindButton(w, QStringLiteral("построить")));
    }
    QString Sql(const QString& q) const { return fServer.SqlRows(q).value(0); }

    TParamSet fSettings;
    QTemporaryDir fDir;
};

TEST_F(PezoFormTest, ARoutePickedOnTheSchemeBuildsTheGraphPagedAndInExcessHeads)
{
    TMainCForm* f = OpenCalculated();
    ASSERT_NE(f, nullptr);
    TKotel* kotel = KotelArr->Find(ActiveIstok.Id);
    TPotreb* consumer = FarConsumer();
    ASSERT_TRUE(kotel && consumer);
    // The same command starts and ends the picking, so it is triggered again after the two picks,
    // and the route must outlast that second trigger.
    ASSERT_TRUE(Trigger(f->Action(QStringLiteral("acPezoWay"))));
    PickOnScheme(kotel, obKotel);
    PickOnScheme(consumer, obPotr);
    ASSERT_EQ(PezoWay.size(), 2);
    EXPECT_EQ(PezoWay[0].idObj, kotel->Id());
    EXPECT_EQ(PezoWay[1].idObj, consumer->Id());

    // The picking ends; "По маршруту" builds along the route.
    ASSERT_TRUE(Trigger(f->Action(QStringLiteral("acPezoWay"))));
    ASSERT_EQ(PezoWay.size(), 2);
    ASSERT_TRUE(Trigger(f->Action(QStringLiteral("acPezoByPoints"))));
    // The route command opens its own window, so OpenGraph is not used here.
    ASSERT_EQ(Graphs().size(), 1);
    TPezoForm* w = Graphs().first();
    EXPECT_TRUE(w->RouteMode());
    TPezoChart& ch = w->PezoChartGrid->Chart();
    // The expected number of points comes from a separate server call between the same ends, not
    // from the window under test.
    const int points = RouteLength(kotel->Id(), QString::number(consumer->Id()));
    // Six points are the least that fill two pages of five with a shared point; the check also
    // covers the access to point index 4 below.
    ASSERT_GT(points, 5) << "a route long enough for two pages";
    EXPECT_EQ(ch.ForwardUch().XCount(), points);
    EXPECT_EQ(w->Route().size(), points);
    // The heads are those the run stored at both ends.
    const auto stored = [&](int id, const char* column) {
        return Sql(QStringLiteral("SELECT %1 FROM calc_nodes WHERE IdElem = %2 AND IdNetwork = %3")
                       .arg(QLatin1String(column))
                       .arg(id)
                       .arg(kHeating))
            .toDouble();
    };
    // The supply line is checked at its start and the return line at its end, so swapped series or
    // a reversed route would show.
    EXPECT_NEAR(ch.ForwardUch().GetY(0), stored(kotel->Id(), "NaporP"), 1e-9);
    EXPECT_NEAR(ch.BackUch().GetY(points - 1), stored(consumer->Id(), "NaporO"), 1e-9);
    EXPECT_GT(ch.ForwardUch().GetY(0), ch.ForwardUch().GetY(points - 1)) << "the supply head falls along the route";
    EXPECT_TRUE(w->windowTitle().startsWith(QStringLiteral("Пьезометр -> ")));
    EXPECT_EQ(w->StatusPanels[0]->text(), QStringLiteral("Количество точек: %1").arg(points));
    EXPECT_EQ(w->StatusPanels[3]->text(), QStringLiteral("Тип графика: Абсолютное давление"));
    // The table has a column for each section between neighbouring points, hence one fewer than
    // the points.
    EXPECT_EQ(w->PezoChartGrid->Grid().ColCount(), points - 1);
    w->parentWidget()->showMaximized();
    // The wait lets the enlarged window lay itself out and repaint before the picture that the
    // later ones are compared with.
    QTest::qWait(50);
    const QImage whole = Picture(w);
    SaveArtefact(whole, QStringLiteral("pezo-route.png"));

    // Paged: five points a page, the second page after the button.
    ASSERT_TRUE(Click(w->OneCheck));
    EXPECT_TRUE(w->BitBtn8->isEnabled());
    const int pages = w->PezoChartGrid->Pages();
    // Neighbouring pages share their border point, so a page of five points covers four sections,
    // and the count is points - 1 divided by 4, rounded up: 13 points give (12 + 3) / 4 = 3 pages,
    // 14 points give 16 / 4 = 4.
    EXPECT_EQ(pages, (points - 1 + 3) / 4);
    EXPECT_EQ(w->PageEdit->text(), QStringLiteral("1 из %1").arg(pages));
    ASSERT_TRUE(Click(w->BitBtn8));
    EXPECT_EQ(w->PageEdit->text(), QStringLiteral("2 из %1").arg(pages));
    // Page two starts at index 4, the fifth point, which also ends page one.
    EXPECT_DOUBLE_EQ(ch.BottomAxis().Minimum(), ch.ForwardUch().GetX(4));
    const QImage page2 = Picture(w);
    SaveArtefact(page2, QStringLiteral("pezo-page2.png"));
    EXPECT_GT(DifferingPixels(whole, page2), 1000);
    // Paging is switched off again, so the excess picture below differs from the whole one by its
    // heads and not by its page.
    ASSERT_TRUE(Click(w->OneCheck));

    // Excess heads: each head less its ground level, the terrain hidden.
    const QList<double> absolute = Heads(ch.ForwardUch());
    // The absolute heads are copied above before this switch, since the same series holds the
    // converted values afterwards.
    ASSERT_TRUE(PickMenuItem(w, QStringLiteral("Тип|Избыточное давление")));
    QTest::qWait(20);
    EXPECT_EQ(w->HeadType(), 1);
    EXPECT_FALSE(ch.LevelSer().Visible());
    // A head of 95 over ground at 60 becomes 35. A stored 0 means no head and has to stay 0, not
    // become -60.
    for (int i = 0; i < points; ++i)
        EXPECT_DOUBLE_EQ(ch.ForwardUch().GetY(i), absolute[i] == 0 ? 0 : absolute[i] - ch.LevelSer().GetY(i)) << i;
    EXPECT_EQ(w->StatusPanels[3]->text(), QStringLiteral("Тип графика: Избыточное давление"));
    const QImage excess = Picture(w);
    SaveArtefact(excess, QStringLiteral("pezo-excess.png"));
    EXPECT_GT(DifferingPixels(whole, excess), 1000);
}

TEST_F(PezoFormTest, ABuildByPointsSwitchesHeadsExactlyAndKeepsItsComparisonThroughARun)
{
    TMainCForm* f = OpenCalculated();
    ASSERT_NE(f, nullptr);
    // The consumer is chosen before its head is set to 0 below; afterwards the query's NaporP > 0
    // would leave it out.
    TPotreb* consumer = FarConsumer();
    ASSERT_NE(consumer, nullptr);
    // The consumer's supply head is gone: the line breaks there.
    ASSERT_TRUE(fServer.Sql(QStringLiteral("UPDATE calc_nodes SET NaporP = 0 WHERE IdElem = %1 AND IdNetwork = %2")
                                .arg(consumer->Id())
                                .arg(kHeating)));
    // The window is opened and built after the update, so the build reads the zero head.
    TPezoForm* w = OpenGraph(f);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->OneCheck->isEnabled()) << "until the first build";
    EXPECT_TRUE(w->Action(QStringLiteral("acAutoUpdate"))->isChecked());
    EXPECT_TRUE(w->Action(QStringLiteral("acOnAbs"))->isChecked());
    ASSERT_TRUE(BuildByPoints(w, consumer));
    TPezoChart& ch = w->PezoChartGrid->Chart();
    ASSERT_GT(ch.ForwardUch().XCount(), 1);
    EXPECT_FALSE(w->RouteMode());
    EXPECT_TRUE(w->OneCheck->isEnabled());
    // Both lines are kept as built, the reference for the return to absolute heads and for the
    // comparison copy.
    const QList<double> pod = Heads(ch.ForwardUch()), obr = Heads(ch.BackUch());

    // Excess twice converts once; absolute gives the heads back exactly.
    ASSERT_TRUE(PickMenuItem(w, QStringLiteral("Тип|Избыточное давление")));
    QTest::qWait(20);
    ASSERT_TRUE(PickMenuItem(w, QStringLiteral("Тип|Избыточное давление")));
    QTest::qWait(20);
    // A second conversion would subtract the ground twice: 95 over ground at 60 has to give 35,
    // not -25.
    EXPECT_DOUBLE_EQ(ch.ForwardUch().GetY(0), pod[0] - ch.LevelSer().GetY(0));
    // Confirms that the zero written on the server has reached the last point; without it the next
    // check would say nothing about missing heads.
    ASSERT_EQ(pod.last(), 0);
    EXPECT_EQ(ch.ForwardUch().GetY(int(pod.size()) - 1), 0) << "no head stays no head";
    ASSERT_TRUE(PickMenuItem(w, QStringLiteral("Тип|Абсолютное давление")));
    QTest::qWait(20);
    // The lists are compared exactly, without a tolerance. Adding the ground back to an excess
    // head could differ in the last bits through rounding, so the heads must come back as they
    // were.
    EXPECT_EQ(Heads(ch.ForwardUch()), pod);
    EXPECT_EQ(Heads(ch.BackUch()), obr);
    EXPECT_TRUE(ch.LevelSer().Visible());

    // A table cell tells its value and stays unselected.
    fClient.Boxes.Texts.clear();
    TPezoGridControl* grid = w->PezoChartGrid->Grid().Grid();
    const QRect cell = grid->CellRect(0, 4);
    // An empty rectangle would mean there is no cell to click, and its centre would send the click
    // elsewhere in the grid.
    ASSERT_FALSE(cell.isEmpty());
    QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, cell.center());
    ASSERT_EQ(fClient.Boxes.Texts.size(), 1);
    EXPECT_EQ(fClient.Boxes.Texts[0], QStringLiteral("Расход в подающей: ") + grid->Cell(0, 4));

    // The comparison copy survives the rebuild after a run and goes with a new end point.
    ASSERT_TRUE(PickMenuItem(w, QStringLiteral("Пьезометр|В память для сравнения")));
    QTest::qWait(20);
    EXPECT_EQ(Heads(ch.ForwardUch2()), pod);
    // A longer first section on the server shows in the total length after the rebuild.
    const QString length = w->StatusPanels[2]->text();
    // On an empty route value(0) gives a default item, so this check makes sure there is a real
    // section id for the update below.
    ASSERT_GT(w->Route().value(0).Id2d, 0);
    ASSERT_TRUE(fServer.Sql(QStringLiteral("UPDATE section_params SET DlinaP = DlinaP + 100, DlinaO = DlinaO + 100 "
                                           "WHERE IdSection = %1")
                                .arg(w->Route().value(0).Id2d)));
    // Nobody presses the build button here: the run itself has to refresh the open graph, and the
    // changed length text is the proof.
    ASSERT_TRUE(Trigger(f->Action(QStringLiteral("acDoRaschet"))));
    EXPECT_NE(w->StatusPanels[2]->text(), length) << "rebuilt after the run";
    // The count alone is compared for the main line, because the run calculates the heads anew and
    // they may differ from those kept in pod. The comparison line must still equal pod exactly.
    EXPECT_EQ(ch.ForwardUch().XCount(), pod.size());
    EXPECT_EQ(Heads(ch.ForwardUch2()), pod);
    EXPECT_TRUE(ch.ForwardUch2().Visible());
    // A different end point is typed and built by hand. This is the case that drops the
    // comparison, unlike the rebuild of the same route after a run.
    ASSERT_TRUE(TypeInto(w->KUEdit->lineEdit(), w->KUEdit->itemText(0)));
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("построить"))));
    EXPECT_EQ(ch.ForwardUch2().XCount(), 0);
}

// A run on another network leaves a graph of the heating network as it is: rebuilt there it
// would find no route and say that it could not be built.
TEST_F(PezoFormTest, ARunOnAnotherNetworkLeavesTheGraphAsItIs)
{
    TMainCForm* f = OpenCalculated();
    ASSERT_NE(f, nullptr);
    TPotreb* consumer = FarConsumer();
    ASSERT_NE(consumer, nullptr);
    TPezoForm* w = OpenGraph(f);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(BuildByPoints(w, consumer));
    const QList<double> pod = Heads(w->PezoChartGrid->Chart().ForwardUch());
    ASSERT_GT(pod.size(), 1);
    const int water = 3;
    // findData gives -1 for an absent network, and setting that index would leave the box with
    // nothing selected instead of switching networks.
    ASSERT_GE(f->NetworksCB->findData(water), 0);
    f->NetworksCB->setCurrentIndex(f->NetworksCB->findData(water));
    f->NetworksCBChange();
    fClient.Boxes.Texts.clear();
    IPezoFormsRefresh* refresh = FindService<IPezoFormsRefresh>();
    ASSERT_NE(refresh, nullptr);
    // The refresh is called directly through its service, so the test needs no calculation of the
    // other network.
    refresh->RefreshPezoForms();
    EXPECT_FALSE(fClient.Boxes.Texts.contains(QStringLiteral("График не удалось построить!")))
        << fClient.Boxes.Texts.join(QLatin1Char('|')).toStdString();
    // The missing message alone would also fit a graph that was silently emptied, so the heads are
    // compared as well.
    EXPECT_EQ(Heads(w->PezoChartGrid->Chart().ForwardUch()), pod);
}

TEST_F(PezoFormTest, TwoWindowsStayApart)
{
    TMainCForm* f = OpenCalculated();
    ASSERT_NE(f, nullptr);
    TPotreb* consumer = FarConsumer();
    ASSERT_NE(consumer, nullptr);
    TPezoForm* a = OpenGraph(f);
    TPezoForm* b = OpenGraph(f);
    // Both windows exist before the first build, so anything shared between them would show up in
    // the second one.
    ASSERT_TRUE(a && b && a != b);
    ASSERT_TRUE(BuildByPoints(a, consumer));
    EXPECT_GT(a->PezoChartGrid->Chart().ForwardUch().XCount(), 1);
    EXPECT_EQ(b->PezoChartGrid->Chart().ForwardUch().XCount(), 0);
    ASSERT_TRUE(PickMenuItem(a, QStringLiteral("Тип|Избыточное давление")));
    QTest::qWait(20);
    EXPECT_EQ(a->HeadType(), 1);
    // Head type 2 is absolute and 1 is excess; the second window keeps the type it opened with.
    EXPECT_EQ(b->HeadType(), 2);
    EXPECT_TRUE(b->Action(QStringLiteral("acOnAbs"))->isChecked());
    // "Показать на схеме" selects the first window's pipes only.
    ASSERT_TRUE(PickMenuItem(b, QStringLiteral("Пьезометр|Маршрут|Показать на схеме")));
    QTest::qWait(20);
    int selected = 0;
    for (int i = 0; i < PipeArr->Length(); ++i)
        selected += PipeArr->GetObj(i)->IsSelected() ? 1 : 0;
    EXPECT_EQ(selected, 0);
    ASSERT_TRUE(PickMenuItem(a, QStringLiteral("Пьезометр|Маршрут|Показать на схеме")));
    QTest::qWait(20);
    // Route items without a section id, and sections that PipeArr does not hold, are passed over.
    for (const TMarshrut& m : a->Route())
        if (m.Id2d > 0)
            if (TPipe* p = PipeArr->Find(m.Id2d))
                EXPECT_TRUE(p->IsSelected()) << m.Id2d;
}

TEST_F(PezoFormTest, RefusedBuildsSayWhy)
{
    TMainCForm* f = OpenCalculated();
    ASSERT_NE(f, nullptr);
    TPezoForm* w = OpenGraph(f);
    ASSERT_NE(w, nullptr);
    ASSERT_GT(w->NUEdit->count(), 1);
    // Types both ends, presses the build button and returns the first message shown, or an empty
    // string if there was none. The messages are cleared first, so the answer belongs to this
    // attempt.
    const auto build = [&](const QString& start, const QString& end) {
        fClient.Boxes.Texts.clear();
        for (auto [box, text] : {std::pair(w->NUEdit, start), std::pair(w->KUEdit, end)}) {
            TypeInto(box->lineEdit(), text);
            // For an empty text there is nothing to type, so the Delete key is pressed to clear
            // what the field held.
            if (text.isEmpty())
                QTest::keyClick(box->lineEdit(), Qt::Key_Delete);
        }
        Click(FindButton(w, QStringLiteral("построить")));
        return fClient.Boxes.Texts.value(0);
    };
    const QString item = w->KUEdit->itemText(0);
    EXPECT_EQ(build(QString(), item), QStringLiteral("Не задана начальная точка для построения графика"));
    // A text that matches no point counts as no point at all, hence the same message as for the
    // empty field.
    EXPECT_EQ(build(QStringLiteral("нет такой точки"), item),
        QStringLiteral("Не задана начальная точка для построения графика"));
    EXPECT_EQ(build(item, QString()), QStringLiteral("Не задана конечная точка для построения графика"));
    EXPECT_EQ(build(item, item), QStringLiteral("Выберите, пожалуйста, разные объекты"));
    // The sources' list: another district's boiler house reaches none of this one's points.
    ASSERT_TRUE(Click(w->IstBtn));
    // Takes the lowest id among the other boiler houses of the same model; the active one is left
    // out, as it does reach these points.
    const QString other = Sql(
        QStringLiteral("SELECT Id FROM scheme_rows WHERE Tip = 71 AND IdObject = %1 AND Id <> %2 ORDER BY Id LIMIT 1")
            .arg(ActiveObjectId)
            .arg(ActiveIstok.Id));
    const int at = w->NUEdit->findData(other);
    ASSERT_GE(at, 0) << "the sources' list names " << other.toStdString();
    EXPECT_EQ(build(w->NUEdit->itemText(at), item), QStringLiteral("График не удалось построить!"));
    // The status shows the zero with one decimal in the current locale, "0.0" or "0,0", so the
    // expected text takes the separator from QLocale.
    EXPECT_EQ(w->StatusPanels[1]->text(), QStringLiteral("Максимальный напор: 0") + QLocale().decimalPoint() + '0');

    // The server takes only ids and end codes of its own.
    for (const char* ids : {"", "12,abc", "12;1", "-5,7", "foo_12,7", "zav_,7", "12, 7", "99999999999,7"}) {
        int source = ActiveIstok.Id, network = ActiveNetwork.Id;
        EXPECT_ANY_THROW(PezoCalls::Pezometr(*Dm->SConnection1, source, network, 0, QLatin1String(ids))) << ids;
    }
}

// Under a comma-decimal locale the graph's head labels, its building tops and its status write
// their numbers with the comma its table uses.
TEST_F(PezoFormTest, UnderACommaLocaleTheLabelsAndTheStatusWriteCommas)
{
    // A default-constructed QLocale is a copy of the current default, so this object must be made
    // before the new default is set. Its destructor puts the old one back even when an ASSERT
    // leaves the test early.
    struct TLocale
    {
        QLocale Previous;
        ~TLocale() { QLocale::setDefault(Previous); }
    } restore;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    TMainCForm* f = OpenCalculated();
    ASSERT_NE(f, nullptr);
    TPotreb* consumer = FarConsumer();
    ASSERT_NE(consumer, nullptr);
    TPezoForm* w = OpenGraph(f);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(BuildByPoints(w, consumer));
    // The recorder has to exist before the window is drawn; the picture itself is dropped, as the
    // painting is wanted for its texts.
    ui_test::TPaintedTexts painted;
    (void)Picture(w);
    const QStringList graph = painted.All("graph");
    ASSERT_FALSE(graph.isEmpty());
    // At least one comma must be present, otherwise a graph without any decimal number would pass
    // the check for wrong separators.
    EXPECT_TRUE(std::any_of(graph.begin(), graph.end(), [](const QString& t) { return t.contains(QLatin1Char(',')); }))
        << graph.join(QLatin1Char('|')).toStdString();
    const QStringList wrong = ui_test::NumbersWithOtherSeparator(graph + ui_test::ShownTexts(*w));
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(w->StatusPanels[1]->text().contains(QLatin1Char(','))) << w->StatusPanels[1]->text().toStdString();
}

TEST_F(PezoFormTest, RouteFilesSaveLoadAndRefuse)
{
    TMainCForm* f = OpenCalculated();
    ASSERT_NE(f, nullptr);
    TKotel* kotel = KotelArr->Find(ActiveIstok.Id);
    TPotreb* consumer = FarConsumer();
    ASSERT_TRUE(kotel && consumer);
    // The route is set directly instead of being picked on the scheme; the new window takes it
    // over, as its PWay shows.
    PezoWay = {TPezoWay(kotel->Id(), 0, kotel->GetCaption(), obKotel),
        TPezoWay(consumer->Id(), 0, consumer->GetCaption(), obPotr)};
    TPezoForm* w = OpenGraph(f);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->PWay().size(), 2);

    // Saved with ".pmt" after a name ending in capitals.
    const QString typed = fDir.filePath(QStringLiteral("route.PMT"));
    // The dialog's answer is queued before the command, since the command asks for the file name
    // while it runs.
    fClient.Boxes.Script = {TDialogAnswer::File(typed)};
    ASSERT_TRUE(PickMenuItem(w, QStringLiteral("Пьезометр|Маршрут|Сохранить")));
    QTest::qWait(20);
    // The capital ending is not taken for the extension, so "route.PMT" is saved as
    // "route.PMT.pmt".
    QFile saved(typed + QStringLiteral(".pmt"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const std::optional<TRouteFile> route = ReadRouteFile(saved.readAll());
    ASSERT_TRUE(route.has_value());
    EXPECT_EQ(route->ModelId, ActiveObjectId);
    EXPECT_EQ(route->ModelCaption, Sql(QStringLiteral("SELECT Caption FROM models WHERE Id = %1").arg(ActiveObjectId)));
    EXPECT_EQ(route->KonturId, ActiveKontur.Id);
    EXPECT_FALSE(route->KonturPath.isEmpty());
    ASSERT_EQ(route->Points.size(), 2);
    EXPECT_EQ(route->Points[1].Id, consumer->Id());
    EXPECT_EQ(route->Points[1].Tip, quint8(obPotr));

    // Writes the route to a file, loads it in a fresh window and returns that window. The file
    // name is the first scripted answer and the answers in more follow it, in the order the
    // questions come. The checks inside are EXPECT, because GoogleTest's ASSERT cannot be used in
    // a function that returns a value.
    const auto load = [&](const TRouteFile& r, std::deque<TDialogAnswer> more = {}) {
        const QString path = fDir.filePath(QStringLiteral("load.pmt"));
        QFile out(path);
        // The same file name serves all the loads, so the former content is truncated.
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(WriteRouteFile(r));
        out.close();
        fClient.Boxes.Texts.clear();
        fClient.Boxes.Script = {TDialogAnswer::File(path)};
        for (const TDialogAnswer& a : more)
            fClient.Boxes.Script.push_back(a);
        TPezoForm* into = OpenGraph(f);
        EXPECT_TRUE(PickMenuItem(into, QStringLiteral("Пьезометр|Маршрут|Загрузить")));
        QTest::qWait(20);
        return into;
    };
    // Loaded: marked on the scheme and built along the route.
    TPezoForm* loaded = load(*route);
    EXPECT_TRUE(loaded->RouteMode());
    EXPECT_EQ(loaded->PezoChartGrid->Chart().ForwardUch().XCount(),
        RouteLength(kotel->Id(), QString::number(consumer->Id())));
    EXPECT_TRUE(kotel->OnWay() && consumer->OnWay());

    // Another model: its stored caption, and no route left.
    TRouteFile foreign = *route;
    // The shifted id no longer equals the active model's, and the made-up caption shows that the
    // message takes its name from the file.
    foreign.ModelId += 1000;
    foreign.ModelCaption = QStringLiteral("Чужая модель");
    load(foreign);
    // (the first text is the file dialog's folder)
    EXPECT_EQ(fClient.Boxes.Texts.value(1), QStringLiteral("Данный маршрут находится в объекте: Чужая модель"));
    // The load before this one left its route in PezoWay and its marks on the scheme; the refused
    // load has to remove both.
    EXPECT_TRUE(PezoWay.isEmpty());
    EXPECT_FALSE(kotel->OnWay());

    // A jumper's point is not found: No cancels, Yes blanks it and builds.
    TRouteFile jumper = *route;
    // The inserted point carries the boiler house's existing id under the jumper type, so it is
    // the pair of id and type that is not found.
    jumper.Points.insert(1, {kotel->Id(), quint8(obPeremuchka), QStringLiteral("перемычка")});
    load(jumper, {TDialogAnswer::Reject()});
    EXPECT_EQ(fClient.Boxes.Texts.value(1), QStringLiteral("Точка не найдена! Продолжить?"));
    EXPECT_EQ(fClient.Boxes.Texts.value(2), QStringLiteral("Загрузка отменена!"));
    EXPECT_TRUE(PezoWay.isEmpty());
    TPezoForm* blanked = load(jumper, {TDialogAnswer::Accept()});
    // The unknown point keeps its place in PezoWay with id 0, which makes three, while the
    // window's own route leaves it out and is built through the two real points.
    ASSERT_EQ(PezoWay.size(), 3);
    EXPECT_EQ(PezoWay[1].idObj, 0);
    EXPECT_EQ(blanked->PWay().size(), 2);
    EXPECT_GT(blanked->PezoChartGrid->Chart().ForwardUch().XCount(), 1);

    // A truncated file builds nothing.
    const QString cut = fDir.filePath(QStringLiteral("cut.pmt"));
    QFile out(cut);
    out.open(QIODevice::WriteOnly);
    // The last three bytes are cut off, so the file still begins correctly and the damage shows at
    // its end.
    out.write(WriteRouteFile(*route).chopped(3));
    out.close();
    fClient.Boxes.Texts.clear();
    fClient.Boxes.Script = {TDialogAnswer::File(cut)};
    TPezoForm* refused = OpenGraph(f);
    ASSERT_TRUE(PickMenuItem(refused, QStringLiteral("Пьезометр|Маршрут|Загрузить")));
    QTest::qWait(20);
    EXPECT_EQ(fClient.Boxes.Texts.value(1), QStringLiteral("Файл маршрута поврежден!"));
    // The load before left three points in PezoWay, so an empty route here shows that the damaged
    // file cleared them.
    EXPECT_TRUE(PezoWay.isEmpty());
    EXPECT_EQ(refused->PezoChartGrid->Chart().ForwardUch().XCount(), 0);
}

TEST_F(PezoFormTest, ThePrintAndTheMetafileHoldTheGraph)
{
    TMainCForm* f = OpenCalculated();
    ASSERT_NE(f, nullptr);
    TPotreb* consumer = FarConsumer();
    ASSERT_NE(consumer, nullptr);
    TPezoForm* w = OpenGraph(f);
    ASSERT_TRUE(w && BuildByPoints(w, consumer));

    const QString pdf = fDir.filePath(QStringLiteral("graph.pdf"));
    // The printer is turned to a PDF file, so the print button needs no device and the text can be
    // read back.
    w->Printer().setOutputFormat(QPrinter::PdfFormat);
    w->Printer().setOutputFileName(pdf);
    // The date stamp reads as every print's, whatever the desktop's language.
    const QLocale desktop;
    // The locale is changed just around the click and restored before the result is asserted, so a
    // failed print does not leave it changed for later tests.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const bool printed = Click(FindButton(w, QStringLiteral("печать")));
    QLocale::setDefault(desktop);
    ASSERT_TRUE(printed);
    const std::optional<QString> text = PdfText(pdf);
    ASSERT_TRUE(text.has_value());
    // Text extracted from a PDF may have line breaks and runs of spaces; simplified reduces them
    // to single spaces, and the point's caption gets the same treatment below.
    const QString simplified = text->simplified();
    EXPECT_TRUE(simplified.contains(QStringLiteral("График падения напоров")));
    EXPECT_TRUE(simplified.contains(w->NUEdit->currentText().simplified())) << simplified.toStdString();
    // The stamp needs two digits, two digits and four digits parted by dots, which the US English
    // short date, with its slashes, would not match.
    EXPECT_TRUE(simplified.contains(QRegularExpression(QStringLiteral("Распечатано: \\d\\d\\.\\d\\d\\.\\d{4}"))))
        << simplified.toStdString();
    // The same page as a picture of a landscape sheet at 200 dots per inch.
    QImage sheet(2339, 1654, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so it is filled before printing on it. The size is A4:
    // 297 / 25.4 * 200 gives 2339 and 210 / 25.4 * 200 gives 1654.
    sheet.fill(Qt::white);
    w->PezoChartGrid->Print(sheet, true);
    SaveArtefact(sheet, QStringLiteral("pezo-print.png"));

    // The metafile: an EMF header of 500 × 300 mm with the program's description.
    const QByteArray emf = w->Metafile();
    // The header fields read below end at byte 68, so this size keeps the fixed offsets inside the
    // array.
    ASSERT_GT(emf.size(), 200);
    const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(emf.constData() + at); };
    EXPECT_EQ(u32(0), 1u);
    // The signature " EMF" read as a little-endian number; the clipboard and the saved file are
    // checked for the same four bytes at offset 40.
    EXPECT_EQ(u32(40), 0x464D4520u);
    EXPECT_EQ(qint32(u32(24)), 0);
    // The frame is counted in hundredths of a millimetre, so 500 mm is 50000 and 300 mm is 30000.
    EXPECT_EQ(qint32(u32(32)), 50000);
    EXPECT_EQ(qint32(u32(36)), 30000);
    // The length is in UTF-16 characters, while the position is in bytes from the start of the
    // metafile.
    const quint32 descChars = u32(60), descAt = u32(64);
    ASSERT_GE(descChars, 10u);
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(emf.constData() + descAt), 10),
        QStringLiteral("Vedomir3.0"));

    // The clipboard gets the metafile and the same page as a picture.
    ASSERT_TRUE(PickMenuItem(w, QStringLiteral("Пьезометр|Скопировать в буфер")));
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->data(QStringLiteral("image/x-emf")).mid(40, 4), QByteArray(" EMF"));
    EXPECT_TRUE(copied->hasImage());

    // Saved to disk with ".emf" after a name that ends otherwise.
    const QString typed = fDir.filePath(QStringLiteral("graph.EMF"));
    fClient.Boxes.Script = {TDialogAnswer::File(typed)};
    ASSERT_TRUE(PickMenuItem(w, QStringLiteral("Пьезометр|Сохранить на диск")));
    QTest::qWait(20);
    // As with route files, the capital ending does not count: "graph.EMF" becomes "graph.EMF.emf".
    QFile file(typed + QStringLiteral(".emf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(44).mid(40, 4), QByteArray(" EMF"));
}

TEST_F(PezoFormTest, AFailedBuildLeavesTheWindowPaintingAndTellsTheUser)
{
    TMainCForm* f = OpenCalculated();
    ASSERT_NE(f, nullptr);
    // A route through an object the server does not know: the server refuses the call.
    TKotel* kotel = KotelArr->Find(ActiveIstok.Id);
    ASSERT_NE(kotel, nullptr);
    // The route is set directly, since an object that is not on the scheme cannot be picked there.
    PezoWay = {
        TPezoWay(kotel->Id(), 0, kotel->GetCaption(), obKotel), TPezoWay(987654, 0, QStringLiteral("?"), obUsel)};
    fClient.Boxes.Texts.clear();
    // The command itself still counts as carried out and the window opens; the refusal shows in
    // the messages and in the empty graph.
    ASSERT_TRUE(Trigger(f->Action(QStringLiteral("acPezoByPoints"))));
    ASSERT_EQ(Graphs().size(), 1);
    TPezoForm* w = Graphs().first();
    // The failed build must leave painting enabled, or the window would stay undrawn afterwards.
    EXPECT_TRUE(w->PezoChartGrid->CanPaint());
    // The wait window may not have been created at all; if it exists, its Tag has to be back at 0.
    EXPECT_TRUE(!WaitForm || WaitForm->Tag() == 0) << "the wait window is closed";
    EXPECT_EQ(w->StatusPanels[0]->text(), QStringLiteral("Количество точек: 0"));
    ASSERT_FALSE(fClient.Boxes.Texts.isEmpty());
    // The messages are joined, so the test does not depend on which of them names the unknown id.
    EXPECT_TRUE(fClient.Boxes.Texts.join('\n').contains(QStringLiteral("987654")))
        << fClient.Boxes.Texts.join('\n').toStdString();
    EXPECT_EQ(w->PezoChartGrid->Chart().ForwardUch().XCount(), 0);
}

} // namespace
