// The information windows of calculated results in the whole client on the demo town: after
// "Расчет" a right-button press in the information mode opens the consumer, pipe, boiler house,
// CTP, chamber and node windows with what the server stored; the systems' panels follow the
// stored rows cell by cell; the pipe window's units and gauge switches, the recommended
// diameters, the source's colours and clipboard text; the refresh after a run; the prints.

#include "CaptionFit.h"
#include "DemoClientFixture.h"
#include "ExternalReaders.h"
#include "UserActions.h"

#include "calc/info/CTPHintForm.h"
#include "calc/info/HeatSystems.h"
#include "calc/info/InfoPrints.h"
#include "calc/info/IstokHintForm.h"
#include "calc/info/PotrHintForm.h"
#include "calc/info/TkUzHintForm.h"
#include "calc/info/UchHintForm.h"
#include "calc/info/UchHolHintForm.h"
#include "platform/grid/XSGridPro.h"
#include "scheme/arrays/SchemArrayRegistry.h"
#include "schemdefs/PassportServices.h"
#include "scheme/objects/PolyPixObject.h"
#include "scheme/objects/SchemObject.h"
#include "shell/ParamSet.h"
#include "shell/PreviewForm.h"
#include "platform/ui/ScreenFit.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

using namespace ui_test;

namespace {

// Google Test prints a std::string as readable text when a comparison fails, so the Cyrillic
// captions are compared through this conversion to UTF-8 and not as QString.
std::string S(const QString& s)
{
    return s.toStdString();
}

// The number serves both as the item data of the networks combo box and as IdNetwork in the calc_
// tables, so Open and the queries share it.
constexpr int kHeating = 1;
constexpr int kWater = 3;
// The pop-up menu item that RightPress picks for pipes, the boiler house and the CTP; consumers,
// chambers and nodes are pressed without a menu.
const QString kResults = QStringLiteral("Результаты расчета");

// Two decimals in the default locale, digit grouping included, so 1234.5 gets the locale's
// thousands separator. The systems' flow, load and head cells are compared through it, while the
// plain edits and totals use Fx.
QString N(double v)
{
    return QLocale().toString(v, 'f', 2);
}
// Fixed decimals without digit grouping: QString::number writes a point, which is then replaced by
// the locale's separator. For values of 1000 and more the result can therefore differ from N.
QString Fx(double v, int decimals)
{
    return QString::number(v, 'f', decimals).replace(QLatin1Char('.'), LocaleDecimalSeparator());
}

class InfoWindowsTest : public TDemoClientTest
{
protected:
    void SetUp() override
    {
        TDemoClientTest::SetUp();
        // The tests write into the global ParamSet, so a copy is taken once the base fixture has
        // set it up, and TearDown puts it back for the next test.
        fSettings = ParamSet;
    }
    void TearDown() override
    {
        // Guarded pointers, because deleting one window may delete another that it owns: the entry
        // then turns null, and deleting null does nothing.
        QList<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<THintForm*>(w) || qobject_cast<TPreviewForm*>(w))
                windows.append(w);
        // The windows go while the client still exists, before the base fixture takes it down.
        for (const QPointer<QWidget>& w : windows)
            delete w.data();
        TDemoClientTest::TearDown();
        // Restored last, so nothing the base teardown does with the settings can carry over into
        // the next test.
        ParamSet = fSettings;
    }

    // The demo's opening contour on a network, the first boiler house (or pump station) active.
    TMainCForm* Open(int network, TObjType source = obKotel)
    {
        TMainCForm* f = ShowActiveClient();
        if (!f)
            return nullptr;
        // The network is chosen by its item data and not by its position in the list.
        // NetworksCBChange is called before the source is activated, so that SetActiveIstok works
        // on the chosen network.
        f->NetworksCB->setCurrentIndex(f->NetworksCB->findData(network));
        f->NetworksCBChange();
        f->SetActiveIstok(0, source);
        return f;
    }
    bool Run(TMainCForm* f)
    {
        // Each run uses the same -25, typed as text into the edit as a user would. The result
        // tells whether the action could be triggered; the stored rows have to be read afterwards.
        f->TempEdit->setText(QStringLiteral("-25"));
        return Trigger(f->Action(QStringLiteral("acDoRaschet")));
    }
    QString One(const QString& sql) const { return fServer.SqlRows(sql).value(0); }
    // Columns come in the order of the SELECT and are used by index. With no row found the list
    // holds one empty string, so an index above 0 needs a query that is known to find something.
    QStringList Row(const QString& sql) const { return One(sql).split(QLatin1Char('|')); }

    // The newest window of the class among the main window's.
    template <class T> T* Newest() const
    {
        // Searched from the end of the child list, where windows created later stand. Closed
        // windows are passed over because they are not visible, and the exact class is compared so
        // that a window of a derived class is not taken for its base. The result is null when none
        // fits.
        const QList<T*> all = MainCForm ? MainCForm->findChildren<T*>() : QList<T*>();
        for (qsizetype i = all.size() - 1; i >= 0; --i)
            if (all[i]->isVisible() && all[i]->metaObject() == &T::staticMetaObject)
                return all[i];
        return nullptr;
    }

    // A right-button press at the object in the information mode; menu: the item picked from
    // the pop-up menu the press brings up (pipes and sources).
    // near: the object brought into sight (the object itself when null).
    void RightPress(TSchemObject* o, const QString& menu = {}, TSchemObject* near = nullptr)
    {
        // A failed ASSERT leaves this helper only, not the test that called it; the test goes on
        // and stops at its own check for the window.
        ASSERT_NE(o, nullptr);
        TSchemObject* shown = near ? near : o;
        // ShowObject answers with the id it has shown. For a house connection the house is passed
        // as near, since bringing the consumer into sight also brings the end of the pipe.
        ASSERT_EQ(SchemForm->ShowObject(shown->Id(), shown->ObjType()), shown->Id());
        // The answer has to be queued before the press, because the menu comes up while the click
        // is being handled.
        if (!menu.isEmpty())
            fClient.Boxes.Script = {TDialogAnswer::Item(menu)};
        QPointF at;
        if (auto* line = dynamic_cast<TPolyPixObject*>(o); line && o->ObjType() == obTruba) {
            // A quarter along the first segment (its vertices from the origin), clear of the label
            // at its middle.
            const TRealPoint a = line->GetRVertex(0), b = line->GetRVertex(1);
            // Vertices are offsets from the object's origin, hence the added Xo and Yo. With the
            // origin at (100, 50) and a first segment from (0, 0) to (40, 20), the press lands at
            // (110, 55) before the conversion to window coordinates.
            at = SchemForm->WindowPointOf(o->Xo() + a.X + (b.X - a.X) / 4, o->Yo() + a.Y + (b.Y - a.Y) / 4);
        } else {
            // Other objects are pressed at the centre of their rectangle. The sum is made a float
            // before halving, so edges 10 and 15 give 12.5 and not 12.
            const TIntRect r = o->GetRect();
            at = SchemForm->WindowPointOf(float(r.Left + r.Right) / 2, float(r.Top + r.Bottom) / 2);
        }
        // A point outside the viewport would send the click past the scheme, and the missing
        // window would then be blamed on the wrong thing.
        ASSERT_TRUE(SchemForm->SBox->viewport()->rect().contains(at.toPoint()));
        // The pointer comes to the object first, as the user's does.
        QTest::mouseMove(SchemForm->SBox->viewport(), at.toPoint());
        QTest::mouseClick(SchemForm->SBox->viewport(), Qt::RightButton, Qt::NoModifier, at.toPoint());
        // A used answer leaves the script empty. An unused one is reported here and cleared below,
        // so that it cannot answer a later dialog of the same test.
        if (!menu.isEmpty())
            EXPECT_TRUE(fClient.Boxes.Script.empty()) << "the menu came up";
        fClient.Boxes.Script.clear();
    }
    // The loaded object of the kind in the opening contour whose id the query lists first.
    TSchemObject* Loaded(TObjType kind, const QString& idsSql) const
    {
        // A calculated row alone is not enough: the object must also be loaded in memory and
        // belong to the active contour to be pressed on the scheme. Ids are tried in the query's
        // order, so an ORDER BY keeps the choice the same from run to run; null means none
        // qualified.
        for (const QString& id : fServer.SqlRows(idsSql))
            if (TSchemObject* o = SchemArrayFind(kind, id.toInt()); o && o->IdKontur() == ActiveKontur.Id)
                return o;
        return nullptr;
    }

