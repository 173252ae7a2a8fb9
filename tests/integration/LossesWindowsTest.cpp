// The windows of heat losses and regimes in the demo town, opened by their commands: the
// temperature regime of a source (built from the regime row and the loads of the consumers the
// source feeds, tabulated, printed, copied, written back), the hot-water window's keys, the
// access rule; the heat-use regimes; the actual monthly temperatures of the sources.

#include "ClientStart.h"
#include "ExternalReaders.h"
#include "DialogRecorder.h"
#include "UserActions.h"

#include "app/wiring/Wiring.h"
#include "losses/PeriodForm.h"
#include "losses/RezhimForm.h"
#include "losses/RezhimGVSForm.h"
#include "losses/TempSchedule.h"
#include "losses/TempsIstsForm.h"
#include "platform/bind/FieldBinder.h"
#include "platform/chart/ChartView.h"
#include "platform/grid/XSGridPro.h"
#include "platform/remote/ClientDataSet.h"
#include "shell/ClientDataModul.h"
#include "shell/MainCForm.h"
#include "shell/PreviewForm.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QClipboard>
#include <QComboBox>
#include <QTreeWidget>
#include <QLineEdit>
#include <QMimeData>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace ui_test;

std::string S(const QString& s)
{
    return s.toStdString();
}

constexpr int kHeat = 1; // the demo's heating network
constexpr int kHotWater = 2;
// A source of our own in the demo model: one pipe of the heating network to one consumer
// with a heating load of 10 and a parallel hot-water load of 2 Mcal/h.
constexpr int kSource = 990001;
constexpr int kConsumer = 990002;
constexpr int kPipe = 990003;
// A source that feeds nothing.
constexpr int kLonely = 990010;

double Num(const QString& text)
{
    return QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
}

class LossesWindowsTest : public ::testing::Test
{
protected:
    static TDevServer::TOptions Demo() { return TDevServer::Demo(QStringLiteral("ivanov")); }
    void SetUp() override
    {
        ASSERT_TRUE(fServer.Started()) << S(fServer.Error());
        fSavedUserTnv = UserTnv;
        UserTnv = 0;
    }
    void TearDown() override
    {
        fAttached.reset();
        if (fClient)
            fClient->Stop();
        ActiveKontur = {};
        ActiveIstok = {};
        ActiveNetwork = {};
        ActiveObjectId = -1;
        AccRules.clear();
        UserTnv = fSavedUserTnv;
        LiveTempScheduleState = TTempScheduleState();
    }
    TMainCForm* Start(const QString& user)
    {
        fClient = std::make_unique<TClientStart>(fServer, user);
        EXPECT_FALSE(fClient->Start().has_value());
        TMainCForm* f = fClient->Form();
        if (!f)
            return nullptr;
        fAttached = fWiring.Attach(*f);
        f->show();
        EXPECT_TRUE(f->FormShow());
        return f;
    }
    // Our source and its consumer in the model the client shows, and the regimes.
    void Seed()
    {
        const int model = ActiveObjectId;
        ASSERT_GT(model, 0);
        ASSERT_TRUE(fServer.Sql(
            QStringLiteral("INSERT INTO scheme_rows (Id, IdObject, Tip, IdNetwork, Nusel, Kusel, Cod) VALUES "
                           "(%1, %4, 71, 1, 0, 0, 'Котельная проверки'), (%2, %4, 1, 1, 0, 0, 'Дом'), "
                           "(%3, %4, 2, 1, %1, %2, ''), (%5, %4, 71, 1, 0, 0, 'Одинокая');"
                           "INSERT INTO potr_systems (IdPotr, SysType, Nagr) VALUES (%2, 1, 10), (%2, 2, 2);")
                .arg(kSource)
                .arg(kConsumer)
                .arg(kPipe)
                .arg(model)
                .arg(kLonely)));
        for (int source : {kSource, kLonely})
            for (int network : {kHeat, kHotWater})
                ASSERT_TRUE(fServer.Sql(QStringLiteral("INSERT OR REPLACE INTO istok_networks (IdIstok, IdNetwork, "
                                                       "Tnvoz, Tvvoz, Tvod_p, Tvod_o, Tvod_vhod, Tvod_ns, Tvod_vs) "
                                                       "VALUES (%1, %2, -26, 18, 150, 70, 95, 70, 0)")
                                            .arg(source)
                                            .arg(network)));
    }
    void SetRegime(int source, const QString& assignments)
    {
        ASSERT_TRUE(fServer.Sql(QStringLiteral("UPDATE istok_networks SET %1 WHERE IdIstok = %2 AND IdNetwork = 1")
                                    .arg(assignments)
                                    .arg(source)));
    }
    QString Stored(int source, int network, const QString& field)
    {
        const QStringList rows = fServer.SqlRows(QStringLiteral("SELECT %1 FROM istok_networks WHERE IdIstok = %2 AND "
                                                                "IdNetwork = %3")
                                                     .arg(field)
                                                     .arg(source)
                                                     .arg(network));
        return rows.value(0);
    }
    // Chooses the source and the network as the user does and runs the command; `onForm` gets
    // the regime window while it is up.
    void RunCommand(TMainCForm* f, int source, int network, std::function<void(QDialog&)> onForm)
    {
        ActiveIstok.Id = source;
        f->LoadNetworkTypes(network);
        f->UpdateActions();
        fClient->Boxes.OnModal = [&](QDialog& d) {
            if (d.objectName() == QLatin1String("RezhimForm") || d.objectName() == QLatin1String("RezhimGVSForm"))
                onForm(d);
        };
        QAction* command = f->Action(QStringLiteral("acTempRezhim"));
        ASSERT_NE(command, nullptr);
        ASSERT_TRUE(command->isEnabled());
        command->trigger();
        fClient->Boxes.OnModal = nullptr;
    }
    // The regime window over the row of the source, as the command opens it, shown.
    std::unique_ptr<TRezhimForm> OpenForm(int source)
    {
        Dm->cdsUchastki->Close();
        int istok = source;
        int network = kHeat;
        Dm->SConnection1->Call(QStringLiteral("IstokNetworkParams"), {TArg::Ref(istok), TArg::Ref(network), 2});
        Dm->cdsUchastki->Open();
        EXPECT_EQ(Dm->cdsUchastki->RecordCount(), 1);
        Dm->cdsUchastki->Edit();
        auto form = std::make_unique<TRezhimForm>();
        form->IdIstok = source;
        form->IdNetwork = kHeat;
        form->show();
        return form;
    }

