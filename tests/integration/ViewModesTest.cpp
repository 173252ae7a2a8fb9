// The view modes on the demo town, as the main window's commands run them against the stand-in
// server: the colours they write into the objects, the laying-type legend, the saved mode sets
// and their re-application, which keeps every mode as it was.

#include "ExternalReaders.h"
#include "DemoClientFixture.h"
#include "UserActions.h"

#include "platform/core/ServiceRegistry.h"
#include "platform/ini/IniFile.h"
#include "scheme/arrays/SchemArrays.h"
#include "schemdefs/SchemColors.h"
#include "scheme/view/ProklLegendForm.h"
#include "scheme/view/SchemForm.h"
#include "scheme/view/SchemViewModes.h"
#include "scheme/view/ViewModeRules.h"
#include "shell/ClientDataModul.h"
#include "shell/MainCForm.h"
#include "shell/ParamSet.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSet>

#include <gtest/gtest.h>

using namespace ui_test;

namespace {

// Drives the demo client through its view-mode commands and checks three things that have to
// agree: the bit masks from ViewModes(), the paint written into the scheme objects, and the checks
// on menu items and buttons. In a mask, mode n is bit n, and the value 1 (bit 0) means that no
// mode is on. Most tests open the client on the heating network, run commands, then gather the
// distinct colours, styles or widths of the active network's objects. Arrays, active ids and
// ParamSet are globals, so TearDown puts the ParamSet fields back for the next test.
class ViewModesTest : public TDemoClientTest
{
protected:
    // The demo's opening contour on the heating network, its first boiler house active.
    TMainCForm* Open() { return ShowHeatingSource(); }
    void TearDown() override
    {
        // These two settings decide which sources a mode asks for. SourceSelectorAndList changes
        // them and may stop at a failed ASSERT, so they are reset here, where gtest comes even
        // after a failure.
        ParamSet.ObjectViewMode = false;
        ParamSet.CalcIsts = 0;
        TDemoClientTest::TearDown();
    }