    // The PDF text of the preview the print button opens, its blanks simplified; nothing when
    // pdftotext is missing.
    std::optional<QString> PrintedText(QAbstractButton* print, const QString& name)
    {
        // Three outcomes: the text; an empty string when the press, the preview or the saving
        // failed, which makes the caller's InOrder check fail; and no value when the text cannot
        // be extracted, which lets the caller skip.
        if (!Click(print))
            return QString();
        auto* preview = PreviewForm;
        if (!preview)
            return QString();
        const QString pdf = fDir.filePath(name + QStringLiteral(".pdf"));
        if (!preview->SaveTo(pdf, 0))
            return QString();
        // The first page is also kept as a picture among the artefacts, for looking at the layout
        // that the text check does not cover.
        PdfPageToPng(pdf, 1, ArtefactsDir() + QLatin1Char('/') + name + QStringLiteral(".png"));
        const std::optional<QString> text = PdfText(pdf);
        preview->close();
        if (!text)
            return std::nullopt;
        // Runs of blanks and line breaks become single spaces, so a caption wrapped in the PDF is
        // still found as one phrase.
        return QString(*text).simplified();
    }
    // Whether the texts stand in the text in that order.
    static bool InOrder(const QString& text, const QStringList& texts)
    {
        // Starting at -1 makes the first search begin at 0. Each later search begins one character
        // after the previous hit, so a text listed twice must occur twice: "a", "a" is found in
        // "aa" but not in "a".
        qsizetype at = -1;
        for (const QString& t : texts) {
            const qsizetype found = text.indexOf(t, at + 1);
            if (found < 0)
                return false;
            at = found;
        }
        return true;
    }

    // The settings as they stood after SetUp, put back by TearDown.
    TParamSet fSettings;
    // Holds the saved PDFs and is removed together with the fixture.
    QTemporaryDir fDir;
};

TEST_F(InfoWindowsTest, AfterARunARightPressOpensEachWindowWithTheStoredResults)
{
    TMainCForm* f = Open(kHeating);
    ASSERT_NE(f, nullptr);
    // Set before the run and before any window opens, so that the pipe window later finds the
    // recommended diameters switched on with this range.
    ParamSet.Tables.RecDiams = true;
    ParamSet.UdPot0 = 1;
    ParamSet.UdPot1 = 30;
    ASSERT_TRUE(Run(f));
    // The id is fixed once, after the run, and all the queries below compare the windows with rows
    // of this same source and network.
    const int source = ActiveIstok.Id;
    f->InfoObjMode->trigger();
    const QString under = QStringLiteral(" WHERE IdIstok = %1 AND IdNetwork = %2").arg(source).arg(kHeating);

    // The consumer: its heating system as stored.
    TSchemObject* potr = Loaded(obPotr,
        QStringLiteral("SELECT IdPotr FROM calc_systems") + under +
            QStringLiteral(" AND SysType = 1 AND Rashod_F > 0 ORDER BY IdPotr"));
    ASSERT_NE(potr, nullptr);
    RightPress(potr);
    TPotrHintForm* pw = Newest<TPotrHintForm>();
    ASSERT_NE(pw, nullptr) << S(fClient.Boxes.Texts.join('|'));
    const QStringList sys = Row(QStringLiteral("SELECT Rashod_R, Rashod_P, Rashod_F, Nagr_F FROM calc_systems") +
        under + QStringLiteral(" AND SysType = 1 AND IdPotr = %1").arg(potr->Id()));
    // The indexes follow the SELECT above: 1 is Rashod_P, 2 is Rashod_F, 3 is Nagr_F. The
    // coefficient is Rashod_F over Rashod_P, for example 7.76 / 8 = 0.97.
    EXPECT_EQ(S(pw->Cell("ZSOPanel", "Rashod_F")->text()), S(N(sys[2].toDouble())));
    EXPECT_EQ(S(pw->Cell("ZSOPanel", "Koef")->text()), S(N(sys[2].toDouble() / sys[1].toDouble())));
    EXPECT_EQ(S(pw->Cell("ZSOPanel", "Nagr_F")->text()), S(N(sys[3].toDouble())));
    EXPECT_TRUE(pw->windowTitle().startsWith(QStringLiteral("Сведения по потребителю -> ")));
    SaveArtefact(Picture(pw), QStringLiteral("info-consumer.png"));

    // A house connection: its lengths, flows and end heads.
    TSchemObject* pipe = Loaded(obTruba,
        QStringLiteral(
            "SELECT p.IdElem FROM calc_pipes p JOIN scheme_rows r ON r.Id = p.IdElem JOIN scheme_rows h ON "
            "h.Id = abs(r.Kusel) AND h.Tip = 1 WHERE p.IdIstok = %1 AND p.IdNetwork = %2 AND p.RashodP > 0.5 "
            "ORDER BY p.IdElem")
            .arg(source)
            .arg(kHeating));
    ASSERT_NE(pipe, nullptr);
    // Kusel may be stored with a minus sign, so its absolute value is the id of the end node, here
    // a consumer (Tip 1) by the join above.
    const int house = One(QStringLiteral("SELECT abs(Kusel) FROM scheme_rows WHERE Id = %1").arg(pipe->Id())).toInt();
    RightPress(pipe, kResults, SchemArrayFind(obPotr, house));
    TUchHintForm* uw = Newest<TUchHintForm>();
    ASSERT_NE(uw, nullptr) << S(fClient.Boxes.Texts.join('|'));
    const QStringList p =
        Row(QStringLiteral("SELECT RashodP, NaporPK, NaporOK FROM calc_pipes WHERE IdElem = %1").arg(pipe->Id()));
    EXPECT_EQ(S(uw->Value("Rashod", 0)->text()), S(Fx(p[0].toDouble(), 2)));
    EXPECT_EQ(S(uw->Value("NaporK", 0)->text()), S(Fx(p[1].toDouble(), 1)));
    // The available head is derived by the window: the supply head at the end node minus the
    // return head there.
    EXPECT_EQ(S(uw->Value("Raspol", 0)->text()), S(Fx(p[1].toDouble() - p[2].toDouble(), 2)));
    EXPECT_TRUE(uw->windowTitle().startsWith(QStringLiteral("Участок -> ")));
    SaveArtefact(Picture(uw), QStringLiteral("info-pipe.png"));

    // The boiler house: its established heads.
    RightPress(SchemArrayFind(obKotel, source), kResults);
    TIstokHintForm* iw = Newest<TIstokHintForm>();
    ASSERT_NE(iw, nullptr) << S(fClient.Boxes.Texts.join('|'));
    const QStringList k = Row(QStringLiteral("SELECT NaporPN, RashodP FROM calc_sources") + under);
    EXPECT_EQ(S(iw->Edit("NaporPUGeo")->text()), S(Fx(k[0].toDouble(), 2)));
    EXPECT_EQ(S(iw->Edit("RashodPUEdit")->text()), S(Fx(k[1].toDouble(), 1)));
    SaveArtefact(Picture(iw), QStringLiteral("info-source.png"));

    // A CTP the boiler house feeds: its two systems and their totals.
    TSchemObject* ctp = Loaded(obCTP,
        QStringLiteral("SELECT IdPotr FROM calc_systems") + under +
            QStringLiteral(" AND IdPotr IN (SELECT Id FROM scheme_rows WHERE Tip = 72) ORDER BY IdPotr"));
    ASSERT_NE(ctp, nullptr);
    RightPress(ctp, kResults);
    TCTPHintForm* cw = Newest<TCTPHintForm>();
    ASSERT_NE(cw, nullptr) << S(fClient.Boxes.Texts.join('|'));
    // Both the set of panels and their order are compared, so a system that is missing, extra or
    // misplaced fails here.
    EXPECT_EQ(cw->VisiblePanels(), QStringList({"ZSOPanel", "GVSparPanel"}));
    // The total is summed over all stored systems of the CTP, so it also shows that no system was
    // left out of the window.
    const QString sum = One(QStringLiteral("SELECT sum(Rashod_R) FROM calc_systems") + under +
        QStringLiteral(" AND IdPotr = %1").arg(ctp->Id()));
    EXPECT_EQ(S(cw->TotalLabels[0]->text()), S(Fx(sum.toDouble(), 2)));
    EXPECT_EQ(S(cw->windowTitle()),
        S(QStringLiteral("ЦТП -> ") +
            Row(QStringLiteral("SELECT Cod FROM scheme_rows WHERE "
                               "Id = %1")
                    .arg(ctp->Id()))[0]));
    SaveArtefact(Picture(cw), QStringLiteral("info-ctp.png"));

    // A chamber and a node: their heads.
    for (TObjType kind : {obTKam, obUsel}) {
        TSchemObject* o = Loaded(kind,
            QStringLiteral("SELECT IdElem FROM calc_nodes") + under +
                QStringLiteral(" AND IdElem IN (SELECT Id FROM scheme_rows WHERE Tip = %1) ORDER BY IdElem")
                    .arg(ObjKind(kind).Tip));
        ASSERT_NE(o, nullptr) << int(kind);
        RightPress(o);
        TTkUzHintForm* tw = Newest<TTkUzHintForm>();
        ASSERT_NE(tw, nullptr) << S(fClient.Boxes.Texts.join('|'));
        const QStringList n =
            Row(QStringLiteral("SELECT Geo, NaporP, NaporO FROM calc_nodes WHERE IdElem = %1").arg(o->Id()));
        // Index 1 is the supply head and 2 the return head; the second edit shows the difference
        // between them.
        EXPECT_EQ(S(tw->PodEdit->text()), S(Fx(n[1].toDouble(), 2)));
        EXPECT_EQ(S(tw->NaporEdit->text()), S(Fx(n[1].toDouble() - n[2].toDouble(), 2)));
        SaveArtefact(
            Picture(tw), kind == obTKam ? QStringLiteral("info-chamber.png") : QStringLiteral("info-node.png"));
        // Newest takes visible windows only. Were the chamber's window left open, it would be
        // returned in the next pass even if the node's window had failed to open.
        tw->close();
    }
}