    TDevServer fServer {Demo()};
    TAppWiring fWiring;
    std::unique_ptr<TClientStart> fClient;
    std::unique_ptr<TAppWiring::TAttachment> fAttached;
    float fSavedUserTnv = 0;
};

TEST_F(LossesWindowsTest, TheCommandOpensTheScheduleWhichTabulatesAndWritesItsBreakPointsBack)
{
    TMainCForm* f = Start(QStringLiteral("ivanov"));
    ASSERT_NE(f, nullptr);
    ASSERT_NO_FATAL_FAILURE(Seed());
    bool seen = false;
    RunCommand(f, kSource, kHeat, [&](QDialog& d) {
        auto* form = qobject_cast<TRezhimForm*>(&d);
        ASSERT_NE(form, nullptr);
        seen = true;
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Температурный режим в системе теплоснабжения"));
        EXPECT_TRUE(form->BuildBtn->isEnabled());
        // -26 to +10 in steps of 0.5.
        ASSERT_EQ(form->SGrid1->RowCount(), 73);
        EXPECT_EQ(Num(form->SGrid1->Cells(0, 0)), -26.0);
        EXPECT_EQ(Num(form->SGrid1->Cells(0, 72)), 10.0);
        // The worked regime at 0 °C (row 52): supply 77.2, return 44.5 (its iteration stops
        // within 0.01 of the load, the table shows one decimal); hot water after the heaters 41.5.
        EXPECT_EQ(Num(form->SGrid1->Cells(0, 52)), 0.0);
        EXPECT_NEAR(Num(form->SGrid1->Cells(1, 52)), 77.2, 0.051);
        EXPECT_NEAR(Num(form->SGrid1->Cells(2, 52)), 44.5, 0.11);
        EXPECT_NEAR(Num(form->SGrid1->Cells(3, 52)), 41.5, 0.051);
        EXPECT_TRUE(form->SGrid1->Cells(4, 52).isEmpty());
        EXPECT_TRUE(form->SGrid1->Cells(5, 52).isEmpty());
        EXPECT_EQ(Num(form->SGrid1->Cells(6, 52)), 0.0);
        EXPECT_EQ(Num(form->SGrid1->Cells(7, 52)), 0.0);
        EXPECT_GT(Num(form->SGrid1->Cells(8, 52)), 30.0);
        EXPECT_NEAR(Num(form->TnsEdit->text()), 2.42, 0.005);
        EXPECT_EQ(Num(form->TvsEdit->text()), 0.0);
        // The curves sit at x = -t, labelled with t.
        const TChartSeries& supply = form->GChart->Chart().Series(TRezhimForm::tsSupply);
        ASSERT_EQ(supply.Points.size(), 73);
        EXPECT_EQ(supply.Points.first().X, 26.0);
        EXPECT_EQ(Num(supply.Points.first().Label), -26.0);
        EXPECT_EQ(form->GChart->Chart().Left.Max, 150.0);
        SaveArtefact(Picture(form), QStringLiteral("RezhimForm.png"));
        // The user changes the indoor temperature, builds again and closes with "Готово".
        ASSERT_TRUE(TypeInto(Find<QLineEdit>(form, QStringLiteral("TvvozEdit")), QStringLiteral("20")));
        ASSERT_TRUE(Click(FindButton(form, QStringLiteral("Построить"))));
        EXPECT_EQ(Stored(kSource, kHeat, QStringLiteral("Tvvoz")), QStringLiteral("20.0"))
            << "each build stores what was typed";
        ASSERT_TRUE(Click(FindButton(form, QStringLiteral("Готово"))));
    });
    EXPECT_TRUE(seen);
    EXPECT_NEAR(Stored(kSource, kHeat, QStringLiteral("Tnvoz_ns")).toDouble(), Tnvoz_ns, 1e-6);
    EXPECT_NE(Tnvoz_ns, 0.0);
    EXPECT_TRUE(fServer.CallLog(QStringLiteral("ivanov")).contains(QStringLiteral("AddToStatTable")));
    EXPECT_FALSE(fClient->Boxes.Texts.contains(QStringLiteral("Ошибка записи данных температурного графика!")));
}

