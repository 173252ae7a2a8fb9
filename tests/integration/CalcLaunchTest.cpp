// The calculation launch in the whole client against the demo town: "Расчет" and "Наладка" as
// the user starts them, the parameters dialog filled in and confirmed through its controls,
// the message log's protocol, the settings put back after a run-only confirmation on every
// path, the heat losses recalculated per source, and what the refresh after a run shows.

#include "DemoClientFixture.h"
#include "UserActions.h"

#include "calc/launch/RasParamsForm.h"
#include "calc/launch/Raschet.h"
#include "platform/ini/IniFile.h"
#include "scheme/arrays/SchemArrays.h"
#include "shell/MsgForm.h"
#include "shell/ParamSet.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace ui_test;

namespace {

QString Text(const QString& entry)
{
    return entry.section(QLatin1Char('|'), 2, 2);
}

class CalcLaunchTest : public TDemoClientTest
{
protected:
    void SetUp() override
    {
        TDemoClientTest::SetUp();
        fSettings = ParamSet;
    }
    void TearDown() override
    {
        TDemoClientTest::TearDown();
        ParamSet = fSettings;
    }

    // The demo's opening contour on the network of the combo's item (0 all, 1 heating), the
    // first boiler house active.
    TMainCForm* Open(int network)
    {
        TMainCForm* f = ShowClient();
        if (!f)
            return nullptr;
        f->NetworksCB->setCurrentIndex(network);
        f->NetworksCBChange();
        f->SetActiveIstok(0, obKotel);
        return f;
    }
    QString One(const QString& sql) const { return fServer.SqlRows(sql).value(0); }
    // The boiler house of the district (0 the first), by id.
    int Kotel(int district) const
    {
        return One(QStringLiteral("SELECT Id FROM scheme_rows WHERE Tip = 71 AND IdObject = (SELECT min(Id) FROM "
                                  "models) ORDER BY Id LIMIT 1 OFFSET %1")
                       .arg(district))
            .toInt();
    }
    static TKotel* Loaded(int id) { return KotelArr ? KotelArr->Find(id) : nullptr; }

    // The parameters dialog, each time it comes up, filled in by fill and confirmed with "Ok"
    // (or left with "Отмена" when cancel is set).
    void AnswerDialog(std::function<void(TRasParamsForm&)> fill, bool cancel = false)
    {
        fClient.Boxes.OnModal = [this, fill, cancel](QDialog& d) {
            auto* form = qobject_cast<TRasParamsForm*>(&d);
            if (!form)
                return;
            ++fDialogs;
            if (fill)
                fill(*form);
            Click(FindButton(form, cancel ? QStringLiteral("Отмена") : QStringLiteral("Ok")));
        };
    }