// The stored system rows of one consumer or CTP under the active source, replaced by the test.
class InfoSystemsTest : public InfoWindowsTest
{
protected:
    // Opens the heat network with the first boiler house active; the object's rows cleared.
    TMainCForm* OpenFor(int id)
    {
        // Open comes first because Put stores its rows under the active source. The object's rows
        // are deleted for all sources and networks, so the window shows just what the test puts
        // in.
        TMainCForm* f = Open(kHeating);
        if (f)
            fServer.Sql(QStringLiteral("DELETE FROM calc_systems WHERE IdPotr = %1").arg(id));
        return f;
    }
    // One stored system: its type and the columns given.
    void Put(int id, int sysType, const QList<QPair<const char*, double>>& values)
    {
        // Counts on through the whole test process, the first row getting 900001, so rows put by
        // different calls never share an IdSystem.
        static int next = 900000;
        QStringList cols = {"IdSystem", "IdPotr", "SysType", "IdIstok", "IdNetwork"};
        QStringList vals = {QString::number(++next), QString::number(id), QString::number(sysType),
            QString::number(ActiveIstok.Id), QString::number(kHeating)};
        // Written with a decimal point whatever the locale, as SQL needs it, and with up to 12
        // significant digits. Columns that are not named here get the table's default.
        for (const auto& [c, v] : values) {
            cols << QLatin1String(c);
            vals << QString::number(v, 'g', 12);
        }
        ASSERT_TRUE(fServer.Sql(
            QStringLiteral("INSERT INTO calc_systems (%1) VALUES (%2)").arg(cols.join(','), vals.join(','))));
    }
    int Consumer() const
    {
        // The consumer with the lowest id in the model with the lowest id, so that tests work on
        // the same object each time; 0 when there is none.
        return One(
            QStringLiteral("SELECT Id FROM scheme_rows WHERE Tip = 1 AND IdObject = (SELECT min(Id) FROM models) "
                           "ORDER BY Id LIMIT 1"))
            .toInt();
    }
    int Strip(TSystemsHintForm* w, const QString& panel) const
    {
        // The strip's state is read from a property of its widget: 0 for a coefficient below the
        // tolerance, 1 within it, 2 above it. -1 stands for a missing panel or a panel without a
        // strip, so it matches none of the expected states.
        auto* p = w->Panel(panel);
        return p && p->Strip ? p->Strip->property("strip").toInt() : -1;
    }
};