// What each regime gives: the rows of the table, which columns and curves a load brings, and
// where the actual-temperature bubbles sit.
TEST_F(LossesWindowsTest, TheBuildFollowsTheRegimeAndTheLoads)
{
    TMainCForm* f = Start(QStringLiteral("ivanov"));
    ASSERT_NE(f, nullptr);
    ASSERT_NO_FATAL_FAILURE(Seed());
    struct TCase
    {
        const char* Name;
        int Source;
        const char* Assignments;
        int Rows;
        double FirstT;
        bool HeatColumn; // column 2, the heating curves and legend entries
        bool HotWaterColumn; // column 3 and the hot-water curves
        bool HotWaterLegend;
    };
    const TCase cases[] = {
        {"design -26", kSource, "Tnvoz = -26", 73, -26, true, true, true},
        {"-26.4 rounds to -26", kSource, "Tnvoz = -26.4", 73, -26, true, true, true},
        {"-26.6 rounds to -27", kSource, "Tnvoz = -26.6", 75, -27, true, true, true},
        {"no load at all", kLonely, "Tnvoz = -26", 73, -26, false, false, false},
        {"break below 65", kSource, "Tnvoz = -26, Tvod_ns = 60", 73, -26, true, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SetRegime(c.Source, QString::fromLatin1(c.Assignments));
        auto form = OpenForm(c.Source);
        ASSERT_EQ(form->SGrid1->RowCount(), c.Rows);
        EXPECT_EQ(Num(form->SGrid1->Cells(0, 0)), c.FirstT);
        EXPECT_EQ(!form->SGrid1->Cells(2, 10).isEmpty(), c.HeatColumn);
        EXPECT_EQ(!form->SGrid1->Cells(3, 10).isEmpty(), c.HotWaterColumn);
        const TChart& g = form->GChart->Chart();
        const TChart& r = form->RasChart->Chart();
        // The return and inlet curves are drawn whatever the loads.
        EXPECT_EQ(g.Series(TRezhimForm::tsReturnHeat).Points.size(), c.Rows);
        EXPECT_EQ(g.Series(TRezhimForm::tsInlet).Points.size(), c.Rows);
        EXPECT_EQ(g.Series(TRezhimForm::tsGvs).Points.isEmpty(), !c.HotWaterColumn);
        EXPECT_EQ(r.Series(TRezhimForm::fsHeat).Points.isEmpty(), !c.HeatColumn);
        EXPECT_EQ(r.Series(TRezhimForm::fsGvs).Points.isEmpty(), !c.HotWaterColumn);
        EXPECT_EQ(form->TempLegend->EntryShown(TRezhimForm::tlReturnHeat), c.HeatColumn);
        EXPECT_EQ(form->TempLegend->EntryShown(TRezhimForm::tlGvs), c.HotWaterLegend);
        EXPECT_TRUE(form->TempLegend->EntryShown(TRezhimForm::tlSupply));
        EXPECT_TRUE(g.Series(TRezhimForm::tsFactP).Points.isEmpty()) << "no bubbles unless asked";
        if (!c.HeatColumn && !c.HotWaterColumn) {
            // A flat total flow: the axis stands around its value.
            EXPECT_FALSE(r.Left.Automatic);
            EXPECT_EQ(r.Left.Min, 0.0);
            EXPECT_EQ(r.Left.Max, 0.0);
        } else {
            EXPECT_GT(r.Left.Max, r.Left.Min);
        }
        form->close();
        Dm->cdsUchastki->Close();
    }

    // The actual-temperature bubbles sit at "Tnfact" whatever the main window's temperature.
    SetRegime(kSource, QStringLiteral("Tnvoz = -26, Tvod_ns = 70, UseTfact = 1, Tfact = 100, Tnfact = -5"));
    UserTnv = -15;
    auto form = OpenForm(kSource);
    const TChart& g = form->GChart->Chart();
    for (int s : {TRezhimForm::tsFactP, TRezhimForm::tsFactO, TRezhimForm::tsFactVhod}) {
        ASSERT_EQ(g.Series(s).Points.size(), 1);
        EXPECT_EQ(g.Series(s).Points.first().X, 5.0);
    }
    EXPECT_EQ(g.Series(TRezhimForm::tsFactP).Points.first().Y, 100.0);
    EXPECT_FALSE(UseTfact) << "the build leaves the formula in force";
    SaveArtefact(Picture(form.get()), QStringLiteral("RezhimFormFact.png"));
}

TEST_F(LossesWindowsTest, ThePrintsTheClipboardAndTheLegend)
{
    TMainCForm* f = Start(QStringLiteral("ivanov"));
    ASSERT_NE(f, nullptr);
    ASSERT_NO_FATAL_FAILURE(Seed());
    auto form = OpenForm(kSource);

    // The chart page prints landscape with its title and parameter lines.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("chart.pdf"));
    form->Printer().setOutputFormat(QPrinter::PdfFormat);
    form->Printer().setOutputFileName(pdf);
    ASSERT_TRUE(Click(FindButton(form.get(), QStringLiteral("Печать"))));
    const std::optional<QString> text = PdfText(pdf);
    if (text) {
        EXPECT_TRUE(text->contains(QStringLiteral("График температурного режима"))) << S(*text);
        EXPECT_TRUE(text->contains(QStringLiteral("Расч. темп. нар. воз. для сис. отоп.,"))) << S(*text);
        EXPECT_TRUE(text->contains(QStringLiteral("Темп. наруж. воз. на границе ниж. срезки,"))) << S(*text);
        EXPECT_TRUE(text->contains(QStringLiteral("-26 ;"))) << S(*text);
        EXPECT_TRUE(text->contains(QStringLiteral("Распечатано:"))) << S(*text);
        EXPECT_FALSE(text->contains(QStringLiteral("Фактическая температура воды"))) << "only when checked";
    }

    // The flow chart page prints nothing; the table page previews the table report.
    form->RightPages->setCurrentIndex(1);
    ASSERT_TRUE(Click(FindButton(form.get(), QStringLiteral("Печать"))));
    EXPECT_EQ(PreviewForm, nullptr);
    form->RightPages->setCurrentIndex(2);
    ASSERT_TRUE(Click(FindButton(form.get(), QStringLiteral("Печать"))));
    ASSERT_NE(PreviewForm, nullptr);
    EXPECT_EQ(PreviewForm->windowTitle(), QStringLiteral("Температурный режим"));
    EXPECT_GE(PreviewForm->PageCount(), 1);
    SaveArtefact(Picture(PreviewForm), QStringLiteral("RezhimFR.png"));
    delete PreviewForm;

    // "В память": the metafile goes beside the bitmap.
    QApplication::clipboard()->clear();
    fClient->Boxes.Script.push_back(TDialogAnswer::Item(QStringLiteral("Векторный файл (Metafile)")));
    ASSERT_TRUE(Click(FindButton(form.get(), QStringLiteral("В память"))));
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasImage());
    EXPECT_TRUE(data->data(QStringLiteral("image/x-emf")).startsWith(QByteArray("\x01\x00\x00\x00", 4)));
    fClient->Boxes.Script.push_back(TDialogAnswer::Item(QStringLiteral("Растровый файл (BitMap)")));
    ASSERT_TRUE(Click(FindButton(form.get(), QStringLiteral("В память"))));
    EXPECT_FALSE(QApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("image/x-emf")));
    EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasImage());

    // A swatch of the legend hides its curve and shows it again; the picture follows.
    form->RightPages->setCurrentIndex(0);
    form->LeftPages->setCurrentIndex(1);
    const QImage before = Picture(form->GChart);
    ASSERT_TRUE(Click(FindButton(form->TempLegend, QStringLiteral("- Темп. сет. воды в подающей магистрали"))));
    EXPECT_FALSE(form->GChart->Chart().Series(TRezhimForm::tsSupply).Visible);
    EXPECT_GT(DifferingPixels(before, Picture(form->GChart)), 0);
    ASSERT_TRUE(Click(FindButton(form->TempLegend, QStringLiteral("- Темп. сет. воды в подающей магистрали"))));
    EXPECT_TRUE(form->GChart->Chart().Series(TRezhimForm::tsSupply).Visible);
    EXPECT_EQ(DifferingPixels(before, Picture(form->GChart)), 0);
    // The flow page shows the flow legend instead.
    EXPECT_TRUE(form->TempLegend->isVisible());
    form->RightPages->setCurrentIndex(1);
    EXPECT_FALSE(form->TempLegend->isVisible());
    EXPECT_TRUE(form->RasLegend->isVisible());
    SaveArtefact(Picture(form.get()), QStringLiteral("RezhimFormFlows.png"));
}