    TParamSet fSettings;
    int fDialogs = 0;
};

// While a launch runs, its commands and its network choice are off: a second click on
// "Расчет", one posted to come later, a network picked with the keys and a program end all
// reach the window in the middle of the launch (the input check lets the window's messages
// run) and change nothing; one calculation runs, and the commands are back after it.
TEST_F(CalcLaunchTest, NoLaunchRunsInsideAnother)
{
    TMainCForm* f = Open(1);
    ASSERT_NE(f, nullptr);
    ParamSet.AskParams = false;
    ParamSet.RasPoteri.PadTemp = false;
    ParamSet.CalcIsts = 0;
    const int network = ActiveNetwork.Id;
    const int source = ActiveIstok.Id;
    QAbstractButton* button = FindButton(f, QStringLiteral("Расчет"));
    ASSERT_NE(button, nullptr);
    int during = 0;
    QTimer::singleShot(0, f, [&] {
        ++during;
        EXPECT_FALSE(button->isEnabled());
        EXPECT_FALSE(f->Action(QStringLiteral("acDoRaschet"))->isEnabled());
        EXPECT_FALSE(f->Action(QStringLiteral("acDoNaladka"))->isEnabled());
        EXPECT_FALSE(f->NetworksCB->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        const QPoint at = button->rect().center();
        QCoreApplication::postEvent(button,
            new QMouseEvent(
                QEvent::MouseButtonPress, at, button->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(button,
            new QMouseEvent(
                QEvent::MouseButtonRelease, at, button->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        QTest::keyClick(f->NetworksCB, Qt::Key_Down);
        f->SetActiveIstok(1, obKotel);
        f->close();
    });
    ASSERT_TRUE(Click(button));
    EXPECT_EQ(during, 1);
    QCoreApplication::processEvents();
    const QStringList log = Protocol();
    EXPECT_EQ(log.count("0|0|Расчет: " + ActiveIstok.Caption + "|0|0"), 1) << log.join('\n').toStdString();
    EXPECT_EQ(log.filter(QStringLiteral("|Окончание расчета: ")).size(), 1) << log.join('\n').toStdString();
    EXPECT_EQ(ActiveNetwork.Id, network);
    EXPECT_EQ(ActiveIstok.Id, source);
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(f->NetworksCB->isEnabled());
}

TEST_F(CalcLaunchTest, TheProtocolOfALaunchOverSelectedBoilerHouses)
{
    const int first = Kotel(0), second = Kotel(1);
    // The first boiler house's hot-water schedule does not hold together: its run answers 2; its
    // heating network has no schedule row at all: that run answers 1.
    ASSERT_FALSE(One(QStringLiteral("SELECT count(*) FROM scheme_rows WHERE Tip = 2 AND IdNetwork = 2 AND "
                                    "abs(Nusel) = %1")
                         .arg(first))
                     .startsWith(QLatin1Char('0')));
    TMainCForm* f = Open(0);
    ASSERT_NE(f, nullptr);
    // After the start, which gives the active source its regime rows.
    ASSERT_TRUE(fServer.Sql(
        QStringLiteral("UPDATE istok_networks SET Tvod_o = 160 WHERE IdIstok = %1 AND IdNetwork = 2").arg(first)));
    ASSERT_TRUE(
        fServer.Sql(QStringLiteral("DELETE FROM istok_networks WHERE IdIstok = %1 AND IdNetwork = 1").arg(first)));
    ASSERT_EQ(ActiveNetwork.Base, -1);
    ParamSet.CalcIsts = 2;
    ASSERT_TRUE(Loaded(first) && Loaded(second));
    Loaded(first)->SetIsSelected(true);
    Loaded(second)->SetIsSelected(true);
    const QString a = Loaded(first)->GetCaption(), b = Loaded(second)->GetCaption();

    ASSERT_TRUE(Trigger(f->Action(QStringLiteral("acDoRaschet"))));
    // The launch's own entries; the server's warnings about single consumers come between them.
    QStringList log = Protocol();
    log.removeIf(
        [](const QString& e) { return e.startsWith(QStringLiteral("1|0|Недостаточный располагаемый напор")); });
    QStringList top;
    for (const QString& e : log)
        if (e.startsWith(QLatin1String("0|")))
            top.append(e);
    EXPECT_EQ(top,
        (QStringList {"0|0|Расчет: " + a + "|0|0", "0|0|Окончание расчета: " + a + "|0|0", "0|0|Расчет: " + b + "|0|0",
            "0|0|Окончание расчета: " + b + "|0|0"}));
    // The first boiler house: every network checked and calculated, heating and hot water
    // failing each with its own text.
    const qsizetype atA = log.indexOf("0|0|Расчет: " + a + "|0|0");
    const qsizetype atB = log.indexOf("0|0|Расчет: " + b + "|0|0");
    // A source that feeds no network of the type is named by its id, which the two houses differ in.
    const auto sourceNamed = [](QStringList lines) {
        for (QString& e : lines) {
            QStringList parts = e.split(QLatin1Char('|'));
            if (parts.size() == 5 && parts[4] == QLatin1String("71") && parts[3].toInt() > 0 &&
                (parts[2].startsWith(QStringLiteral("Источник не связан")) ||
                    parts[2].startsWith(QStringLiteral("Расчет сети водоотведения")))) {
                parts[3] = QStringLiteral("ID");
                e = parts.join(QLatin1Char('|'));
            }
        }
        return lines;
    };
    const QString notLinked =
        QStringLiteral("1|0|Источник не связан ни с одним участком сети этого типа: расчет не проведен|ID|71");
    const QString noPlant = QStringLiteral(
        "1|0|Расчет сети водоотведения ведется от очистных сооружений: выбранный источник им не является|ID|71");
    const QStringList underA =
        sourceNamed(log.mid(atA + 1, log.indexOf("0|0|Окончание расчета: " + a + "|0|0") - atA - 1));
    const QStringList networks = {QStringLiteral("Отопление"), QStringLiteral("ГВС"), QStringLiteral("Водопровод"),
        QStringLiteral("Канализация")};
    QStringList expectedA;
    for (const QString& n : networks) {
        expectedA << "1|0|Тип сетей: " + n + "|0|0"
                  << "1|3|Проверка исходных данных: " + a + "|0|0";
        if (n == QStringLiteral("ГВС"))
            expectedA << QStringLiteral(
                "1|2|Ошибка расчета графика температурного режима! Проверьте правильность введенных значений!|0|0");
        if (n == QStringLiteral("Отопление"))
            expectedA << QStringLiteral("1|2|Не сформирован график отпуска теплоты|0|0");
        // A boiler house feeds no water network, and a wastewater run starts only at a treatment
        // plant: each says so instead of ending as if it had calculated.
        if (n == QStringLiteral("Водопровод"))
            expectedA << notLinked;
        if (n == QStringLiteral("Канализация")) {
            expectedA << noPlant << QStringLiteral("1|3|ВСЕГО ОШИБОК: 1|0|0");
            continue;
        }
        expectedA << "1|0|Окончание расчета сетей: " + n + "|0|0";
    }
    EXPECT_EQ(underA.join('\n').toStdString(), expectedA.join('\n').toStdString());
    // The second: its heating network's faults listed with their objects and counted, no end
    // line for that pair; the others go on.
    const QStringList underB = sourceNamed(log.mid(atB + 1, log.size() - atB - 2));
    ASSERT_GE(underB.size(), 4);
    EXPECT_EQ(underB[0], QStringLiteral("1|0|Тип сетей: Отопление|0|0"));
    EXPECT_EQ(underB[1], "1|3|Проверка исходных данных: " + b + "|0|0");
    qsizetype i = 2;
    for (; i < underB.size() && !Text(underB[i]).startsWith(QStringLiteral("ВСЕГО ОШИБОК: ")); ++i) {
        const QStringList parts = underB[i].split(QLatin1Char('|'));
        EXPECT_EQ(parts[1], QStringLiteral("0")) << underB[i].toStdString();
        EXPECT_GT(parts[3].toInt(), 0) << underB[i].toStdString();
        EXPECT_TRUE(QStringList({"1", "2", "71"}).contains(parts[4])) << underB[i].toStdString();
    }
    ASSERT_LT(i, underB.size());
    EXPECT_GE(i - 2, 4) << "the planted faults of the heating network";
    EXPECT_EQ(underB[i], QStringLiteral("1|3|ВСЕГО ОШИБОК: %1|0|0").arg(i - 2));
    EXPECT_EQ(underB.value(i + 1), QStringLiteral("1|0|Тип сетей: ГВС|0|0"));
    EXPECT_FALSE(underB.contains(QStringLiteral("1|0|Окончание расчета сетей: Отопление|0|0")));
    EXPECT_TRUE(underB.contains(notLinked));
    EXPECT_TRUE(underB.contains(QStringLiteral("1|0|Окончание расчета сетей: Водопровод|0|0")));
    EXPECT_TRUE(underB.contains(noPlant));
    EXPECT_FALSE(underB.contains(QStringLiteral("1|0|Окончание расчета сетей: Канализация|0|0")));
}

TEST_F(CalcLaunchTest, AfterARunTheLabelsShowFlowsAndThePipesColourByLosses)
{
    TMainCForm* f = Open(1);
    ASSERT_NE(f, nullptr);
    f->TempEdit->setText(QStringLiteral("-25"));
    // Before: no colouring of consumers or pipes.
    TViewModeState none = f->ViewModes();
    none.Potr = 1;
    none.Uch = 1;
    f->SetViewModes(none);
    ASSERT_TRUE(Trigger(f->Action(QStringLiteral("acDoRaschet"))));
    const QStringList log = Protocol();
    EXPECT_TRUE(log.contains("1|0|Окончание расчета сетей: Отопление|0|0")) << log.join('\n').toStdString();
    EXPECT_TRUE(log.filter(QStringLiteral("|2|")).isEmpty()) << log.join('\n').toStdString();

    // The first label of each calculated pipe shows its flows as the server holds them.
    const QStringList rows = fServer.SqlRows(
        QStringLiteral("SELECT IdElem, RashodP, RashodO FROM calc_pipes WHERE IdIstok = %1 AND IdNetwork = %2")
            .arg(ActiveIstok.Id)
            .arg(ActiveNetwork.Id));
    ASSERT_FALSE(rows.isEmpty());
    QHash<int, QString> expected;
    for (const QString& r : rows) {
        const QStringList p = r.split(QLatin1Char('|'));
        expected.insert(p[0].toInt(), FlowCaption(p[1].toDouble(), p[2].toDouble(), ParamSet.ViewObj.URashodZnak));
    }
    int checked = 0;
    QSet<int> seen;
    for (int i = 0; i < PipeLabArr->Length(); ++i) {
        TPipeLab* l = PipeLabArr->GetObj(i);
        if (!l || !expected.contains(l->LinkId()) || seen.contains(l->LinkId()))
            continue;
        seen.insert(l->LinkId());
        EXPECT_EQ(l->CapRashod(), expected.value(l->LinkId())) << l->LinkId();
        ++checked;
    }
    EXPECT_GT(checked, 5);
    // The consumers by their heating systems, the pipes by their specific losses.
    EXPECT_TRUE(f->ViewModes().Checked.contains(QStringLiteral("acViewKoefOtop")));
    EXPECT_TRUE(f->ViewModes().Checked.contains(QStringLiteral("acUchHydroPoteri")));
    EXPECT_TRUE(f->Action(QStringLiteral("acUchHydroPoteri"))->isChecked());
    EXPECT_EQ(f->ViewModes().Uch, 1u << 1);
    f->acMsgForm->setChecked(true);
    SaveArtefact(Picture(f), QStringLiteral("calc-launch-log.png"));

    // "Наладка" runs the adjustment over the same pair.
    fServer.Sql(QStringLiteral("DELETE FROM calc_pipes WHERE IdIstok = %1").arg(ActiveIstok.Id));
    if (f->TeploKoefCBox->currentIndex() < 0)
        f->TeploKoefCBox->setCurrentIndex(0);
    ASSERT_TRUE(Trigger(f->Action(QStringLiteral("acDoNaladka"))));
    EXPECT_TRUE(Protocol().contains("1|0|Окончание расчета сетей: Отопление|0|0"));
    EXPECT_NE(One(QStringLiteral("SELECT count(*) FROM calc_pipes WHERE IdIstok = %1").arg(ActiveIstok.Id)),
        QStringLiteral("0"));
}

// The five settings as the run-only confirmation changes them.
TRunOnlySettings Five()
{
    return TRunOnlySettings::Of(ParamSet);
}

bool operator==(const TRunOnlySettings& a, const TRunOnlySettings& b)
{
    return a.Ras_Tochnost == b.Ras_Tochnost && a.RasTeploPoteri_Tochnost == b.RasTeploPoteri_Tochnost &&
        a.GruntTemp == b.GruntTemp && a.TeploPoteriType == b.TeploPoteriType && a.PadTemp == b.PadTemp;
}

TEST_F(CalcLaunchTest, RunOnlySettingsComeBackOnEveryPath)
{
    TMainCForm* f = Open(1);
    ASSERT_NE(f, nullptr);
    ParamSet.AskParams = true;
    // A ground temperature that a float would not hold exactly.
    ParamSet.TeploPoteri.GruntTemp = 5.3;
    f->TempEdit->setText(QStringLiteral("-10"));
    const TRunOnlySettings before = Five();
    const QChar sep = LocaleDecimalSeparator();
    enum class TPath { Success, AllFail, Thrown, No };
    for (TPath path : {TPath::Success, TPath::AllFail, TPath::Thrown, TPath::No}) {
        SCOPED_TRACE(int(path));
        ParamSet.CalcIsts = path == TPath::No ? 1 : 0;
        AnswerDialog([&](TRasParamsForm& form) {
            ASSERT_FALSE(Find<QCheckBox>(&form, QStringLiteral("EditParamsCB"))->isChecked());
            ASSERT_TRUE(TypeInto(Find<QLineEdit>(&form, QStringLiteral("TochnostRaschetEdit")),
                QStringLiteral("0") + sep + QStringLiteral("01")));
            ASSERT_TRUE(Click(Find<QCheckBox>(&form, QStringLiteral("PadTempCBox"))));
            ASSERT_TRUE(TypeInto(Find<QLineEdit>(&form, QStringLiteral("UsrTempGruntEdit")), QStringLiteral("8")));
        });
        // No pair calculates without its schedule; the server's error ends the run; the fed
        // sources' question is answered No.
        if (path == TPath::AllFail)
            ASSERT_TRUE(fServer.Sql(
                QStringLiteral("DELETE FROM istok_networks WHERE IdIstok = %1 AND IdNetwork = 1").arg(ActiveIstok.Id)));
        if (path == TPath::Thrown)
            fServer.Hook(QStringLiteral("Test_FailNext"), {QStringLiteral("DoRaschetTeploSet")});
        if (path == TPath::No)
            fClient.Boxes.Script = {TDialogAnswer::OK(), TDialogAnswer::No()};
        const int boxes = fClient.Boxes.Texts.size();
        ASSERT_TRUE(Trigger(f->Action(QStringLiteral("acDoRaschet"))));
        EXPECT_EQ(fDialogs, 1);
        EXPECT_TRUE(Five() == before);
        EXPECT_EQ(ParamSet.TeploPoteri.GruntTemp, 5.3);
        const QStringList log = Protocol();
        if (path == TPath::Success)
            EXPECT_TRUE(log.contains("1|0|Окончание расчета сетей: Отопление|0|0")) << log.join('\n').toStdString();
        if (path == TPath::AllFail)
            EXPECT_TRUE(log.contains("1|2|Не сформирован график отпуска теплоты|0|0")) << log.join('\n').toStdString();
        if (path == TPath::Thrown)
            EXPECT_GT(fClient.Boxes.Texts.size(), boxes + 1) << "the error is reported";
        fDialogs = 0;
        fClient.Boxes.Script.clear();
    }
}

// The outdoor temperature typed with either decimal separator is read alike by the command and
// by the input check of every heating pair; an empty box passes the command and is refused by
// the check.
TEST_F(CalcLaunchTest, TheTemperatureIsReadOneWayWhicheverSeparatorIsTyped)
{
    TMainCForm* f = Open(1);
    ASSERT_NE(f, nullptr);
    f->UpdateActions();
    // Wide enough that the tool bar holds the temperature box rather than its overflow menu.
    f->resize(1920, 1000);
    QCoreApplication::processEvents();
    ParamSet.AskParams = false;
    ParamSet.RasPoteri.PadTemp = false;
    const QString bad = QStringLiteral("1|2|Некорректное значение температуры!|0|0");
    const QString done = QStringLiteral("1|0|Окончание расчета сетей: Отопление|0|0");
    for (const QString& text : {QStringLiteral("-5,5"), QStringLiteral("-5.5"), QString()}) {
        SCOPED_TRACE(text.toStdString());
        if (text.isEmpty()) {
            f->TempEdit->setFocus();
            f->TempEdit->selectAll();
            QTest::keyClick(f->TempEdit, Qt::Key_Delete);
        } else {
            ASSERT_TRUE(TypeInto(f->TempEdit, text));
        }
        const int boxes = fClient.Boxes.Texts.size();
        ASSERT_TRUE(Trigger(f->Action(QStringLiteral("acDoRaschet"))));
        EXPECT_EQ(fClient.Boxes.Texts.mid(boxes), QStringList()) << "the command takes it";
        const QStringList log = Protocol();
        EXPECT_EQ(log.contains(bad), text.isEmpty()) << log.join('\n').toStdString();
        EXPECT_EQ(log.contains(done), !text.isEmpty()) << log.join('\n').toStdString();
    }
}

TEST_F(CalcLaunchTest, ForGoodTheKeysAreWrittenAndABadValueChangesNothing)
{
    TMainCForm* f = Open(1);
    ASSERT_NE(f, nullptr);
    ParamSet.AskParams = true;
    f->TempEdit->setText(QStringLiteral("-10"));
    const QString file = ActiveSettingsFileName();
    const auto sectionKeys = [&](const QString& section) { return TIniFile(file).ReadSection(section); };
    const TParamSet before = ParamSet;
    const QStringList raschetBefore = sectionKeys(QStringLiteral("Raschet"));
    const QChar sep = LocaleDecimalSeparator();
    const QChar other = sep == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.');

    // A number with the other separator: refused, the dialog stays; "Отмена" leaves.
    int shown = 0;
    fClient.Boxes.OnModal = [&](QDialog& d) {
        auto* form = qobject_cast<TRasParamsForm*>(&d);
        if (!form)
            return;
        ++shown;
        SaveArtefact(Picture(form), QStringLiteral("calc-params-dialog.png"));
        ASSERT_TRUE(Click(Find<QCheckBox>(form, QStringLiteral("EditParamsCB"))));
        ASSERT_TRUE(TypeInto(Find<QLineEdit>(form, QStringLiteral("TochnostRaschetEdit")),
            QStringLiteral("0") + other + QStringLiteral("5")));
        ASSERT_TRUE(Click(FindButton(form, QStringLiteral("Ok"))));
        EXPECT_TRUE(form->isVisible());
        ASSERT_TRUE(Click(FindButton(form, QStringLiteral("Отмена"))));
    };
    const int calls = fClient.Boxes.Texts.size();
    ASSERT_TRUE(Trigger(f->Action(QStringLiteral("acDoRaschet"))));
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(fClient.Boxes.Texts.mid(calls).contains(QStringLiteral("Не верно заданы параметры!")));
    EXPECT_TRUE(ParamSet == before);
    EXPECT_EQ(sectionKeys(QStringLiteral("Raschet")), raschetBefore);
    EXPECT_TRUE(Protocol().filter(QStringLiteral("Расчет: ")).isEmpty()) << "no run";

    // For good: the seven keys in the file, the settings changed after the run too.
    AnswerDialog([&](TRasParamsForm& form) {
        ASSERT_TRUE(Click(Find<QCheckBox>(&form, QStringLiteral("EditParamsCB"))));
        ASSERT_TRUE(TypeInto(Find<QLineEdit>(&form, QStringLiteral("TochnostRaschetEdit")),
            QStringLiteral("0") + sep + QStringLiteral("02")));
        ASSERT_TRUE(Click(Find<QCheckBox>(&form, QStringLiteral("PadTempCBox"))));
        Find<QComboBox>(&form, QStringLiteral("TeploPoteriCBox"))->setCurrentIndex(1);
        ASSERT_TRUE(TypeInto(Find<QLineEdit>(&form, QStringLiteral("TochnostTeploPoteriEdit")),
            QStringLiteral("2") + sep + QStringLiteral("5")));
        ASSERT_TRUE(TypeInto(Find<QLineEdit>(&form, QStringLiteral("UsrTempGruntEdit")), QStringLiteral("7")));
    });
    const int before2 = fClient.Boxes.Texts.size();
    ASSERT_TRUE(Trigger(f->Action(QStringLiteral("acDoRaschet"))));
    EXPECT_EQ(fDialogs, 1);
    EXPECT_FLOAT_EQ(ParamSet.Ras_Tochnost, 0.02f)
        << fClient.Boxes.Texts.mid(before2).join('|').toStdString() << " " << file.toStdString();
    EXPECT_TRUE(ParamSet.RasPoteri.PadTemp != before.RasPoteri.PadTemp);
    const TIniFile ini(file);
    EXPECT_FLOAT_EQ(float(ini.ReadFloat(QStringLiteral("Raschet"), QStringLiteral("Tochnost"), 0)), 0.02f);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("TeploPoteri"), QStringLiteral("UseType"), -1), 1);
    EXPECT_DOUBLE_EQ(ini.ReadFloat(QStringLiteral("Raschet"), QStringLiteral("TeploPoteriTochnost"), 0), 2.5);
    EXPECT_DOUBLE_EQ(ini.ReadFloat(QStringLiteral("TeploPoteri"), QStringLiteral("TempGrunt"), 0), 7);
    EXPECT_EQ(ini.ReadBool(QStringLiteral("Raschet"), QStringLiteral("PadTemp"), before.RasPoteri.PadTemp),
        !before.RasPoteri.PadTemp);
    // A fresh key goes to the end of its section in the order written.
    QStringList raschet = sectionKeys(QStringLiteral("Raschet"));
    QStringList order;
    for (const QString& k : raschet)
        if (QStringList({"Tochnost", "TeploPoteriTochnost", "SolveNorm", "SolveRas", "PadTemp"}).contains(k) &&
            !raschetBefore.contains(k))
            order.append(k);
    QStringList expectedOrder;
    for (const QString& k : {"Tochnost", "TeploPoteriTochnost", "SolveNorm", "SolveRas", "PadTemp"})
        if (!raschetBefore.contains(k))
            expectedOrder.append(k);
    EXPECT_EQ(order, expectedOrder);
}

TEST_F(CalcLaunchTest, OneFailedHeatLossRecalculationIsLoggedTheOthersDone)
{
    const int first = Kotel(0), second = Kotel(1);
    TMainCForm* f = Open(1);
    ASSERT_NE(f, nullptr);
    f->TempEdit->setText(QStringLiteral("-10"));
    ParamSet.AskParams = true;
    ParamSet.CalcIsts = 2;
    ParamSet.RasPoteri.SolveNorm = true;
    for (int id : {first, second}) {
        ASSERT_NE(Loaded(id), nullptr);
        Loaded(id)->SetIsSelected(true);
    }
    AnswerDialog({});
    fServer.Hook(QStringLiteral("Test_FailNext"), {QStringLiteral("CalcUchTeploPoteri")});
    ASSERT_TRUE(Trigger(f->Action(QStringLiteral("acDoRaschet"))));
    const QString failed =
        QStringLiteral("0|2|Не произведен перерасчет ТП для источника: ") + Loaded(first)->GetCaption() + "!|0|0";
    EXPECT_EQ(Protocol().value(0), failed) << Protocol().join('\n').toStdString();
    const QString losses = QStringLiteral("SELECT count(*) FROM pipe_heat_losses WHERE IdIstok = %1");
    EXPECT_EQ(One(losses.arg(first)), QStringLiteral("0"));
    EXPECT_NE(One(losses.arg(second)), QStringLiteral("0"));
    // The run went on for every source.
    EXPECT_TRUE(Protocol().contains("0|0|Окончание расчета: " + Loaded(second)->GetCaption() + "|0|0"));
}

} // namespace