TEST_F(InfoSystemsTest, EachSystemsPanelShowsItsStoredRowCellByCell)
{
    const int id = Consumer();
    ASSERT_NE(OpenFor(id), nullptr);
    // The coefficient comes to 7.76 / 8 = 0.97, just under the lower limit of 0.98. Napor is above
    // 1000 so that digit grouping shows in its cell.
    Put(id, 1,
        {{"Rashod_R", 10}, {"Rashod_P", 8}, {"Rashod_F", 7.76}, {"Temper", 20}, {"Temp_F", 18}, {"TVoda_P", 70},
            {"TVoda_F", 15}, {"KoefSm", 2.2}, {"Napor", 1234.5}, {"Nagr", 100}, {"Nagr_P", 90}, {"Nagr_F", 88}});
    // 9.9 / 10 = 0.99 lies within the tolerance. Both temperatures are negative, which separates
    // the two limits on TVoda_F: -3 passes the one set by Temp_F = -5 and is then raised to 0.
    Put(id, 9, {{"Rashod_P", 10}, {"Rashod_F", 9.9}, {"Temp_F", -5}, {"TVoda_F", -3}, {"Tau1_F", 95}, {"Tau2_F", 70}});
    Put(id, 2, {{"Rashod_P", 10}, {"Rashod_F", 10.1}, {"Temp_F", 18}, {"TVoda_F", 35}});
    // 10.3 / 10 = 1.03 is over the upper limit of 1.02, while the row of type 2 above, with 1.01,
    // stays inside it.
    Put(id, 3, {{"Rashod_P", 10}, {"Rashod_F", 10.3}, {"TVoda_F", -4}});
    Put(id, 4,
        {{"Rashod_P", 5}, {"Rashod_F", 5}, {"TempVih_F", 41}, {"NagrGVS_R", 3}, {"NagrO_R", 4}, {"TempO_F", 19}});
    // Beta splits the flow of 10 into 10 × 0.4 = 4 and 10 × 0.6 = 6. The circulation plan of 0
    // leaves Koef_0 at its unformatted "0".
    Put(id, 5,
        {{"RashodGVS_R", 10}, {"RashodGVS_P", 10}, {"RashodGVS_F", 10}, {"Beta_R", 0.4}, {"Beta_P", 0.4},
            {"Beta_F", 0.4}, {"RashodCirk_P", 0}, {"Nagr_F", 7}});
    // Temper is set to 99 beside Temp_Vih = 16 to show which column the panel reads: for type 7
    // the planned temperature comes from Temp_Vih, for type 6 from Temper.
    Put(id, 7, {{"Rashod_P", 4}, {"Rashod_F", 4}, {"Temp_Vih", 16}, {"Temper", 99}});
    // A plan of 0 with an actual flow of 3 must give a coefficient of 0 and the low strip, not a
    // division by zero.
    Put(id, 6, {{"Rashod_P", 0}, {"Rashod_F", 3}, {"Temper", 12}});
    // The combined panel has one column for hot water, one for heating and one for both: 4.12 / 4
    // = 1.03 in the first, a head of 30 - 12 = 18 in the second, a load of 2 + 5 = 7 in the third.
    Put(id, 10,
        {{"RashodGVS_P", 4}, {"RashodGVS_F", 4.12}, {"RashodO_P", 6}, {"RashodO_F", 6}, {"Napor", 30}, {"NaporZSO", 12},
            {"NagrGVS", 2}, {"NagrO", 5}, {"TVodaO_F", -1}});
    ShowPotrHint(id);
    TPotrHintForm* w = Newest<TPotrHintForm>();
    ASSERT_NE(w, nullptr) << S(fClient.Boxes.Texts.join('|'));
    // The panels have a fixed order that does not follow the type numbers: type 9 stands second,
    // right after type 1, and type 7 before type 6.
    EXPECT_EQ(w->VisiblePanels(),
        QStringList({"ZSOPanel", "NZSOPanel", "GVSparPanel", "GVS2smPanel", "GVS2spPanel", "GVSelevPanel", "VvvPanel",
            "VnvPanel", "PredGVSandZSO"}));
    const struct
    {
        const char* Panel;
        const char* Key;
        QString Text;
    } cells[] = {
        {"ZSOPanel", "Rashod_F", N(7.76)},
        {"ZSOPanel", "Koef", N(0.97)},
        {"ZSOPanel", "KoefSm", Fx(2.2, 1)},
        {"ZSOPanel", "Temp_P", Fx(20, 1)},
        {"ZSOPanel", "TVoda_F", Fx(18, 1)}, // 15 raised to the room's 18
        {"ZSOPanel", "Napor", N(1234.5)},
        {"ZSOPanel", "Nagr_P", N(90)},
        {"NZSOPanel", "TVoda_F", Fx(0, 1)}, // -3 above the room's -5, then not below 0
        {"NZSOPanel", "KoefSm", QString()}, // the independent heating has no elevator column
        {"NZSOPanel", "Tau1_F", Fx(95, 1)},
        {"GVSparPanel", "TVoda_F", Fx(35, 1)},
        {"GVS2smPanel", "TVoda_F", Fx(0, 1)},
        {"GVS2spPanel", "TempVih_F", Fx(41, 1)},
        {"GVS2spPanel", "TempO_F", Fx(19, 1)},
        {"GVSelevPanel", "RashodGVS_R_0", N(4)}, // beta × flow
        {"GVSelevPanel", "RashodGVS_R_1", N(6)}, // (1 - beta) × flow
        {"GVSelevPanel", "RashodGVS_R_2", N(10)},
        {"GVSelevPanel", "Koef_0", QStringLiteral("0")}, // no circulation: not written
        {"VvvPanel", "Temp_P", Fx(16, 1)},
        {"VnvPanel", "Temp_P", Fx(12, 1)},
        {"VnvPanel", "Koef", N(0)},
        {"PredGVSandZSO", "Koef_0", N(1.03)},
        {"PredGVSandZSO", "Napor_1", N(18)},
        {"PredGVSandZSO", "Nagr_R_2", N(7)},
        {"PredGVSandZSO", "TVoda_F_1", Fx(0, 1)},
    };
    for (const auto& c : cells) {
        QLabel* l = w->Cell(QLatin1String(c.Panel), QLatin1String(c.Key));
        // A cell that the panel lacks must be absent, which Cell reports as null; an empty label
        // there would be a failure. The other keys must have a label before its text is read.
        if (QString(c.Key) == QLatin1String("KoefSm") && QString(c.Panel) == QLatin1String("NZSOPanel")) {
            EXPECT_EQ(l, nullptr);
            continue;
        }
        ASSERT_NE(l, nullptr) << c.Panel << " " << c.Key;
        EXPECT_EQ(S(l->text()), S(c.Text)) << c.Panel << " " << c.Key;
    }
    // The strips by the coefficient against the tolerance of 0.02; plan 0 counts as 0.
    const struct
    {
        const char* Panel;
        int Strip;
    } strips[] = {{"ZSOPanel", 0}, {"NZSOPanel", 1}, {"GVSparPanel", 1}, {"GVS2smPanel", 2}, {"GVS2spPanel", 1},
        {"GVSelevPanel", 0}, {"VvvPanel", 1}, {"VnvPanel", 0}, {"PredGVSandZSO", 2}};
    // The coefficients behind the states are 0.97 for ZSOPanel, 0.99 and 1.01 for the two panels
    // inside the tolerance on either side, and 1.03 for the two high ones.
    for (const auto& s : strips)
        EXPECT_EQ(Strip(w, QLatin1String(s.Panel)), s.Strip) << s.Panel;
    EXPECT_FALSE(w->Panel(QStringLiteral("GVSelevPanel"))->Note->isVisible());
    // Nine panels with the totals are taller than the screen: the window stops at the screen's
    // room, the panels scroll above the totals, and the last panel is reached by scrolling.
    QScrollArea* scroll = w->findChild<QScrollArea*>(QStringLiteral("SystemsScroll"));
    ASSERT_NE(scroll, nullptr);
    const QSize room = ScreenRoom(*w);
    // A precondition of the scrolling checks: nine panels of 106 take 954 pixels, and on a taller
    // screen no scroll bar would be needed.
    ASSERT_LT(room.height(), 9 * 106) << "the test screen is expected smaller than the nine panels";
    EXPECT_LE(w->height(), room.height());
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    EXPECT_EQ(w->width(), 866 + scroll->verticalScrollBar()->width()) << "the widest panel and the bar";
    // QRect's bottom() is the last pixel row inside the rectangle, so one is added to get the edge
    // where the next widget starts. The scroll area, the totals and the window's lower edge must
    // meet without a gap or an overlap.
    EXPECT_EQ(scroll->geometry().bottom() + 1, w->ItogPanel->geometry().top());
    EXPECT_EQ(w->SummaPanel->geometry().bottom() + 1, w->height());
    QWidget* last = w->Panel(QStringLiteral("PredGVSandZSO"));
    // The last panel's lower edge, in viewport coordinates, lies below the visible part at first;
    // with the bar at its maximum it must coincide with the viewport's lower edge.
    EXPECT_GT(last->mapTo(scroll->viewport(), QPoint(0, last->height())).y(), scroll->viewport()->height());
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    EXPECT_EQ(last->mapTo(scroll->viewport(), QPoint(0, last->height())).y(), scroll->viewport()->height());
    SaveArtefact(Picture(w), QStringLiteral("info-consumer-all-systems.png"));
    // Every panel's captions whole, a designed break ("помеще- нии") only where a line breaks.
    for (const QString& name : w->VisiblePanels()) {
        const QStringList cut = ui_test::CutCaptions(*w->Panel(name));
        EXPECT_TRUE(cut.isEmpty()) << S(name) << ": " << S(cut.join(QLatin1Char('\n')));
    }
}