TEST_F(LossesWindowsTest, AnEmptyOrBrokenRegimeSaysSo)
{
    TMainCForm* f = Start(QStringLiteral("ivanov"));
    ASSERT_NE(f, nullptr);
    ASSERT_NO_FATAL_FAILURE(Seed());
    QStringList& boxes = fClient->Boxes.Texts;

    SetRegime(kSource, QStringLiteral("Tnvoz = 0"));
    auto form = OpenForm(kSource);
    EXPECT_EQ(boxes.last(), QStringLiteral("Для построения графика не достаточно данных"));
    form->RightPages->setCurrentIndex(2);
    ASSERT_TRUE(Click(FindButton(form.get(), QStringLiteral("Печать"))));
    EXPECT_EQ(boxes.last(), QStringLiteral("Есть ли смысл печатать пустую таблицу?"));

    // A box that is not a number fails the build; "Готово" and "Печать" wait for a good one.
    ASSERT_TRUE(TypeInto(Find<QLineEdit>(form.get(), QStringLiteral("TnvozEdit")), QStringLiteral("-26")));
    ASSERT_TRUE(TypeInto(Find<QLineEdit>(form.get(), QStringLiteral("Tvod_pEdit")), QStringLiteral("сто")));
    ASSERT_TRUE(Click(FindButton(form.get(), QStringLiteral("Построить"))));
    EXPECT_EQ(boxes.last(), QStringLiteral("Ошибка построения графика! Некорректные данные!"));
    EXPECT_FALSE(form->OkBtn->isEnabled());
    EXPECT_FALSE(form->PrintBtn->isEnabled());
    ASSERT_TRUE(TypeInto(Find<QLineEdit>(form.get(), QStringLiteral("Tvod_pEdit")), QStringLiteral("150")));
    ASSERT_TRUE(Click(FindButton(form.get(), QStringLiteral("Построить"))));
    EXPECT_TRUE(form->OkBtn->isEnabled());
    EXPECT_TRUE(form->PrintBtn->isEnabled());
    EXPECT_EQ(form->SGrid1->RowCount(), 73);
}