    // The distinct values that get gives the objects of the array in the active network.
    template <class T, class Get> static auto Distinct(TSchemObjectsArr<T>* arr, Get get)
    {
        // The call inside decltype is never evaluated, so no getter runs on the null pointer; it
        // only yields the element type, such as TColor or int.
        QSet<decltype(get(static_cast<T*>(nullptr)))> r;
        // Empty slots and objects of other networks are skipped. With an empty array or no match
        // the set is empty, so a size check of at least 2 also proves that objects were found.
        for (int i = 0; i < arr->Length(); ++i)
            if (T* o = arr->GetObj(i); o && o->IdNetwork() == ActiveNetwork.Id)
                r.insert(get(o));
        return r;
    }
    static QSet<TColor> PotrFills()
    {
        // One value means that the consumers are painted alike; two or more mean that a mode has
        // told them apart.
        return Distinct(PotrebArr, [](TPotreb* p) { return p->ColBgnd(); });
    }
    static QSet<int> PipeStyles()
    {
        // The cast to int gives a set that can be compared with one built from the TPipe style
        // constants.
        return Distinct(PipeArr, [](TPipe* p) { return int(p->PaintStyle()); });
    }
    static QSet<int> PipeWidths()
    {
        return Distinct(PipeArr, [](TPipe* p) { return p->Tol(); });
    }
    // Counts legends anywhere below the scheme window, since findChildren searches recursively;
    // without a scheme window the answer is 0.
    static int Legends() { return SchemForm ? int(SchemForm->findChildren<TProklLegendForm*>().size()) : 0; }
};

TEST_F(ViewModesTest, DemoTownInTwoModesWithTheLegend)
{
    TMainCForm* f = Open();
    // ASSERT leaves the test on null; an EXPECT would go on and dereference the pointer.
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(ActiveNetwork.Id, 1);
    ASSERT_GT(ActiveIstok.Id, 0);

    f->RunCommand(QStringLiteral("acViewKoefZSO"));
    // Equality, not a bit test: 1u << 2 is 4, so bit 0, the "no mode" bit, must have been cleared
    // when mode 2 came on.
    EXPECT_EQ(f->ViewModes().Potr, 1u << 2);
    const QSet<TColor> fills = PotrFills();
    // The demo is an adjusted town: its houses take their plan flow, those behind a shut valve none.
    EXPECT_GE(fills.size(), 2) << "the houses that take their plan and those cut off";
    EXPECT_TRUE(fills.contains(ViewColors::Normal));
    EXPECT_TRUE(f->StatusPanels[2]->text().startsWith(QStringLiteral("Пределы: ")))
        << f->StatusPanels[2]->text().toStdString();

    f->RunCommand(QStringLiteral("acViewUchProkladka"));
    EXPECT_EQ(f->ViewModes().Uch, 1u << 4);
    EXPECT_GE(PipeStyles().size(), 4u) << "the laying codes give several line styles";
    // The count is exact because the legend belongs to the laying-type mode: one while it is on,
    // none after acUchNil below.
    EXPECT_EQ(Legends(), 1);
    f->RunCommand(QStringLiteral("acViewUchProkladka"));
    EXPECT_EQ(Legends(), 1) << "running the mode again keeps its one legend";

    // The picture of the two modes with the legend, kept beside the build for review; the run
    // under a real X server names its own picture (VD_VIEW_MODES_PNG).
    const QString dir = ArtefactsDir();
    // QPixmap::save does not create directories, so the folder has to exist first.
    QDir().mkpath(dir);
    QString name = qEnvironmentVariable("VD_VIEW_MODES_PNG");
    // A name with a path separator falls back to the default, which keeps the picture directly in
    // the artefacts folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        name = QStringLiteral("view-modes.png");
    EXPECT_TRUE(f->grab().save(QDir(dir).filePath(name)));

    // The pipes' switch-off restores them and takes the legend away; the consumers keep theirs.
    f->RunCommand(QStringLiteral("acUchNil"));
    EXPECT_EQ(Legends(), 0);
    // Comparing with a one-element set demands that every pipe of the active network is solid
    // again; a single pipe left in another style would fail it.
    EXPECT_EQ(PipeStyles(), QSet<int> {TPipe::psSolid});
    EXPECT_GE(PotrFills().size(), 2);
    f->RunCommand(QStringLiteral("acPotrNil"));
    // The expected fill is looked up by its name in the scheme colours, so the check follows the
    // configured default instead of a fixed value.
    EXPECT_EQ(PotrFills(), QSet<TColor> {SchemColor(QStringLiteral("PotrBgnd"))});
}

TEST_F(ViewModesTest, EveryModeColoursTheDemoTown)
{
    TMainCForm* f = Open();
    ASSERT_NE(f, nullptr);
    // The commands run one after another with no switch-off between them, so each mode has to
    // paint over what the one before it left.
    for (const char* command :
        {"acViewPerepZSO", "acViewUrovenObr", "acViewNagrGVSpar", "acViewNazn", "acViewTeploZSO"}) {
        f->RunCommand(QString::fromLatin1(command));
        EXPECT_GE(PotrFills().size(), 2) << command;
    }
    // Distinct is static, so the lambda can call it without capturing this.
    const auto pipeColours = [] { return Distinct(PipeArr, [](TPipe* p) { return p->ColBgnd(); }); };
    f->RunCommand(QStringLiteral("acUchHydroPoteri"));
    EXPECT_GE(pipeColours().size(), 2) << "the loss classes of the calculated pipes and the others";
    f->RunCommand(QStringLiteral("acViewUchPrin"));
    EXPECT_GE(pipeColours().size(), 3) << "the owners";
    f->RunCommand(QStringLiteral("acUchDiam"));
    EXPECT_GE(PipeWidths().size(), 3u);
    // The sum is 4 + 8 = 12: the owners' mode (bit 3) has replaced the loss mode (bit 1), as both
    // colour the pipes, while the diameters (bit 2) set the width and combine with it.
    EXPECT_EQ(f->ViewModes().Uch, (1u << 2) | (1u << 3));

    f->RunCommand(QStringLiteral("acViewZad"));
    // Valves are checked for particular colours, not for a number of them: the open and the closed
    // colour must both occur.
    const QSet<TColor> valves = Distinct(ZadvizhkaArr, [](TZadvizhka* z) { return z->ColBgnd(); });
    EXPECT_TRUE(valves.contains(SchemColor(QStringLiteral("ZadOpen"))));
    EXPECT_TRUE(valves.contains(SchemColor(QStringLiteral("ZadOpenClose")))) << "the closed valves of the demo";
    f->RunCommand(QStringLiteral("acViewBalTypes"));
    EXPECT_EQ(f->ViewModes().Ist, 1u << 2);
}

TEST_F(ViewModesTest, SavedSetsComeBackAndApply)
{
    TMainCForm* f = Open();
    ASSERT_NE(f, nullptr);
    // One consumer mode and three pipe modes that can be on together; the set is saved while all
    // four are active.
    f->RunCommand(QStringLiteral("acViewKoefGVSdros"));
    f->RunCommand(QStringLiteral("acUchHydroPoteri"));
    f->RunCommand(QStringLiteral("acUchDiam"));
    f->RunCommand(QStringLiteral("acUchStream"));
    f->RunCommand(QStringLiteral("acSaveRegims"));
    {
        // A separate reader is opened on the settings file in its own scope, and is gone before
        // the modes are switched off and loaded again.
        const TIniFile ini(QDir(TMainCForm::ProgramDir()).filePath(QStringLiteral("VDclient.ini")));
        EXPECT_EQ(ini.ReadString(QStringLiteral("SaveViews"), QStringLiteral("Potrebit")), QStringLiteral("7"));
        // The file lists bit numbers, not the mask: "1,2,5" stands for 2 + 4 + 32 = 38 in
        // ViewModes().Uch. The "0" of the valves below is bit 0, no mode.
        EXPECT_EQ(ini.ReadString(QStringLiteral("SaveViews"), QStringLiteral("Uch")), QStringLiteral("1,2,5"));
        EXPECT_EQ(ini.ReadString(QStringLiteral("SaveViews"), QStringLiteral("Zad")), QStringLiteral("0"));
    }
    // Taken as a copy, so that acViewNil cannot change the values compared after the load.
    const TViewModeState saved = f->ViewModes();

    f->RunCommand(QStringLiteral("acViewNil"));
    EXPECT_EQ(f->ViewModes().Uch, 1u);
    EXPECT_FALSE(f->Action(QStringLiteral("acUchDiam"))->isChecked());

    Service<ISchemViewModes>().LoadSavedViews();
    EXPECT_EQ(f->ViewModes().Potr, saved.Potr);
    EXPECT_EQ(f->ViewModes().Uch, saved.Uch);
    // The global UchViewModes must follow the form's own mask; the two are compared with the same
    // saved value.
    EXPECT_EQ(UchViewModes, saved.Uch);
    EXPECT_TRUE(f->Action(QStringLiteral("acUchDiam"))->isChecked());
    EXPECT_TRUE(f->Action(QStringLiteral("acViewKoefGVSdros"))->isChecked());
    EXPECT_GE(PipeWidths().size(), 3u) << "the diameters were applied again";
}

TEST_F(ViewModesTest, ReapplyAfterACalculationKeepsEveryMode)
{
    TMainCForm* f = Open();
    ASSERT_NE(f, nullptr);
    // Modes of several kinds are stacked, so the masks compared below hold more than the "no mode"
    // bit and a lost or added mode shows up.
    for (const char* command : {"acViewKoefZSO", "acViewUchProkladka", "acUchDiam", "acUchStream", "acUchClosed",
             "acViewRegul", "acViewPNS", "acViewZad", "acViewBalTypes"})
        f->RunCommand(QString::fromLatin1(command));
    const TViewModeState before = f->ViewModes();
    // The colours go as a reload would take them; re-applying brings them back.
    Service<ISchemViewModes>().RestoreDefaults(TViewKind::Potr);
    Service<ISchemViewModes>().RestoreDefaults(TViewKind::Uch);
    // One fill left proves that the paint is really gone; without this the final colour checks
    // could pass on what the first run had painted.
    ASSERT_EQ(PotrFills().size(), 1);

    Service<ISchemViewModes>().ReapplyViewModes();
    const TViewModeState& after = f->ViewModes();
    EXPECT_EQ(after.Potr, before.Potr);
    EXPECT_EQ(after.Uch, before.Uch);
    EXPECT_EQ(after.PNS, before.PNS);
    EXPECT_EQ(after.Zad, before.Zad);
    EXPECT_EQ(after.Reg, before.Reg);
    EXPECT_EQ(after.Ist, before.Ist);
    EXPECT_EQ(after.Checked, before.Checked);
    EXPECT_EQ(after.Down, before.Down);
    EXPECT_GE(PotrFills().size(), 2);
    EXPECT_GE(PipeStyles().size(), 4u);
    EXPECT_EQ(Legends(), 1);
}

TEST_F(ViewModesTest, SourceSelectorAndList)
{
    TMainCForm* f = Open();
    ASSERT_NE(f, nullptr);
    // With CalcIsts at 0 the list is just the active source, whatever is selected on the scheme.
    ParamSet.CalcIsts = 0;
    EXPECT_EQ(SourceSelectorKind(), 0);
    EXPECT_EQ(SelectedSourcesList(), QString::number(ActiveIstok.Id));
    ParamSet.CalcIsts = 2;
    EXPECT_EQ(SelectedSourcesList(), QString()) << "nothing selected";
    ASSERT_GE(KotelArr->Length(), 1);
    ASSERT_GE(CTPArr->Length(), 1);
    KotelArr->GetObj(0)->SetIsSelected(true);
    CTPArr->GetObj(0)->SetIsSelected(true);
    // The ids are joined by a comma, boiler houses before the CTPArr objects.
    EXPECT_EQ(
        SelectedSourcesList(), QStringLiteral("%1,%2").arg(KotelArr->GetObj(0)->Id()).arg(CTPArr->GetObj(0)->Id()));
    EXPECT_EQ(SourceSelectorKind(), 2);
    f->RunCommand(QStringLiteral("acUchDiam"));
    EXPECT_EQ(f->ViewModes().Uch, 1u << 2) << "the server takes the list of sources";
    // ObjectViewMode takes precedence: CalcIsts is still 2 and two sources are still selected, yet
    // the kind becomes 3 and the list is empty.
    ParamSet.ObjectViewMode = true;
    EXPECT_EQ(SourceSelectorKind(), 3);
    EXPECT_EQ(SelectedSourcesList(), QString());
    // The class's own TearDown resets the ParamSet fields but not these selection flags, so they
    // are cleared here.
    KotelArr->GetObj(0)->SetIsSelected(false);
    CTPArr->GetObj(0)->SetIsSelected(false);
}

// A saved mode that the server refuses at the start is skipped with a word; the start goes
// on and the other saved modes are on.
TEST_F(ViewModesTest, ASavedModeTheServerRefusesAtTheStartIsSkipped)
{
    // The settings are written before ShowClient, because the start reads them. Mode 28 of the
    // consumers is the purpose mode and mode 2 of the pipes the diameters, numbered as in the
    // masks.
    TIniFile& ini = fClient.Ini();
    ini.WriteBool(QStringLiteral("View"), QStringLiteral("SetLoadRegims"), true);
    ini.WriteString(QStringLiteral("SaveViews"), QStringLiteral("Potrebit"), QStringLiteral("28"));
    ini.WriteString(QStringLiteral("SaveViews"), QStringLiteral("Uch"), QStringLiteral("2"));
    // The purpose mode is asked for first.
    fServer.Hook(QStringLiteral("Test_FailNext"), {QStringLiteral("SchemViewMode")});

    TMainCForm* f = ShowClient();
    ASSERT_NE(f, nullptr) << "the start went on";
    // Filtered by the opening words, so that other boxes shown during the start do not disturb the
    // count.
    const QStringList said = fClient.Boxes.Texts.filter(QStringLiteral("Режим отображения"));
    ASSERT_EQ(said.size(), 1) << fClient.Boxes.Texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(said[0].startsWith(QStringLiteral("Режим отображения \"Социальное назначение\" не включен")))
        << said[0].toStdString();
    EXPECT_EQ(f->ViewModes().Potr, 1u) << "the skipped mode is not on";
    EXPECT_FALSE(f->Action(QStringLiteral("acViewNazn"))->isChecked());
    EXPECT_EQ(f->ViewModes().Uch, 1u << 2);
    EXPECT_TRUE(f->Action(QStringLiteral("acUchDiam"))->isChecked());
    EXPECT_TRUE(f->Action(QStringLiteral("VDiamsTB"))->isChecked());
}

// A mode whose request fails stays off: neither its menu item nor its button keeps the check
// the click gave it.
TEST_F(ViewModesTest, AFailedModeLeavesItsMenuItemAndButtonAsTheyWere)
{
    TMainCForm* f = Open();
    ASSERT_NE(f, nullptr);
    // The menu item and the tool button are separate actions for one mode, so each has its own
    // check to keep in step.
    QAction* menuItem = f->Action(QStringLiteral("acUchDiam"));
    QAction* button = f->Action(QStringLiteral("VDiamsTB"));

    fServer.Hook(QStringLiteral("Test_FailNext"), {QStringLiteral("SchemViewMode")});
    fClient.Boxes.Texts.clear();
    ASSERT_TRUE(PickMenuItem(f, QStringLiteral("Схема|Трубопроводы|Диаметры")));
    EXPECT_EQ(fClient.Boxes.Texts.size(), 1) << "the error is shown";
    EXPECT_FALSE(menuItem->isChecked());
    EXPECT_FALSE(button->isChecked());
    EXPECT_EQ(f->ViewModes().Uch, 1u);

    // The hook spoils a single request and the menu click has used it up, so it is set again for
    // the button.
    fServer.Hook(QStringLiteral("Test_FailNext"), {QStringLiteral("SchemViewMode")});
    fClient.Boxes.Texts.clear();
    ASSERT_TRUE(Click(FindButton(f, QStringLiteral("VDiamsTB"))));
    EXPECT_EQ(fClient.Boxes.Texts.size(), 1);
    EXPECT_FALSE(button->isChecked()) << "the button is up again";
    EXPECT_FALSE(menuItem->isChecked());
    EXPECT_EQ(f->ViewModes().Uch, 1u);

    // The server answering, the same click turns the mode on.
    ASSERT_TRUE(Click(FindButton(f, QStringLiteral("VDiamsTB"))));
    EXPECT_TRUE(button->isChecked());
    EXPECT_TRUE(menuItem->isChecked());
    EXPECT_EQ(f->ViewModes().Uch, 1u << 2);
}

// "Сохранить набор режимов отображения" says what became of the set, also when the settings
// file refuses the write.
TEST_F(ViewModesTest, SavingTheSetSaysWhetherItWasWritten)
{
    TMainCForm* f = Open();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(PickMenuItem(f, QStringLiteral("Схема|Трубопроводы|Диаметры")));
    fClient.Boxes.Texts.clear();
    ASSERT_TRUE(PickMenuItem(f, QStringLiteral("Схема|Сохранить набор режимов отображения")));
    EXPECT_EQ(fClient.Boxes.Texts, QStringList {QStringLiteral("Набор режимов отображения сохранен.")});
    EXPECT_EQ(fClient.Ini().ReadString(QStringLiteral("SaveViews"), QStringLiteral("Uch")), QStringLiteral("2"));

    // A file that is not a settings text any more is not written over.
    const QString path = fClient.Path(QStringLiteral("VDclient.ini"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        // The length is given because a zero byte would otherwise end the literal and nothing
        // would be written. The scope closes the file, which flushes the byte before the file is
        // read back.
        file.write(QByteArray("\0", 1));
    }
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    // Read after the zero byte was added, so the final comparison shows that the refused save left
    // the file exactly as it found it.
    const QByteArray bytes = before.readAll();
    before.close();
    fClient.Boxes.Texts.clear();
    ASSERT_TRUE(PickMenuItem(f, QStringLiteral("Схема|Сохранить набор режимов отображения")));
    ASSERT_EQ(fClient.Boxes.Texts.size(), 1);
    EXPECT_TRUE(fClient.Boxes.Texts[0].startsWith(QStringLiteral("Набор режимов отображения не сохранен.\n")))
        << fClient.Boxes.Texts[0].toStdString();
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes);
}

TEST_F(ViewModesTest, ModeCommandsCarryTheirCaptions)
{
    TMainCForm* f = ShowClient();
    ASSERT_NE(f, nullptr);
    const std::pair<const char*, const char*> captions[] = {{"acUchClosed", "Закрытые участки"},
        {"acShowDispPotr", "Диспетчеризованные потребители"}, {"acShowDispIstok", "Диспетчеризованные источники"}};
    // Compares pointers: the caption has to lead to the very action registered under the command's
    // name, not to another with the same text.
    for (const auto& [name, caption] : captions)
        EXPECT_EQ(FindAction(f, QString::fromUtf8(caption)), f->Action(QString::fromLatin1(name))) << name;
}

// The pipe, valve and regulator modes are enabled in the menu and on the tool bar alike: with a
// contour, a source and a network of the kind the mode needs.
TEST_F(ViewModesTest, MenuAndToolBarAgreeOnWhenAModeIsEnabled)
{
    TMainCForm* f = ShowClient();
    ASSERT_NE(f, nullptr);
    f->NetworksCB->setCurrentIndex(1);
    // Called directly because setCurrentIndex emits no change signal when the index is already 1.
    f->NetworksCBChange();
    ASSERT_GT(ActiveKontur.Id, 0);
    const std::pair<const char*, const char*> modes[] = {{"Схема|Трубопроводы|Диаметры", "VDiamsTB"},
        {"Схема|Трубопроводы|Тип прокладки", "VTipProklTB"},
        {"Схема|Трубопроводы|Периоды закладки трубопроводов", "ViewPeriodsTb"}, {"Схема|Запорная арматура", "VZadTB"},
        {"Схема|Регуляторы давления", "VRegTB"}};
    // Walks a path such as "Схема|Трубопроводы|Диаметры" one caption at a time, descending into
    // each submenu, and gives null as soon as a step is not found.
    const auto menuItem = [&](const QString& path) -> QAction* {
        QList<QAction*> level = f->menuBar()->actions();
        QAction* found = nullptr;
        for (const QString& step : path.split(QLatin1Char('|'))) {
            found = nullptr;
            for (QAction* a : level)
                if (PlainCaption(a->text()) == step)
                    found = a;
            if (!found)
                return nullptr;
            if (found->menu()) {
                // Sent by hand because the menus are never opened here; whatever refreshes the
                // items on aboutToShow would otherwise not run, and isEnabled could be stale.
                emit found->menu()->aboutToShow();
                level = found->menu()->actions();
            }
        }
        return found;
    };
    for (const bool withSource : {false, true}) {
        // Index 0 makes the first boiler house active and -1 leaves no source. Going from without
        // to with checks that the commands are enabled again, not just greyed.
        f->SetActiveIstok(withSource ? 0 : -1, obKotel);
        ASSERT_EQ(ActiveIstok.Id > 0, withSource);
        for (const auto& [path, name] : modes) {
            QAction* item = menuItem(QString::fromUtf8(path));
            QAbstractButton* button = FindButton(f, QString::fromLatin1(name));
            ASSERT_TRUE(item && button) << path;
            EXPECT_EQ(item->isEnabled(), withSource) << path;
            EXPECT_EQ(button->isEnabled(), withSource) << name;
        }
    }
    // And a greyed button cannot be pressed round its command.
    f->SetActiveIstok(-1, obKotel);
    f->RunCommand(QStringLiteral("VZadTB"));
    // The valve mask still has the value 1, so the command run by name was refused as the greyed
    // button would be.
    EXPECT_EQ(f->ViewModes().Zad, 1u);
}

} // namespace