TEST_F(InfoSystemsTest, HeightsTotalsAndAConsumerWithoutSystems)
{
    const int id = Consumer();
    ASSERT_NE(OpenFor(id), nullptr);
    Put(id, 1, {{"Rashod_R", 1.5}, {"Rashod_P", 2}, {"Rashod_F", 2.5}, {"Nagr", 10}, {"Nagr_P", 11}, {"Nagr_F", 12}});
    ShowPotrHint(id);
    TPotrHintForm* one = Newest<TPotrHintForm>();
    ASSERT_NE(one, nullptr);
    // Panels repeat every 106 pixels and the stack is 5 shorter than that, so one panel takes 101
    // and three take 313. A consumer's window shows both totals panels even for a single system.
    EXPECT_EQ(one->height(), 106 - 5 + one->ItogPanel->height() + one->SummaPanel->height());
    EXPECT_TRUE(one->ItogPanel->isVisible());
    // Closed so that Newest cannot return this window in place of the next one.
    one->close();

    Put(id, 2, {{"Rashod_R", 0.25}, {"Rashod_P", 1}, {"Rashod_F", 1}, {"Nagr", 3}, {"Nagr_P", 3}, {"Nagr_F", 4}});
    Put(id, 6, {{"Rashod_R", 1}, {"Rashod_P", 1}, {"Rashod_F", 0.5}, {"Nagr", 1}, {"Nagr_P", 2}, {"Nagr_F", 3}});
    ShowPotrHint(id);
    TPotrHintForm* three = Newest<TPotrHintForm>();
    ASSERT_NE(three, nullptr);
    // Sums over types 1, 2 and 6, the three flows first and then the three loads: 1.5 + 0.25 + 1 =
    // 2.75 for the first and 12 + 4 + 3 = 19 for the last.
    const double totals[6] = {2.75, 4, 4, 14, 16, 19};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(S(three->TotalLabels[size_t(i)]->text()), S(Fx(totals[i], 2))) << i;
    EXPECT_EQ(three->height(), 3 * 106 - 5 + three->ItogPanel->height() + three->SummaPanel->height());
    three->close();

    fServer.Sql(QStringLiteral("DELETE FROM calc_systems WHERE IdPotr = %1").arg(id));
    // The number of messages so far; mid() from here gives just those that the next call brings
    // up.
    const qsizetype boxes = fClient.Boxes.Texts.size();
    ShowPotrHint(id);
    // With no systems stored the message replaces the window. Both earlier windows were closed, so
    // a visible one here would be new.
    EXPECT_EQ(Newest<TPotrHintForm>(), nullptr);
    EXPECT_EQ(fClient.Boxes.Texts.mid(boxes),
        QStringList({QStringLiteral("Данный потребитель не содержит ни одной подключенной системы")}));
}

TEST_F(InfoSystemsTest, ACtpWithOnePanelHasNoTotalsAndTwoPrintTheFirstHotWaterOnly)
{
    const int ctp = One(QStringLiteral("SELECT Id FROM scheme_rows WHERE Tip = 72 ORDER BY Id LIMIT 1")).toInt();
    ASSERT_NE(OpenFor(ctp), nullptr);
    Put(ctp, 1, {{"Rashod_R", 20}, {"Rashod_P", 20}, {"Rashod_F", 20}});
    ShowSourceHint(TSourceHint::CTP, ctp);
    TCTPHintForm* w = Newest<TCTPHintForm>();
    ASSERT_NE(w, nullptr) << S(fClient.Boxes.Texts.join('|'));
    // Unlike a consumer's, a CTP's window with one system is the panel alone, 106 - 5 = 101
    // pixels, because a total would only repeat it.
    EXPECT_EQ(w->height(), 106 - 5);
    EXPECT_FALSE(w->SummaPanel->isVisible());
    w->close();

    // Two hot-water systems, types 2 and 3, are stored together. The window shows both and counts
    // both in the total, 20 + 5 + 6 + 1 = 32, while the print further down holds only the first of
    // them.
    Put(ctp, 2, {{"Rashod_R", 5}, {"Rashod_P", 5}, {"Rashod_F", 5}});
    Put(ctp, 3, {{"Rashod_R", 6}, {"Rashod_P", 6}, {"Rashod_F", 6}});
    Put(ctp, 6, {{"Rashod_R", 1}, {"Rashod_P", 1}, {"Rashod_F", 1}});
    ShowSourceHint(TSourceHint::CTP, ctp);
    w = Newest<TCTPHintForm>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->height(), 4 * 106 - 5 + w->SummaPanel->height());
    EXPECT_EQ(S(w->TotalLabels[0]->text()), S(Fx(32, 2)));
    SaveArtefact(Picture(w), QStringLiteral("info-ctp-four-systems.png"));

    // The print button on the totals panel: the preview's PDF holds the blocks in chain order.
    const std::optional<QString> t = PrintedText(w->PrintBtn, QStringLiteral("info-ctp-print"));
    // Skipped only here, after the window itself has been checked, so a machine without the tool
    // still covers the rest.
    if (!t)
        GTEST_SKIP() << "pdftotext is missing";
    EXPECT_TRUE(InOrder(*t,
        {QStringLiteral("Сведения по ЦТП:"), QStringLiteral("Зависимая система отопления"),
            QStringLiteral("Система ГВС параллельного включения"), QStringLiteral("Система вентиляции НВ"),
            QStringLiteral("ИТОГО:")}))
        << S(*t);
    EXPECT_FALSE(t->contains(QStringLiteral("2-ступенчатая смешанная"))) << "a second hot-water system";
    EXPECT_TRUE(t->contains(QStringLiteral("(т/ч)")));
}