// Without full access to "TempRezhim" the schedule is shown and nothing can be changed or
// written; the server refuses such a write by the same rule.
TEST_F(LossesWindowsTest, WithoutTheRightTheScheduleIsReadOnly)
{
    const int role =
        fServer.SqlRows(QStringLiteral("SELECT RoleId FROM users WHERE OsLogin = 'ivanov'")).value(0).toInt();
    ASSERT_GT(role, 0);
    fServer.SetAccess(role, QStringLiteral("TempRezhim"), 1);
    // A boiler house's head and flow rule would let the regime be written too.
    fServer.SetAccess(role, QStringLiteral("Kot_Dat_Ras"), 1);
    TMainCForm* f = Start(QStringLiteral("ivanov"));
    ASSERT_NE(f, nullptr);
    ASSERT_NO_FATAL_FAILURE(Seed());
    auto form = OpenForm(kSource);
    EXPECT_FALSE(form->BuildBtn->isEnabled());
    auto* box = Find<QLineEdit>(form.get(), QStringLiteral("TnvozEdit"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isReadOnly());
    EXPECT_EQ(box->palette().color(QPalette::Base), QColor(0xEB, 0xEB, 0xEB));
    EXPECT_EQ(form->SGrid1->RowCount(), 73) << "the schedule is shown all the same";
    EXPECT_TRUE(fClient->Boxes.Texts.filter(QStringLiteral("Ошибка записи")).isEmpty());
    EXPECT_EQ(Stored(kSource, kHeat, QStringLiteral("Tnvoz_ns")), QStringLiteral("0.0"));

    Dm->cdsUchastki->FieldByName(QStringLiteral("Tvvoz"))->SetAsFloat(25);
    EXPECT_GT(Dm->cdsUchastki->ApplyUpdates(-1), 0) << "the server refuses the write";
    EXPECT_EQ(Stored(kSource, kHeat, QStringLiteral("Tvvoz")), QStringLiteral("18.0"));
}

TEST_F(LossesWindowsTest, TheHotWaterWindowTakesCtrlEnterAndEsc)
{
    TMainCForm* f = Start(QStringLiteral("ivanov"));
    ASSERT_NE(f, nullptr);
    ASSERT_NO_FATAL_FAILURE(Seed());
    RunCommand(f, kSource, kHotWater, [&](QDialog& d) {
        auto* form = qobject_cast<TRezhimGVSForm*>(&d);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Температура ГВС"));
        SaveArtefact(Picture(form), QStringLiteral("RezhimGVSForm.png"));
        ASSERT_TRUE(
            TypeInto(Find<QLineEdit>(form, QStringLiteral("Температура теплоносителя на выходе с источника, °С")),
                QStringLiteral("65,5")));
        ASSERT_TRUE(
            TypeInto(Find<QLineEdit>(form, QStringLiteral("Температура холодной воды, °С")), QStringLiteral("7")));
        PressShortcut(form, QKeySequence(QStringLiteral("Ctrl+Return")));
        EXPECT_EQ(form->result(), mrYes);
    });
    EXPECT_EQ(Stored(kSource, kHotWater, QStringLiteral("Tvod_o")), QStringLiteral("65.5"));
    EXPECT_EQ(Stored(kSource, kHotWater, QStringLiteral("TempHV")), QStringLiteral("7.0"));
    EXPECT_EQ(Tvod_o, 65.5);
    EXPECT_FALSE(Dm->cdsUchastki->Active());

    RunCommand(f, kSource, kHotWater, [&](QDialog& d) {
        ASSERT_TRUE(TypeInto(Find<QLineEdit>(&d, QStringLiteral("Tvod_oEdit")), QStringLiteral("50")));
        PressShortcut(&d, QKeySequence(Qt::Key_Escape));
        EXPECT_EQ(d.result(), mrNo);
    });
    EXPECT_EQ(Stored(kSource, kHotWater, QStringLiteral("Tvod_o")), QStringLiteral("65.5"));
}

// The heat-use regimes from the main window's button: a new set is made and edited, an edit
// can be dropped, a set is deleted, and the main window's choice follows.
TEST_F(LossesWindowsTest, HeatUseRegimesAreMadeEditedAndDeleted)
{
    TMainCForm* f = Start(QStringLiteral("ivanov"));
    ASSERT_NE(f, nullptr);
    TDialogRecorder& boxes = fClient->Boxes;
    int rowsBefore = 0;
    boxes.OnModal = [&](QDialog& d) {
        if (d.objectName() == QLatin1String("PeriodEditForm")) {
            if (d.windowTitle() == QStringLiteral("Режим -> Новый")) {
                ASSERT_TRUE(TypeInto(Find<QLineEdit>(&d, QStringLiteral("Наименование")), QStringLiteral("Ночной")));
                ASSERT_TRUE(TypeInto(Find<QLineEdit>(&d, QStringLiteral("Завис. сис. отопл.")), QStringLiteral("0,8")));
                SaveArtefact(Picture(&d), QStringLiteral("PeriodEditForm.png"));
                ASSERT_TRUE(Click(FindButton(&d, QStringLiteral("Готово"))));
            } else {
                EXPECT_EQ(d.windowTitle(), QStringLiteral("Режим -> Редактирование"));
                ASSERT_TRUE(TypeInto(Find<QLineEdit>(&d, QStringLiteral("Вентиляция ВВ")), QStringLiteral("3")));
                PressShortcut(&d, QKeySequence(Qt::Key_Escape));
            }
            return;
        }
        auto* form = qobject_cast<TPeriodForm*>(&d);
        if (!form)
            return;
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Коэффициенты теплопотребления"));
        rowsBefore = form->SGrid->RowCount();
        ASSERT_TRUE(Click(FindButton(form, QStringLiteral("Новый"))));
        ASSERT_EQ(form->SGrid->RowCount(), rowsBefore + 1);
        const int row = form->SGrid->RowCount() - 1;
        EXPECT_EQ(form->SGrid->Cells(1, row), QStringLiteral("Ночной"));
        EXPECT_EQ(Num(form->SGrid->Cells(2, row)), 0.8);
        EXPECT_EQ(Num(form->SGrid->Cells(10, row)), 1.0);
        SaveArtefact(Picture(form), QStringLiteral("PeriodForm.png"));
        // An edit dropped with Esc changes nothing.
        form->SGrid->SetRow(row);
        ASSERT_TRUE(Click(FindButton(form, QStringLiteral("Редактировать"))));
        EXPECT_EQ(Num(form->SGrid->Cells(10, row)), 1.0);
        form->accept();
    };
    ASSERT_TRUE(Trigger(f->Action(QStringLiteral("EditTeploKoefBtn"))));
    const QStringList stored =
        fServer.SqlRows(QStringLiteral("SELECT Caption, ZSO, VentVV FROM teplo_koef WHERE Caption = 'Ночной'"));
    EXPECT_EQ(stored, QStringList {QStringLiteral("Ночной|0.8|1.0")});
    EXPECT_GE(f->TeploKoefCBox->findText(QStringLiteral("Ночной")), 0) << "the main window's choice is refilled";

    // The set is deleted after the question.
    boxes.OnModal = [&](QDialog& d) {
        auto* form = qobject_cast<TPeriodForm*>(&d);
        if (!form)
            return;
        form->SGrid->SetRow(form->SGrid->RowCount() - 1);
        ASSERT_TRUE(Click(FindButton(form, QStringLiteral("Удалить"))));
        EXPECT_EQ(form->SGrid->RowCount(), rowsBefore);
        form->accept();
    };
    ASSERT_TRUE(Trigger(f->Action(QStringLiteral("EditTeploKoefBtn"))));
    boxes.OnModal = nullptr;
    EXPECT_TRUE(fServer.SqlRows(QStringLiteral("SELECT Id FROM teplo_koef WHERE Caption = 'Ночной'")).isEmpty());
    EXPECT_LT(f->TeploKoefCBox->findText(QStringLiteral("Ночной")), 0);
}

// A role without full access to "fn_Edit" may list the sets but neither make, change nor
// delete one, nor write the monthly temperatures.
TEST_F(LossesWindowsTest, TheServerRefusesTheWritesWithoutTheRight)
{
    fServer.AddUser(QStringLiteral("petrov"), 19, 7);
    fServer.SetAccess(7, QStringLiteral("fn_Edit"), 1);
    auto c = fServer.Connect(QStringLiteral("petrov"));
    ASSERT_EQ(TDevServer::Login(*c).Result, 1);
    const int model = fServer.SqlRows(QStringLiteral("SELECT Id FROM models ORDER BY Id LIMIT 1")).value(0).toInt();
    int m = model;
    int set = 0;
    EXPECT_NO_THROW(c->Call(QStringLiteral("TeploKoef"), {TArg::Ref(m), 0, 0}));
    EXPECT_ANY_THROW(c->Call(QStringLiteral("TeploKoef"), {TArg::Ref(m), 1, TArg::Ref(set)}));
    EXPECT_ANY_THROW(c->Call(QStringLiteral("TeploKoef"), {TArg::Ref(m), 3, 1}));
    EXPECT_EQ(
        fServer.SqlRows(QStringLiteral("SELECT count(*) FROM teplo_koef WHERE Id = 1")).value(0), QStringLiteral("1"));
    TClientDataSet ds(QStringLiteral("dspSpisok"), c.get());
    c->Call(QStringLiteral("TeploKoef"), {TArg::Ref(m), 0, 1});
    ds.Open();
    ASSERT_EQ(ds.RecordCount(), 1);
    ds.Edit();
    ds.FieldByName(QStringLiteral("Caption"))->SetAsString(QStringLiteral("Чужой"));
    ds.Post();
    EXPECT_GT(ds.ApplyUpdates(-1), 0);
    EXPECT_TRUE(fServer.SqlRows(QStringLiteral("SELECT Id FROM teplo_koef WHERE Caption = 'Чужой'")).isEmpty());
    const QString batch =
        QStringLiteral("BEGIN TRANSACTION \rDELETE FROM IstokTempers WHERE IdObject=%1 AND IdNetwork  IN "
                       "(1) AND Month=1 AND Year=2020 AND IdIstok in (1) \r\r COMMIT TRANSACTION")
            .arg(model);
    EXPECT_ANY_THROW(c->Call(QStringLiteral("ClientQuery"), {batch}));
}

// The actual monthly temperatures: filled for the active source, edited in place (a value that
// is not a number refused), copied, saved in one batch that replaces only the pairs shown,
// refused as a whole, computed from the schedule.
TEST_F(LossesWindowsTest, MonthlyTemperaturesAreEditedSavedAndComputed)
{
    TMainCForm* f = Start(QStringLiteral("ivanov"));
    ASSERT_NE(f, nullptr);
    ASSERT_NO_FATAL_FAILURE(Seed());
    const int model = ActiveObjectId;
    const int month = QDate::currentDate().month();
    const int year = QDate::currentDate().year();
    // Stored values that the save must leave: another source, another month.
    ASSERT_TRUE(fServer.Sql(QStringLiteral("INSERT INTO istok_tempers (IdIstok, IdObject, IdNetwork, Month, Year, "
                                           "KolChasov, TempP, TempVoz) VALUES (%1, %2, 1, %3, %4, 100, 90, -3), "
                                           "(%5, %2, 1, %6, %4, 200, 80, -7)")
                                .arg(kSource)
                                .arg(model)
                                .arg(month)
                                .arg(year)
                                .arg(kLonely)
                                .arg(month % 12 + 1)));
    const QString select = QStringLiteral("SELECT IdIstok, Month, KolChasov, TempP, TempO, TempVoz FROM istok_tempers "
                                          "ORDER BY IdIstok, Month");
    ActiveIstok.Id = kSource;
    f->LoadNetworkTypes(kHeat);
    f->UpdateActions();
    TDialogRecorder& boxes = fClient->Boxes;
    bool seen = false;
    boxes.OnModal = [&](QDialog& d) {
        auto* form = qobject_cast<TTempsIstsForm*>(&d);
        if (!form)
            return;
        seen = true;
        QTreeWidget* tree = form->TempsVST;
        ASSERT_EQ(tree->topLevelItemCount(), 1);
        QTreeWidgetItem* net = tree->topLevelItem(0);
        EXPECT_EQ(net->text(0), QStringLiteral("Отопление"));
        ASSERT_EQ(net->childCount(), 1);
        QTreeWidgetItem* src = net->child(0);
        EXPECT_EQ(src->text(0), QStringLiteral("Котельная проверки"));
        EXPECT_EQ(src->text(TTempsIstsForm::colHours), QStringLiteral("100"));
        EXPECT_EQ(Num(src->text(TTempsIstsForm::colTempVoz)), -3.0);

        // A digit starts the edit in the focused cell.
        tree->setFocus();
        tree->setCurrentItem(src, TTempsIstsForm::colTempO);
        QTest::keyClick(tree, '4');
        auto* editor = tree->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, QStringLiteral("2,5"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the edit is taken once Enter's queued commit runs
        EXPECT_EQ(Num(src->text(TTempsIstsForm::colTempO)), 42.5);
        // Minimised and restored, the window keeps the unsaved value and asks the server nothing.
        {
            const QString calls = fServer.CallLog(QStringLiteral("ivanov"));
            ASSERT_TRUE(MinimiseAndRestore(form));
            ASSERT_EQ(tree->topLevelItemCount(), 1);
            src = tree->topLevelItem(0)->child(0);
            EXPECT_EQ(Num(src->text(TTempsIstsForm::colTempO)), 42.5);
            EXPECT_EQ(fServer.CallLog(QStringLiteral("ivanov")), calls);
        }
        // A value that is not a number is refused with a message and the cell keeps its value.
        EXPECT_FALSE(form->SetCellText(src, TTempsIstsForm::colTempO, QStringLiteral("сорок")));
        EXPECT_EQ(Num(src->text(TTempsIstsForm::colTempO)), 42.5);
        EXPECT_EQ(boxes.Texts.last(), TFieldBinder::NotANumber(QStringLiteral("сорок")));
        SaveArtefact(Picture(form), QStringLiteral("TempsIstsForm.png"));

        // A refused batch leaves the stored rows as they were.
        const QStringList before = fServer.SqlRows(select);
        fServer.Hook(QStringLiteral("Test_FailNext"), {QStringLiteral("ClientQuery")});
        ASSERT_TRUE(Click(FindButton(form, QStringLiteral("Сохранить"))));
        EXPECT_EQ(
            boxes.Texts.last(), QStringLiteral("Сохранение не произведено! Проверьте правильность введенных данных!"));
        EXPECT_EQ(fServer.SqlRows(select), before);

        ASSERT_TRUE(Click(FindButton(form, QStringLiteral("Сохранить"))));
        EXPECT_EQ(fServer.SqlRows(select),
            (QStringList {QStringLiteral("%1|%2|100|90.0|42.5|-3.0").arg(kSource).arg(month),
                QStringLiteral("%1|%2|200|80.0|0.0|-7.0").arg(kLonely).arg(month % 12 + 1)}));

        // The schedule gives the supply and return at the month's air temperature, -3 °C.
        ASSERT_TRUE(Click(FindButton(form, QStringLiteral("Рассчитать"))));
        src = tree->topLevelItem(0)->child(0);
        EXPECT_NEAR(Num(src->text(TTempsIstsForm::colTempP)), 85.0, 5.0);
        EXPECT_LT(Num(src->text(TTempsIstsForm::colTempO)), Num(src->text(TTempsIstsForm::colTempP)));
        // Closing asks to save; No leaves the rows as the compute stored them.
        boxes.Script.push_back(TDialogAnswer::No());
        form->reject();
    };
    ASSERT_TRUE(Trigger(f->Action(QStringLiteral("acSrMounthTemps"))));
    boxes.OnModal = nullptr;
    EXPECT_TRUE(seen);
    EXPECT_TRUE(boxes.Texts.contains(QStringLiteral("Сохранить внесенные изменения?")));
}

} // namespace