TEST_F(InfoSystemsTest, TheConsumerPrintChainsItsBlocks)
{
    const int id = Consumer();
    ASSERT_NE(OpenFor(id), nullptr);
    // The rows are stored in an order different from the printed one, which shows that the print
    // arranges its blocks by type. It puts type 6 before type 7, the reverse of the window's
    // panels, and drops type 3 because type 2 is present.
    for (int type : {9, 3, 2, 7, 6})
        Put(id, type, {{"Rashod_R", 1}, {"Rashod_P", 1}, {"Rashod_F", 1.23}});
    ShowPotrHint(id);
    TPotrHintForm* w = Newest<TPotrHintForm>();
    ASSERT_NE(w, nullptr);
    const std::optional<QString> t = PrintedText(w->PrintBtn, QStringLiteral("info-consumer-print"));
    if (!t)
        GTEST_SKIP() << "pdftotext is missing";
    EXPECT_TRUE(InOrder(*t,
        {QStringLiteral("Результаты расчета по потребителю:"), QStringLiteral("Независимая система отопления"),
            QStringLiteral("Система ГВС параллельного включения"), QStringLiteral("Система вентиляции НВ"),
            QStringLiteral("Система вентиляции ВВ"), QStringLiteral("ВСЕГО")}))
        << S(*t);
    EXPECT_FALSE(t->contains(QStringLiteral("2-ступенчатая смешанная"))) << "a second hot-water system";
    // The actual flow differs from the other two columns, so finding 1.23 proves that it was the
    // one printed.
    EXPECT_TRUE(t->contains(N(1.23)));
}

TEST_F(InfoSystemsTest, AnUntickedWindowKeepsItsValuesThroughARun)
{
    TMainCForm* f = Open(kHeating);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(Run(f));
    const QString under = QStringLiteral(" WHERE IdIstok = %1 AND IdNetwork = %2").arg(ActiveIstok.Id).arg(kHeating);
    // A consumer that the run itself has calculated, so that the second run stores a new row for
    // it.
    const int id = One(QStringLiteral("SELECT IdPotr FROM calc_systems") + under +
        QStringLiteral(" AND SysType = 1 ORDER BY IdPotr LIMIT 1"))
                       .toInt();
    ASSERT_GT(id, 0);
    // 999 is a marker written over the calculated flow: after the next run, a window that still
    // shows it was not refreshed.
    ASSERT_TRUE(fServer.Sql(
        QStringLiteral("UPDATE calc_systems SET Rashod_F = 999") + under + QStringLiteral(" AND IdPotr = %1").arg(id)));
    ShowPotrHint(id);
    TPotrHintForm* ticked = Newest<TPotrHintForm>();
    ShowPotrHint(id);
    TPotrHintForm* unticked = Newest<TPotrHintForm>();
    // Opening the same consumer twice must give two separate windows. Were they one, the ticked
    // and unticked cases could not be compared.
    ASSERT_TRUE(ticked && unticked && ticked != unticked);
    // The box starts ticked, so one click turns updating off; the next check confirms this before
    // the run.
    ASSERT_TRUE(Click(unticked->AutoUpdateCBox));
    ASSERT_FALSE(unticked->AutoUpdateCBox->isChecked());
    ASSERT_TRUE(Run(f));
    // Read after the second run, so it is the freshly stored flow that the ticked window must have
    // taken over.
    const QString stored = One(QStringLiteral("SELECT Rashod_F FROM calc_systems") + under +
        QStringLiteral(" AND IdPotr = %1 AND SysType = 1").arg(id));
    EXPECT_EQ(S(unticked->Cell("ZSOPanel", "Rashod_F")->text()), S(N(999)));
    EXPECT_EQ(S(ticked->Cell("ZSOPanel", "Rashod_F")->text()), S(N(stored.toDouble())));
}

// A server error while a window refreshes after a run: the consumer window keeps what it showed
// and the error is reported; the pipe window shows its message panel for a failed diameter call.
TEST_F(InfoSystemsTest, AFailedRefreshLeavesTheWindowAsItWas)
{
    TMainCForm* f = Open(kHeating);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(Run(f));
    const QString under = QStringLiteral(" WHERE IdIstok = %1 AND IdNetwork = %2").arg(ActiveIstok.Id).arg(kHeating);
    const int id = One(QStringLiteral("SELECT IdPotr FROM calc_systems") + under +
        QStringLiteral(" AND SysType = 1 ORDER BY IdPotr LIMIT 1"))
                       .toInt();
    // The marker 999 shows whether any part of the failed refresh reached the cells.
    ASSERT_TRUE(fServer.Sql(
        QStringLiteral("UPDATE calc_systems SET Rashod_F = 999") + under + QStringLiteral(" AND IdPotr = %1").arg(id)));
    ShowPotrHint(id);
    TPotrHintForm* w = Newest<TPotrHintForm>();
    ASSERT_NE(w, nullptr);
    const QString caption = w->windowTitle();
    // Set after the window has opened, so the failure hits the refresh after the run and not the
    // first fill.
    fServer.Hook(QStringLiteral("Test_FailNext"), {QStringLiteral("GetPotrCod")});
    const qsizetype boxes = fClient.Boxes.Texts.size();
    Run(f);
    // The number of messages is left open; at least one new one must appear.
    EXPECT_GT(fClient.Boxes.Texts.size(), boxes) << "the error is reported";
    EXPECT_EQ(S(w->Cell("ZSOPanel", "Rashod_F")->text()), S(N(999)));
    EXPECT_EQ(S(w->windowTitle()), S(caption));
    EXPECT_TRUE(w->isVisible());

    // The diameters are asked for only with this setting on; without it the failing call below
    // would not be reached.
    ParamSet.Tables.RecDiams = true;
    const int pipe = One(QStringLiteral("SELECT IdElem FROM calc_pipes") + under + QStringLiteral(" LIMIT 1")).toInt();
    fServer.Hook(QStringLiteral("Test_FailNext"), {QStringLiteral("GetDiamProekt")});
    ShowUchHint(0, pipe);
    TUchHintForm* u = Newest<TUchHintForm>();
    ASSERT_NE(u, nullptr);
    // The message panel takes the place of the diameters, and the window's height follows the
    // panel that is shown.
    EXPECT_TRUE(u->MesPanel->isVisible());
    EXPECT_FALSE(u->DiamsArea->isVisible());
    EXPECT_EQ(u->height(), u->MainPanel->height() + u->MesPanel->height());
}

// A pipe section's stored results, set by the test.
class InfoSectionTest : public InfoWindowsTest
{
protected:
    int Pipe() const
    {
        // The heating pipe with the lowest id in the first model, or 0 when there is none. It need
        // not have been calculated, since Store writes its results.
        return One(QStringLiteral("SELECT Id FROM scheme_rows WHERE Tip = 2 AND IdNetwork = %1 AND IdObject = (SELECT "
                                  "min(Id) FROM models) ORDER BY Id LIMIT 1")
                       .arg(kHeating))
            .toInt();
    }
    // Replaces the pipe's results under the active source, so Open must come first. The default
    // lengths bring both lines to the same specific loss: 2 m over 100 m and 1.5 m over 75 m are
    // 20 mm/m each. The supply loss is negative in the row to show that its sign is dropped.
    void Store(int id, double diamP, int stepP, double dlinaP = 100, double dlinaO = 75)
    {
        fServer.Sql(QStringLiteral("DELETE FROM calc_pipes WHERE IdElem = %1").arg(id));
        ASSERT_TRUE(fServer.Sql(
            QStringLiteral("INSERT INTO calc_pipes (IdElem, IdIstok, IdNetwork, RashodP, RashodO, PoteriP, PoteriO, "
                           "NaporPK, NaporOK, GeoK, TempPK, TempOK, StepP, StepO) VALUES (%1, %2, %3, 36, 30, -2, 1.5, "
                           "160, 130, 100, 95, 60, %4, 0)")
                .arg(id)
                .arg(ActiveIstok.Id)
                .arg(kHeating)
                .arg(stepP)));
        // The pipe may or may not have a parameters row already. One is added if missing and then
        // updated in both cases, so the columns not named below keep their values.
        ASSERT_TRUE(
            fServer.Sql(QStringLiteral("INSERT OR IGNORE INTO section_params (IdSection) VALUES (%1)").arg(id)));
        // arg() fills the lowest-numbered placeholder first, wherever it stands in the text, so
        // the order of the calls is id, diameter, then the two lengths, and %2 fills both supply
        // diameters.
        ASSERT_TRUE(fServer.Sql(QStringLiteral("UPDATE section_params SET DlinaP = %3, DlinaO = %4, DiamV_P = %2, "
                                               "DiamV_O = 100, DiamU_P = %2, DiamU_O = 100 WHERE IdSection = %1")
                                    .arg(id)
                                    .arg(diamP)
                                    .arg(dlinaP)
                                    .arg(dlinaO)));
    }
};

TEST_F(InfoSectionTest, UnitsGaugeClosedLineAndRecommendedDiameters)
{
    ASSERT_NE(Open(kHeating), nullptr);
    const int id = Pipe();
    // A StepP of 1 marks the supply line as closed; StepO is stored as 0, so the return line must
    // show no mark.
    Store(id, 100, 1);
    ParamSet.Tables.RecDiams = true;
    ParamSet.UdPot0 = 0.5;
    ParamSet.UdPot1 = 40;
    ShowUchHint(0, id);
    TUchHintForm* w = Newest<TUchHintForm>();
    ASSERT_NE(w, nullptr) << S(fClient.Boxes.Texts.join('|'));
    EXPECT_EQ(S(w->Value("UdPoteri", 0)->text()), S(Fx(20, 1))); // |-2| / 100 m
    EXPECT_EQ(S(w->Value("UdPoteri", 1)->text()), S(Fx(20, 1))); // 1.5 / 75 m
    EXPECT_EQ(S(w->Value("Rashod", 0)->text()), S(Fx(36, 2)));
    EXPECT_EQ(S(w->Value("NaporK", 0)->text()), S(Fx(160, 1)));
    // 36 t/h is 10 kg/s; divided by 975 and by the area 0.785 × 0.1² of a 100 mm bore, it comes to
    // about 1.31.
    EXPECT_EQ(S(w->Value("Skorost", 0)->text()), S(Fx(36 / 3.6 / 975 / 0.785 / 0.01, 2)));
    EXPECT_EQ(S(w->Value("Sost", 0)->text()), "закр.");
    EXPECT_EQ(S(w->Value("Sost", 1)->text()), "");
    EXPECT_EQ(S(w->LossUnitLab->text()), "мм/м");
    // The supply flow of 36 t/h finds its pipes in the catalogue, by diameter.
    EXPECT_FALSE(w->MesPanel->isVisible());
    EXPECT_TRUE(w->DiamsArea->isVisible());
    // Row 0 holds the headings, so a filled cell in row 1 means that at least one diameter was
    // found. The return line has its own grid and is checked apart.
    EXPECT_FALSE(w->DiamsPGrid->Cells(0, 1).isEmpty());
    EXPECT_FALSE(w->DiamsOGrid->Cells(0, 1).isEmpty());
    EXPECT_EQ(w->height(), w->MainPanel->height() + w->DiamsArea->height());
    SaveArtefact(Picture(w), QStringLiteral("info-pipe-diameters.png"));

    ASSERT_TRUE(Click(w->RadioButton2));
    // The second set of units: 20 mm/m becomes 20 × 9.81 = 196.2, shown as 196 without decimals,
    // and 36 t/h becomes 36 / 3.6 = 10 kg/s.
    EXPECT_EQ(S(w->Value("UdPoteri", 0)->text()), S(Fx(20 * 9.81, 0)));
    EXPECT_EQ(S(w->Value("Rashod", 0)->text()), S(Fx(10, 2)));
    EXPECT_EQ(S(w->FlowUnitLab->text()), "кг/с");
    ASSERT_TRUE(Click(w->IzbutCB));
    // Gauge heads are counted from the end node's level of 100: 160 - 100 = 60 and 130 - 100 = 30.
    // The available head stays 30, because the level drops out of the difference.
    EXPECT_EQ(S(w->Value("NaporK", 0)->text()), S(Fx(60, 1)));
    EXPECT_EQ(S(w->Value("NaporK", 1)->text()), S(Fx(30, 1)));
    EXPECT_EQ(S(w->Value("Raspol", 0)->text()), S(Fx(30, 2)));
    // The print heads the end-node heads as gauge pressure.
    const TReport r = InfoPrints::SectionReport(*w);
    bool gauge = false;
    // All cells of the detail rows are searched, so the check does not depend on where the caption
    // stands in the report.
    for (int i = 0; i < r.RowCount; ++i)
        for (const TReportCell& c : r.DetailBand(i).Cells)
            gauge = gauge || c.Text == QStringLiteral("Напор в конечном узле (избыт.), м");
    EXPECT_TRUE(gauge);
    const std::optional<QString> t = PrintedText(w->PrintBtn, QStringLiteral("info-pipe-print"));
    // The print check is left out without the tool instead of skipping the test, since more checks
    // of the window follow.
    if (t)
        EXPECT_TRUE(InOrder(*t,
            {QStringLiteral("Результаты расчета по участку:"), QStringLiteral("(избыт.)"), QStringLiteral("Под."),
                QStringLiteral("закр."), QStringLiteral("Обр.")}))
            << S(*t);

    // The line opened again: the mark goes at the next fill.
    fServer.Sql(QStringLiteral("UPDATE calc_pipes SET StepP = 0 WHERE IdElem = %1").arg(id));
    // Switching the units reads the stored row again, so the changed StepP shows without reopening
    // the window.
    ASSERT_TRUE(Click(w->RadioButton1));
    EXPECT_EQ(S(w->Value("Sost", 0)->text()), "");
    w->close();

    // Without recommended diameters the window is its main panel.
    ParamSet.Tables.RecDiams = false;
    ShowUchHint(0, id);
    w = Newest<TUchHintForm>();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->MesPanel->isVisible());
    EXPECT_FALSE(w->DiamsArea->isVisible());
    EXPECT_EQ(w->height(), w->MainPanel->height());
    w->close();

    // A section of length 0 has no specific losses.
    Store(id, 100, 0, 0, 0);
    ShowUchHint(0, id);
    w = Newest<TUchHintForm>();
    ASSERT_NE(w, nullptr);
    // Dividing by the length of 0 would give infinity; the window must show a plain zero for both
    // lines.
    EXPECT_EQ(S(w->Value("UdPoteri", 0)->text()), S(Fx(0, 1)));
    EXPECT_EQ(S(w->Value("UdPoteri", 1)->text()), S(Fx(0, 1)));
    w->close();

    // A diameter of 0: the window's message, no infinite velocity.
    Store(id, 0, 0);
    ParamSet.Tables.IspDiam = 0;
    const qsizetype boxes = fClient.Boxes.Texts.size();
    ShowUchHint(0, id);
    EXPECT_EQ(fClient.Boxes.Texts.mid(boxes),
        QStringList({QStringLiteral("Результатов расчета для текущего участка не существует!")}));
    // The window is still opened after its message, so its velocity can be checked too.
    w = Newest<TUchHintForm>();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->Value("Skorost", 0)->text().contains(QStringLiteral("inf")));
}

TEST_F(InfoWindowsTest, TheSourceWindowColoursItsEditsAndCopiesItsLines)
{
    ASSERT_NE(Open(kHeating), nullptr);
    const int source = ActiveIstok.Id;
    // A previous row of the source would compete with the one inserted below, whose values make
    // every derived figure predictable.
    fServer.Sql(QStringLiteral("DELETE FROM calc_sources WHERE IdIstok = %1").arg(source));
    ASSERT_TRUE(fServer.Sql(QStringLiteral("INSERT INTO calc_sources (IdIstok, IdNetwork, NaporPN, NaporON, RashodP, "
                                           "RashodO, TempPN, TempON, UseNaporP, UseNaporO, UseFixRashod, FixRashod) "
                                           "VALUES (%1, %2, 180, 130, 100, 120, 150, 70, 1, 0, 1, 55)")
                                .arg(source)
                                .arg(kHeating)));
    ShowSourceHint(TSourceHint::Istok, source);
    TIstokHintForm* w = Newest<TIstokHintForm>();
    ASSERT_NE(w, nullptr) << S(fClient.Boxes.Texts.join('|'));
    const QColor red(255, 150, 150);
    // The row has a return flow of 120 against a supply flow of 100, which makes the make-up
    // negative; the two flows and the make-up then stand on red.
    for (const char* e : {"RashodPUEdit", "RashodOUEdit", "PodpitkaUEdit"})
        EXPECT_EQ(w->Edit(QLatin1String(e))->palette().color(QPalette::Base), red) << e;
    // The expected colours come from the window's own palette, so the check holds under any theme.
    // A given parameter whose Use flag is 1 stands on white, as FixRashod does; one that is not
    // used stands on grey, as NaporOEdit does with UseNaporO = 0.
    const QColor white = w->palette().color(QPalette::Base), grey = w->palette().color(QPalette::Button);
    EXPECT_EQ(w->Edit("FixRashod")->palette().color(QPalette::Base), white);
    EXPECT_EQ(w->Edit("MaxRashod")->palette().color(QPalette::Base), grey);
    EXPECT_EQ(w->Edit("NaporOEdit")->palette().color(QPalette::Base), grey);
    EXPECT_EQ(w->Edit("PerepadEdit")->palette().color(QPalette::Base), grey);
    // The make-up is 100 - 120 = -20, and the heat is 100 × 150 - 120 × 70 = 6600.
    EXPECT_EQ(S(w->Edit("PodpitkaUEdit")->text()), S(Fx(-20, 1)));
    EXPECT_EQ(S(w->Edit("NagrEdit")->text()), S(Fx(100 * 150 - 120 * 70, 2)));
    SaveArtefact(Picture(w), QStringLiteral("info-source-red.png"));

    ASSERT_TRUE(Click(w->InClipBoard));
    const QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 24);
    EXPECT_EQ(S(lines[0]), "Заданные параметры источника");
    EXPECT_EQ(S(lines[7]), S(QStringLiteral("Фиксированный расход, т/ч = ") + Fx(55, 2)));
    EXPECT_EQ(S(lines[11]), "Установившиеся параметры источника");
    // Derived from the stored row: a head difference of 180 - 130 = 50 and, in the last line, a
    // temperature difference of 150 - 70 = 80.
    EXPECT_EQ(S(lines[16]), S(QStringLiteral("Перепад, м = ") + Fx(50, 2)));
    EXPECT_EQ(S(lines[22]), S(QStringLiteral("Q, Мкал/ч = ") + Fx(100 * 150 - 120 * 70, 2)));
    EXPECT_EQ(S(lines[23]), S(QStringLiteral("dT, °C = ") + Fx(80, 2)));
    // Esc does not close the source window.
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_TRUE(w->isVisible());

    const std::optional<QString> t = PrintedText(w->PrintBtn, QStringLiteral("info-source-print"));
    if (!t)
        GTEST_SKIP() << "pdftotext is missing";
    EXPECT_TRUE(InOrder(*t,
        {QStringLiteral("Сведения по источнику:"), w->Name, QStringLiteral("Заданные параметры"),
            QStringLiteral("Установившиеся параметры"), QStringLiteral("Q, Мкал/ч"), Fx(100 * 150 - 120 * 70, 2)}))
        << S(*t);
}

TEST_F(InfoWindowsTest, TheNodeWindowOfColdWaterHidesTheReturnLine)
{
    // Cold water is fed from a pump station, so obPNS is activated in place of a boiler house.
    TMainCForm* f = Open(kWater, obPNS);
    ASSERT_NE(f, nullptr);
    // A node of the town with heads of a cold-water run.
    const int node = One(QStringLiteral("SELECT Id FROM scheme_rows WHERE Tip = 4 ORDER BY Id LIMIT 1")).toInt();
    // The query gives 0 when no node exists, and the rows below would then be stored for an object
    // that is not there.
    ASSERT_GT(node, 0);
    fServer.Sql(QStringLiteral("DELETE FROM calc_nodes WHERE IdElem = %1").arg(node));
    ASSERT_TRUE(fServer.Sql(QStringLiteral("INSERT INTO calc_nodes (IdElem, IdIstok, IdNetwork, Geo, NaporP, NaporO) "
                                           "VALUES (%1, %2, %3, 101, 150, 0)")
                                .arg(node)
                                .arg(ActiveIstok.Id)
                                .arg(kWater)));
    ShowTkUzHint(node, QStringLiteral("Колодец"));
    TTkUzHintForm* w = Newest<TTkUzHintForm>();
    ASSERT_NE(w, nullptr) << S(fClient.Boxes.Texts.join('|'));
    EXPECT_EQ(S(w->windowTitle()), "Колодец");
    // The cold-water network has a single line, so the return head is hidden and with it the
    // difference between the two, which would have no meaning.
    EXPECT_FALSE(w->ObrEdit->isVisible());
    EXPECT_FALSE(w->NaporEdit->isVisible());
    EXPECT_TRUE(w->PodEdit->isVisible());
    // The supply head above the ground level: 150 - 101 = 49.
    EXPECT_EQ(S(w->PodGeoEdit->text()), S(Fx(49, 2)));
    // Esc closes the node window, unlike the source window; once closed it is not visible, and
    // Newest finds nothing.
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_EQ(Newest<TTkUzHintForm>(), nullptr);
}

} // namespace
