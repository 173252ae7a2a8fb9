// The main window's commands on a whole client against the stand-in server: the menu tree
// with its captions and short cuts, the enabling for a full and a read-only user, the ways
// a window is opened, and the commands with logic of their own.

#include "ClientStart.h"

#include "app/wiring/Wiring.h"
#include "scheme/arrays/ModelsForm.h"
#include "scheme/arrays/SchemArrays.h"
#include "schemdefs/EditorState.h"
#include "scheme/objects/TKam.h"
#include "scheme/objects/Pipe.h"
#include "shell/ClientDataModul.h"
#include "shell/CommandState.h"
#include "shell/MainCommands.h"
#include "shell/MainServices.h"
#include "shell/MainWindows.h"
#include "shell/MsgForm.h"
#include "shell/MsgTreeModel.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QDialog>
#include <QDockWidget>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QTreeWidget>
#include "shell/ParamSet.h"
#include "shell/SelfUpdate.h"
#include "platform/core/ServiceRegistry.h"

#include <gtest/gtest.h>

namespace {

// toStdString converts to UTF-8, which is what lets Cyrillic captions be compared with the narrow
// string literals of the case tables.
std::string S(const QString& s)
{
    return s.toStdString();
}

// The menu item of a command: the path of menus above it.
QString MenuPathOf(QMenuBar* bar, const QString& name)
{
    // Depth-first search below one top menu. The lambda sits in a std::function because it calls
    // itself by name. An empty result means "not in this branch" and the search goes on; a hit
    // returns the titles of the menus above the action joined by slashes, so acSource_PotrVvod
    // gives "Исходные/Потребители".
    std::function<QString(QMenu*, const QString&)> walk = [&](QMenu* m, const QString& path) -> QString {
        for (QAction* a : m->actions()) {
            if (a->objectName() == name)
                return path;
            if (a->menu()) {
                const QString found = walk(a->menu(), path + QLatin1Char('/') + a->menu()->title());
                if (!found.isEmpty())
                    return found;
            }
        }
        return {};
    };
    for (QAction* a : bar->actions()) {
        if (a->objectName() == name)
            return QStringLiteral("");
        if (a->menu()) {
            const QString found = walk(a->menu(), a->menu()->title());
            if (!found.isEmpty())
                return found;
        }
    }
    // The command is on no menu at all, like acSearch, which is reached by its short cut.
    return QStringLiteral("<none>");
}

// Windows of the layers above, as plain widgets that count what the main window asks of them.
class TFakeGrid : public QWidget, public ISourceGridWindow
{
public:
    int TableType() const override { return fType; }
    void SetTableType(int t) override { fType = t; }
    void FillGrid() override { ++Fills; }
    // No type chosen yet. The tests expect types 0, 1, 110 and 200, so the initial -1 cannot be
    // mistaken for a type the main window set; 0 in particular is a real one.
    int fType = -1;
    int Fills = 0;
};

// Remembers the variant it was given and counts the rebuilds. The caption goes into the window
// title, where a test reads it back like that of an ordinary widget.
class TFakeVariant : public QWidget, public IResultVariantWindow
{
public:
    int Variant() const override { return Tag; }
    void SetVariant(int tag, const QString& caption) override
    {
        Tag = tag;
        setWindowTitle(caption);
    }
    void Rebuild() override { ++Rebuilds; }
    int Tag = 0;
    int Rebuilds = 0;
};

// Makes a fake by class name and keeps a log of the requests. The fakes get no object name here,
// although the tests look them up by names such as "SourceUchForm": naming the window is left to
// the code that asked for it.
class TFakeWindows : public IMainWindowFactory
{
public:
    QWidget* CreateWindow(const QString& className, QWidget* owner) override
    {
        // Logged before the class is looked at, so a request answered with null is in the list
        // too.
        Created << className;
        QWidget* w = nullptr;
        if (className.startsWith(QLatin1String("TSource")))
            w = new TFakeGrid;
        else if (className == QLatin1String("TGVSResForm") || className == QLatin1String("TVentResForm"))
            w = new TFakeVariant;
        else if (className == QLatin1String("TPrinForm"))
            w = new QDialog;
        else if (className == QLatin1String("TPotrResForm"))
            w = new QWidget;
        else
            return nullptr;
        // Setting a parent also sets the window flags. A dialog passes its own flags again,
        // otherwise it would turn into a plain child embedded in the owner instead of a window
        // that can be run modally; the other fakes get empty flags and become ordinary children.
        // From here the owner deletes the widget; without an owner that is up to the caller.
        if (owner)
            w->setParent(owner, qobject_cast<QDialog*>(w) ? w->windowFlags() : Qt::WindowFlags());
        return w;
    }
    // Keeps order and repeats, so count() of a class name tells how many times that window was
    // asked for.
    QStringList Created;
};

// Each test gets a fresh server with three users and starts its client through Start, or by hand
// when the ini file has to be filled first. The active contour, source, network and model and the
// access rules are globals shared by the whole process, so TearDown has to reset them.
class MainCommandsTest : public ::testing::Test
{
protected:
    static TDevServer::TOptions Demo() { return TDevServer::Demo(QStringLiteral("ivanov")); }
    void SetUp() override
    {
        // A fatal failure here skips the test body but not TearDown, which is why TearDown checks
        // fClient before stopping it.
        ASSERT_TRUE(fServer.Started()) << S(fServer.Error());
        // The two added users differ in the read-only flag: sidorov may only look, petrov may
        // write. Both carry the same third argument, 2, which is also the first argument of the
        // SetAccess calls in the access test.
        fServer.AddUser(QStringLiteral("sidorov"), 18, 2, /*readOnly=*/true);
        fServer.AddUser(QStringLiteral("petrov"), 19, 2);
    }
    void TearDown() override
    {
        // The wiring is attached to the client's form, so it is let go before the client is
        // stopped. The tests that stop or restart a client midway keep the same order.
        fAttached.reset();
        if (fClient)
            fClient->Stop();
        // These globals outlive the fixture; left as they are, the next test in the process would
        // begin with this test's network and model.
        ActiveKontur = {};
        ActiveIstok = {};
        ActiveNetwork = {};
        ActiveObjectId = -1;
        AccRules.clear();
    }
    // Brings a client up to a form with its commands wired. It returns a value, so the fatal
    // ASSERT macros cannot be used in it: a failed start is recorded by EXPECT and null is
    // returned if there is no form, which the caller has to check. With show false the form is
    // never displayed; its menus and actions can still be read.
    TMainCForm* Start(const QString& user, bool show = true)
    {
        fClient = std::make_unique<TClientStart>(fServer, user);
        EXPECT_FALSE(fClient->Start().has_value());
        TMainCForm* f = fClient->Form();
        if (!f)
            return nullptr;
        fAttached = fWiring.Attach(*f);
        if (show) {
            f->show();
            // FormShow is called explicitly after show(), and its result is part of what is
            // expected of a start.
            EXPECT_TRUE(f->FormShow());
        }
        return f;
    }
    // A contour, a source and a network of the given kind, as the user would choose them.
    void Choose(TMainCForm* f, int network)
    {
        // A contour that is already active is kept; with none, contour 1 is taken. The source is
        // 501 in either case.
        ActiveKontur.Id = ActiveKontur.Id > 0 ? ActiveKontur.Id : 1;
        ActiveIstok.Id = 501;
        f->LoadNetworkTypes(network);
        // Recomputes the enabling at once, because the tests read isEnabled() or run commands
        // right after Choose.
        f->UpdateActions();
    }

    // The declaration order matters: members are destroyed in reverse, so the attachment goes
    // before the client, the client before the wiring, and the server last.
    TDevServer fServer {Demo()};
    TAppWiring fWiring;
    std::unique_ptr<TClientStart> fClient;
    std::unique_ptr<TAppWiring::TAttachment> fAttached;
};

TEST_F(MainCommandsTest, MenuTreeCaptionsAndShortCuts)
{
    TMainCForm* f = Start(QStringLiteral("ivanov"), false);
    ASSERT_NE(f, nullptr);
    QStringList tops;
    for (QAction* a : f->menuBar()->actions())
        tops << a->text();
    // The whole list is compared, so a missing, extra or moved top menu fails as well as a changed
    // caption.
    EXPECT_EQ(tops,
        (QStringList {"Исходные", "Результаты", "Схема", "Вид", "Редактировать", "Теплопотери", "Отчеты и запросы",
            "Энергоэффективность", "Настройки", "Окно", "Помощь"}));

    struct TCase
    {
        const char* Name;
        const char* Path;
        const char* Caption;
        const char* Shortcut;
    };
    const TCase cases[] = {
        {"acSource_PotrVvod", "Исходные/Потребители", "Ввода", ""},
        {"acSource_PotrGVS2stup", "Исходные/Потребители", "ГВС &2-ступ. смешанная", ""},
        {"acSource_CTPGVSPred", "Исходные/ЦТП", "ГВС &1-ступ. пред. + ЗСО", ""},
        {"acSource_Uch", "Исходные/Трубопроводы", "Гидравлика", ""},
        {"acImportExcel", "Исходные", "Импорт данных", ""},
        {"acResUchastki", "Результаты/Участки", "Трубопроводы", ""},
        {"acResPotrGVS", "Результаты/Потребители", "ГВС парал. вкл.", ""},
        {"acResDros", "Результаты/Дроссельные устройства", "Остальные системы ГВС и вентиляции", ""},
        {"acUchHydroPoteri", "Схема/Трубопроводы", "Удельные гидравлические потери", ""},
        {"acViewKoefOtop", "Схема/Потребители/Количество подведенного теплоносителя/Система отопления",
            "Все системы отопления", ""},
        {"acViewNagrGVSotkr", "Схема/Потребители/Подключенные системы теплопотребления", "ГВС-открытая", ""},
        {"acViewNil", "Схема", "[Ничего]", ""},
        {"acSaveRegims", "Схема", "Сохранить набор режимов отображения", ""},
        {"acViewTkUzCap", "Вид", "Наменования ТК и узлов", ""},
        {"acMsgForm", "Вид", "Окно сообщений", ""},
        {"acVectorPanel", "Вид/Панели инструментов", "Векторная подложка", ""},
        {"acSearchPozhGidrPanel", "Вид/Поиск", "Водопроводный колодец", ""},
        {"acObjActions", "Редактировать", "Элементы схемы", "Ctrl+R"},
        {"acUnselect", "Редактировать", "Снять выделение", "Ctrl+L"},
        {"acSelectProblemUch", "Редактировать/Редактировать проблемные элементы", "Выделить проблемные трубопроводы",
            ""},
        {"acNormTemps", "Редактировать/Справочники", "Температуры теплоносителя и окружающей среды", ""},
        {"acTeploPoteriRaschet", "Теплопотери", "Нормативные теплопотери - сводный расчет", ""},
        {"acSetMuids", "Отчеты и запросы", "Назначить &MUID", ""},
        {"acUslovya", "", "Энергоэффективность", ""},
        {"acParams", "", "Настройки", ""},
        {"acCloseAll", "Окно", "З&акрыть все", ""},
        {"Action5", "Помощь", "О программе", ""},
        {"acSearch", "<none>", "Поиск", "Ctrl+F"},
        {"acChangeMode", "<none>", "", "Ctrl+E"},
    };
    for (const TCase& c : cases) {
        QAction* a = f->Action(QLatin1String(c.Name));
        ASSERT_NE(a, nullptr) << c.Name;
        EXPECT_EQ(S(MenuPathOf(f->menuBar(), QLatin1String(c.Name))), c.Path) << c.Name;
        // An empty caption in the table means "not checked", as for acChangeMode.
        if (*c.Caption)
            EXPECT_EQ(S(a->text()), c.Caption) << c.Name;
        // Unlike the caption, the short cut is compared for every row, so an empty one demands
        // that the command has none. The portable form spells keys the same in any locale,
        // "Ctrl+R" for instance.
        EXPECT_EQ(S(a->shortcut().toString(QKeySequence::PortableText)), c.Shortcut) << c.Name;
    }
    // Every command of the table is an action of the window, reachable by name.
    for (const TCommandRow& r : MainCommandTable())
        EXPECT_NE(f->Action(QLatin1String(r.Name)), nullptr) << r.Name;
    EXPECT_EQ(
        f->Action(QStringLiteral("acUchHydroPoteri"))->toolTip(), QStringLiteral("Удельные гидравлические потери"));
    EXPECT_EQ(f->Action(QStringLiteral("acViewTKZads"))->toolTip(),
        QStringLiteral("Отображать / не отображать запорную арматуру"));
}

TEST_F(MainCommandsTest, AccessRulesAndReadOnlySessionDecideTheCommands)
{
    // Three levels are covered: 1 opens a directory for reading, 0 closes it, and 2 is set for the
    // rules of the editing commands. They are set before either user logs in and stay on the
    // server for both passes of the loop.
    fServer.SetAccess(2, QStringLiteral("Spravochnik_Prin"), 1);
    fServer.SetAccess(2, QStringLiteral("Spravochnik_Nazn"), 0);
    fServer.SetAccess(2, QStringLiteral("Dat_Elems_GroupRed"), 2);
    fServer.SetAccess(2, QStringLiteral("Ish_Import_Excel"), 2);
    struct TCase
    {
        const char* User;
        bool ReadOnly;
    };
    for (const TCase& c : {TCase {"petrov", false}, TCase {"sidorov", true}}) {
        SCOPED_TRACE(c.User);
        TMainCForm* f = Start(QLatin1String(c.User), false);
        ASSERT_NE(f, nullptr);
        // Guards the rest of the pass: the expectations below are written as !c.ReadOnly and mean
        // something only if the session really got the mode of its user.
        ASSERT_EQ(ReadOnlyMode, c.ReadOnly);
        // The rules have to be loaded before Choose, whose UpdateActions computes the enabling
        // that is read below.
        LoadAccessRules();
        Choose(f, 1);
        EXPECT_EQ(f->Action(QStringLiteral("acDoRaschet"))->isEnabled(), !c.ReadOnly);
        EXPECT_EQ(f->Action(QStringLiteral("acDoNaladka"))->isEnabled(), !c.ReadOnly);
        EXPECT_EQ(f->Action(QStringLiteral("acObjActions"))->isEnabled(), !c.ReadOnly);
        EXPECT_EQ(f->Action(QStringLiteral("acDrossExport"))->isEnabled(), !c.ReadOnly);
        EXPECT_TRUE(f->Action(QStringLiteral("acEditPrin"))->isEnabled()) << "read access opens the directory";
        EXPECT_FALSE(f->Action(QStringLiteral("acEditNazn"))->isEnabled()) << "a rule the user lacks counts as closed";
        // The import is hidden from a read-only user rather than greyed, so visibility is checked
        // here and not enabling.
        EXPECT_EQ(f->Action(QStringLiteral("acImportExcel"))->isVisible(), !c.ReadOnly);
        EXPECT_FALSE(f->Action(QStringLiteral("acPotrDisp"))->isEnabled());
        EXPECT_TRUE(f->Action(QStringLiteral("acTempRezhim"))->isEnabled()) << "the schedule opens read-only instead";
        // The key path asks the same place: a refused command does not run.
        const QString before = fServer.CallLog(QLatin1String(c.User));
        // Empties the protocol, so that row 0 after the command can only come from the launch and
        // not from messages of the start.
        if (MsgForm)
            MsgForm->ClearMsg();
        f->RunCommand(QStringLiteral("acDoRaschet"));
        EXPECT_FALSE(fClient->Boxes.Texts.contains(QStringLiteral("Это окно пока недоступно.")));
        // The launch ran for the user who may write: its protocol begins with the source.
        const bool launched = MsgForm && MsgForm->Model()->rowCount() > 0 &&
            MsgForm->Model()->Node(MsgForm->Model()->index(0, 0))->Msg.startsWith(QStringLiteral("Расчет: "));
        // The same call has two outcomes: for petrov the protocol begins with "Расчет: ", for
        // sidorov the command is refused and no such first line appears.
        EXPECT_EQ(launched, !c.ReadOnly);
        // The second user needs a client of their own, so the first is taken down inside the loop.
        // The contour is reset as well, since Choose would otherwise keep the one left by petrov.
        fAttached.reset();
        fClient->Stop();
        fClient.reset();
        ActiveKontur = {};
    }
    // The rules of the table without a server: a writing command, a network rule.
    TCommandContext ctx;
    // The starting point is a context in which acDoNaladka is enabled. Each refusal below changes
    // one field of it and the field is put back before the next one, so a failure points to a
    // single rule.
    ctx.K = ctx.S = ctx.N = true;
    ctx.B = 0;
    EXPECT_TRUE(CommandEnabled(QStringLiteral("acDoNaladka"), ctx));
    ctx.B = 2;
    EXPECT_FALSE(CommandEnabled(QStringLiteral("acDoNaladka"), ctx));
    ctx.B = 0;
    ctx.ReadOnly = true;
    EXPECT_FALSE(CommandEnabled(QStringLiteral("acDoNaladka"), ctx));
    EXPECT_FALSE(CommandEnabled(QStringLiteral("acSetKadastrs"), ctx));
    ctx.ReadOnly = false;
    // While a route is being picked, the commands that use the finished route are held back.
    ctx.RoutePicking = true;
    EXPECT_FALSE(CommandEnabled(QStringLiteral("acPezoByPoints"), ctx));
    EXPECT_FALSE(CommandEnabled(QStringLiteral("acSelMarshrut"), ctx));
}

TEST_F(MainCommandsTest, WindowsAreOpenedTheirWay)
{
    TMainCForm* f = Start(QStringLiteral("ivanov"));
    ASSERT_NE(f, nullptr);
    TFakeWindows windows;
    // The registration refers to the fake factory; declared after it, it is destroyed first. It
    // has to exist before the first window command below, or the fakes would not be the windows
    // that get opened.
    TServiceRegistration<IMainWindowFactory> reg(&windows);
    Choose(f, 1); // heating
    // The scheme window is already among these after the start, so an unchanged count after
    // acNewWindow means that no second one was made.
    const int before = int(f->MdiArea->subWindowList().size());

    // A scheme window is open: a new one is not made.
    f->RunCommand(QStringLiteral("acNewWindow"));
    EXPECT_EQ(f->MdiArea->subWindowList().size(), before);

    // Single: twice the same window.
    f->RunCommand(QStringLiteral("acResPotrZSO"));
    f->RunCommand(QStringLiteral("acResPotrZSO"));
    // Two separate checks: the factory was asked once, and one such child exists in the main
    // window.
    EXPECT_EQ(windows.Created.count(QStringLiteral("TPotrResForm")), 1);
    EXPECT_EQ(f->findChildren<QWidget*>(QStringLiteral("PotrResForm")).size(), 1);

    // Consumer grids share one window: switched and refilled on another type, shown unchanged on
    // the same one.
    f->RunCommand(QStringLiteral("acSource_PotrZSO"));
    // The fakes have no Q_OBJECT macro, so Qt cannot look them up by their own class. The window
    // is found as a QWidget by object name and then cast with dynamic_cast.
    auto* grid = dynamic_cast<TFakeGrid*>(f->findChild<QWidget*>(QStringLiteral("SourcePotrNewForm")));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->fType, 1);
    EXPECT_EQ(grid->Fills, 1);
    // The fill count traces the rule: making the grid with type 1 gives one fill, switching to
    // type 0 gives the second, and asking for type 0 again leaves it at two.
    f->RunCommand(QStringLiteral("acSource_PotrNZSO"));
    EXPECT_EQ(grid->fType, 0);
    EXPECT_EQ(grid->Fills, 2);
    f->RunCommand(QStringLiteral("acSource_PotrNZSO"));
    EXPECT_EQ(grid->Fills, 2);
    EXPECT_EQ(windows.Created.count(QStringLiteral("TSourcePotrNewForm")), 1);

    // The pipe grid always refills; the valves' grid is filled only when it is made.
    f->RunCommand(QStringLiteral("acSource_Uch"));
    f->RunCommand(QStringLiteral("acSource_Uch"));
    auto* pipes = dynamic_cast<TFakeGrid*>(f->findChild<QWidget*>(QStringLiteral("SourceUchForm")));
    ASSERT_NE(pipes, nullptr);
    EXPECT_EQ(pipes->fType, 200);
    // Two commands with the same type 200 give two fills, where a consumer grid would have stopped
    // at one.
    EXPECT_EQ(pipes->Fills, 2);
    f->RunCommand(QStringLiteral("acSource_Zad"));
    f->RunCommand(QStringLiteral("acSource_Zad"));
    auto* valves = dynamic_cast<TFakeGrid*>(f->findChild<QWidget*>(QStringLiteral("SourceZadForm")));
    ASSERT_NE(valves, nullptr);
    EXPECT_EQ(valves->fType, 110);
    // The second command only shows the window again, so the count stays at the one fill of its
    // making.
    EXPECT_EQ(valves->Fills, 1);

    // Shared result windows by variant: a found window showing the other variant is switched
    // and read again; one showing the same variant is only brought forward.
    f->RunCommand(QStringLiteral("acResGVS2Stup"));
    auto* gvs = dynamic_cast<TFakeVariant*>(f->findChild<QWidget*>(QStringLiteral("GVSResForm")));
    ASSERT_NE(gvs, nullptr);
    EXPECT_EQ(gvs->Tag, 2);
    EXPECT_EQ(gvs->windowTitle(), QStringLiteral("Результаты -> Система ГВС 2-ступ. смешанная"));
    f->RunCommand(QStringLiteral("acResPotrGVS"));
    EXPECT_EQ(gvs->Tag, 1);
    // One rebuild when the window was made for variant 2 and one when it was switched to variant
    // 1. The repeated command below finds variant 1 already shown and adds none.
    EXPECT_EQ(gvs->Rebuilds, 2);
    EXPECT_EQ(gvs->windowTitle(), QStringLiteral("Результаты -> Система ГВС параллельного включения"));
    f->RunCommand(QStringLiteral("acResPotrGVS"));
    EXPECT_EQ(gvs->Rebuilds, 2);
    f->RunCommand(QStringLiteral("acResVentVV"));
    auto* vent = dynamic_cast<TFakeVariant*>(f->findChild<QWidget*>(QStringLiteral("VentResForm")));
    ASSERT_NE(vent, nullptr);
    f->RunCommand(QStringLiteral("acResVentNV"));
    EXPECT_EQ(vent->Tag, 2);
    // The same rule for ventilation: made by acResVentVV, switched to variant 2 by acResVentNV,
    // two rebuilds in all.
    EXPECT_EQ(vent->Rebuilds, 2);

    // Modal: made, shown and freed each time.
    fClient->Boxes.Texts.clear();
    f->RunCommand(QStringLiteral("acEditPrin"));
    EXPECT_EQ(windows.Created.count(QStringLiteral("TPrinForm")), 1);
    // The factory made the dialog a child of its owner, so one that was shown but not freed would
    // still be found here.
    EXPECT_EQ(f->findChildren<QDialog*>().size(), 0);

    // A window the build does not have says so.
    f->RunCommand(QStringLiteral("acSchemStat"));
    EXPECT_EQ(fClient->Boxes.Texts.last(), QStringLiteral("Это окно пока недоступно."));

    // Closing the scheme window keeps it (minimised): still no second one. Once it is gone, a
    // new one can be made.
    for (QMdiSubWindow* w : f->MdiArea->subWindowList())
        w->close();
    f->RunCommand(QStringLiteral("acNewWindow"));
    // Counted among all descendants of the form, which includes a minimised window.
    EXPECT_EQ(f->findChildren<QWidget*>(QStringLiteral("SchemForm")).size(), 1);
    // Deleting the widget takes it out of its parent's children, which is the state "gone" that
    // closing does not reach.
    delete f->findChild<QWidget*>(QStringLiteral("SchemForm"));
    ASSERT_EQ(f->findChild<QWidget*>(QStringLiteral("SchemForm")), nullptr);
    f->RunCommand(QStringLiteral("acNewWindow"));
    EXPECT_NE(f->findChild<QWidget*>(QStringLiteral("SchemForm")), nullptr);
}

TEST_F(MainCommandsTest, AdjustmentNeedsANumberAndTheAboutBoxShows)
{
    TMainCForm* f = Start(QStringLiteral("ivanov"));
    ASSERT_NE(f, nullptr);
    Choose(f, 1);
    fClient->Boxes.Texts.clear();
    f->TempEdit->setText(QStringLiteral("холодно"));
    f->RunCommand(QStringLiteral("acDoNaladka"));
    // Fatal, because the next line reads the first element. Exactly one box also shows that the
    // command stopped at the bad temperature.
    ASSERT_EQ(fClient->Boxes.Texts.size(), 1);
    EXPECT_EQ(fClient->Boxes.Texts[0], QStringLiteral("Некорректное значение текущей температуры окружающего воздуха"));
    // A decimal comma is accepted as well as a sign, so this text passes the check that "холодно"
    // failed.
    f->TempEdit->setText(QStringLiteral("-5,5"));
    f->RunCommand(QStringLiteral("acDoNaladka"));
    // The launch runs: its protocol begins with the source.
    ASSERT_TRUE(MsgForm && MsgForm->Model()->rowCount() > 0);
    EXPECT_TRUE(MsgForm->Model()->Node(MsgForm->Model()->index(0, 0))->Msg.startsWith(QStringLiteral("Расчет: ")));

    // The about box is a modal form of its own.
    bool about = false;
    // The answerer replaces the one in force and returns it. The lambda holds a reference to the
    // local flag, so the previous one is put back as soon as the command returns. The dialog is
    // recognised by its class name, after a check that the event carries a dialog at all.
    const TDialogAnswerer previous = SetDialogAnswerer([&](const TDialogEvent& e) {
        if (e.Kind == TDialogKind::Modal && e.Dialog && e.Dialog->metaObject()->className() == QByteArray("TAboutForm"))
            about = true;
        return TDialogAnswer::OK();
    });
    f->RunCommand(QStringLiteral("Action5"));
    SetDialogAnswerer(previous);
    EXPECT_TRUE(about);
}

TEST_F(MainCommandsTest, ChoosingAnotherModelThroughTheButtonLoadsIt)
{
    TMainCForm* f = Start(QStringLiteral("ivanov"));
    ASSERT_NE(f, nullptr);
    const int first = ActiveObjectId;
    // The ids below are taken only if positive and different from this one, so a model has to be
    // loaded already for "another model" to mean anything.
    ASSERT_GT(first, 0);
    // The chooser comes up modally; the user picks another model in it and confirms.
    int chosen = -1;
    const TDialogAnswerer previous = SetDialogAnswerer([&](const TDialogEvent& e) {
        if (e.Kind == TDialogKind::Modal)
            if (auto* chooser = qobject_cast<TObjectsForm*>(e.Dialog)) {
                // The iterator visits the items at every depth of the tree. Column 0 holds the
                // model id under UserRole + 1; an item without one reads as 0 and is passed over,
                // as are the current model and disabled items.
                for (QTreeWidgetItemIterator it(chooser->ObjectsTView); *it; ++it) {
                    const int id = (*it)->data(0, Qt::UserRole + 1).toInt();
                    if (id > 0 && id != first && !(*it)->isDisabled()) {
                        // The chooser may open with a selection of its own; it is cleared so that
                        // the picked item is the only one selected when acSelect runs.
                        chooser->ObjectsTView->clearSelection();
                        (*it)->setSelected(true);
                        chosen = id;
                        break;
                    }
                }
                // Confirmed even if nothing suitable was found; chosen then stays -1 and the
                // assertion after the command reports it.
                chooser->acSelect->trigger();
                return TDialogAnswer::OK();
            }
        // Any other dialog that comes up along the way is answered with Yes, so the model change
        // is not held up.
        return TDialogAnswer::Yes();
    });
    f->RunCommand(QStringLiteral("ObjectsBtn"));
    SetDialogAnswerer(previous);
    // Tells a demo without a second model apart from a choice that was made but not loaded.
    ASSERT_GT(chosen, 0) << "the demo has a second model";
    EXPECT_EQ(ActiveObjectId, chosen);
}

TEST_F(MainCommandsTest, RouteOfOnePointSelectsItAndThePipesTheServerNames)
{
    TMainCForm* f = Start(QStringLiteral("ivanov"));
    ASSERT_NE(f, nullptr);
    Choose(f, 1);
    // A chamber of the loaded scheme with pipes of the heating network joined at it.
    // The server's answer for the chamber, asked on the session's own connection.
    const auto path = [&](int id) {
        // The arguments are passed by reference, so copies are used and the globals are not
        // exposed to the call. Network 1 is the one given to Choose above.
        int model = ActiveObjectId, network = 1, istok = ActiveIstok.Id;
        return Dm->SConnection1
            ->Call(QStringLiteral("GetUchPath"),
                {TArg::Ref(model), TArg::Ref(network), TArg::Ref(istok), QString(), QString(), QString::number(id), 0})
            .ToString();
    };
    int index = -1;
    QString expected;
    // Stops at the first chamber for which the server names pipes. The answer is assigned inside
    // the condition, so when the loop ends with an index, expected belongs to that very chamber.
    // Ids that are not positive are skipped without asking the server.
    for (int i = 0; i < TKamArr->Length() && index < 0; ++i)
        if (TKamArr->GetObj(i)->Id() > 0 && !(expected = path(TKamArr->GetObj(i)->Id())).isEmpty())
            index = i;
    ASSERT_GE(index, 0) << "the demo town has chambers on the heating network";
    const TTKam* chamber = TKamArr->GetObj(index);

    // A route has two ends. The second one here is empty, with id 0, index -1 and obNil, which
    // makes it a route of a single point.
    PezoWay = {TPezoWay(chamber->Id(), index, QStringLiteral("ТК"), obTKam), TPezoWay(0, -1, QString(), obNil)};
    f->RunCommand(QStringLiteral("acSelMarshrut"));
    EXPECT_TRUE(fServer.CallLog(QStringLiteral("ivanov")).endsWith(QStringLiteral("GetUchPath")))
        << S(fServer.CallLog(QStringLiteral("ivanov")));
    EXPECT_TRUE(TKamArr->GetObj(index)->IsSelected());
    QStringList selected;
    for (int i = 0; i < PipeArr->Length(); ++i)
        if (PipeArr->GetObj(i)->IsSelected())
            selected << QString::number(PipeArr->GetObj(i)->Id());
    // The server's answer is a comma-separated list of pipe ids. Both lists are sorted as text,
    // since the order of the answer need not match that of PipeArr; "10" comes before "9" in both,
    // so the comparison holds. Equality also rules out pipes selected beyond the answer.
    QStringList wanted = expected.split(QLatin1Char(','));
    selected.sort();
    wanted.sort();
    EXPECT_EQ(selected, wanted);

    // Route picking empties the route and holds the route tools back until it ends.
    f->Action(QStringLiteral("acPezoWay"))->trigger();
    EXPECT_TRUE(PezoWay.isEmpty());
    EXPECT_FALSE(f->Action(QStringLiteral("acSelMarshrut"))->isEnabled());
    EXPECT_FALSE(f->Action(QStringLiteral("acPezoByPoints"))->isEnabled());
    f->Action(QStringLiteral("acPezoWay"))->trigger();
    EXPECT_TRUE(f->Action(QStringLiteral("acSelMarshrut"))->isEnabled());
    fClient->Boxes.Texts.clear();
    f->RunCommand(QStringLiteral("acPezoByPoints"));
    // No point was picked in between, so the route is still empty and the enabled command answers
    // with this single box.
    EXPECT_EQ(fClient->Boxes.Texts, QStringList {QStringLiteral("Не задан маршрут!")});
}

TEST_F(MainCommandsTest, TheWindowOpensMaximisedFirstThenWhereTheUserLeftIt)
{
    TMainCForm* f = Start(QStringLiteral("ivanov"));
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->windowState() & Qt::WindowMaximized) << "nothing kept yet: maximised";
    f->showNormal();
    f->setGeometry(40, 50, 900, 700);
    // Read back instead of reusing the numbers above, since the window system may adjust the
    // geometry it was asked for.
    const QRect normal = f->geometry();
    // The answer to the question asked on leaving; the query must succeed, as the layout is read
    // from the ini file right after it.
    fClient->Boxes.Script = {TDialogAnswer::Yes()};
    ASSERT_TRUE(f->FormCloseQuery());
    TIniFile ini(fClient->Path(QStringLiteral("VDclient.ini")));
    // The defaults in these reads are the opposite of what is expected, 0 for the width and true
    // for the maximised flag, so a key that was never written fails the test.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("MainWindow"), QStringLiteral("Width"), 0), normal.width());
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("MainWindow"), QStringLiteral("Maximized"), true));

    // The next start of the same program folder.
    fAttached.reset();
    // The same client object is started again, not a new one, so the ini file written above is the
    // one read by the second start.
    fClient->Stop();
    ASSERT_FALSE(fClient->Start().has_value());
    f = fClient->Form();
    fAttached = fWiring.Attach(*f);
    f->show();
    ASSERT_TRUE(f->FormShow());
    EXPECT_FALSE(f->windowState() & Qt::WindowMaximized);
    // Position is left out of the comparison; only the size is required to come back.
    EXPECT_EQ(f->size(), normal.size());
}

TEST_F(MainCommandsTest, ToolBarSwitchesMirrorTheSettings)
{
    // Made by hand and not through Start, because the settings have to be in the ini file before
    // the client reads them. The values are mixed on purpose of the check: two switches off and
    // one on, so a button that ignores its setting shows up.
    fClient = std::make_unique<TClientStart>(fServer, QStringLiteral("ivanov"));
    fClient->Ini().WriteBool(QStringLiteral("Bgnd"), QStringLiteral("Schema"), false);
    fClient->Ini().WriteBool(QStringLiteral("Bgnd"), QStringLiteral("Vector"), true);
    fClient->Ini().WriteBool(QStringLiteral("ViewParams"), QStringLiteral("VisZad"), false);
    fClient->Ini().WriteBool(QStringLiteral("MainCoolBarView"), QStringLiteral("Views"), false);
    ASSERT_FALSE(fClient->Start().has_value());
    TMainCForm* f = fClient->Form();
    fAttached = fWiring.Attach(*f);
    // The buttons must already match the settings before the form is shown.
    EXPECT_FALSE(f->Action(QStringLiteral("SchemTB"))->isChecked());
    EXPECT_TRUE(f->Action(QStringLiteral("VektorTB"))->isChecked());
    EXPECT_FALSE(f->Action(QStringLiteral("acViewTKZads"))->isChecked());
    f->show();
    ASSERT_TRUE(f->FormShow());
    EXPECT_FALSE(f->findChild<QToolBar*>(QStringLiteral("ViewsToolBar"))->isVisible())
        << "a bar the user hid stays hidden";
    EXPECT_FALSE(f->Action(QStringLiteral("acViewsPanel"))->isChecked());

    // A press of the button changes the setting it mirrors.
    f->Action(QStringLiteral("SchemTB"))->trigger();
    // The setting began as false in the ini file, so one press has to make it true in memory.
    EXPECT_TRUE(ParamSet.Bgnd.Schema);
    f->Action(QStringLiteral("acViewsPanel"))->trigger();
    EXPECT_TRUE(f->findChild<QToolBar*>(QStringLiteral("ViewsToolBar"))->isVisible());
    fClient->Boxes.Script = {TDialogAnswer::Yes()};
    ASSERT_TRUE(f->FormCloseQuery());
    TIniFile ini(fClient->Path(QStringLiteral("VDclient.ini")));
    // The file held false before the start and the default is false too, so true can only come
    // from the layout saved on leaving.
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("MainCoolBarView"), QStringLiteral("Views"), false));
}

// The message window closed in the last session stays closed, unless the start has something to
// say in it: a self-update refused for a key that is no key opens it with the reason.
TEST_F(MainCommandsTest, ARefusedSelfUpdateOpensTheMessageWindowTheUserClosed)
{
    // Both passes close the message window in the settings and differ only in the update settings,
    // so a window that opens in the second pass opens because of the refusal.
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused update" : "no update");
        QTemporaryDir shared;
        ASSERT_TRUE(shared.isValid());
        fClient = std::make_unique<TClientStart>(fServer, QStringLiteral("ivanov"));
        ASSERT_TRUE(fClient->Ini().WriteBool(QStringLiteral("MessagesWindow"), QStringLiteral("Active"), false));
        if (refused) {
            ASSERT_TRUE(fClient->Ini().WriteString("Update", "UpdatePath", shared.path() + QLatin1Char('/')));
            ASSERT_TRUE(fClient->Ini().WriteString("Update", "UpdateName", QStringLiteral("VDclient")));
            ASSERT_TRUE(fClient->Ini().WriteString("Update", "PublicKey", QStringLiteral("not a key")));
        }
        // Created and registered before the start, which is when the update is looked at. Both
        // objects live until the end of the pass and so outlast the explicit Stop() below.
        TSelfUpdate update(fClient->Path(QStringLiteral("VDclient")));
        const TServiceRegistration<ISelfUpdate> registered(&update);
        ASSERT_FALSE(fClient->Start().has_value());
        TMainCForm* f = fClient->Form();
        ASSERT_NE(f, nullptr);
        fAttached = fWiring.Attach(*f);
        f->show();
        ASSERT_TRUE(f->FormShow());
        QDockWidget* dock = f->MsgDock;
        ASSERT_NE(dock, nullptr);
        EXPECT_EQ(dock->isVisible(), refused);
        EXPECT_EQ(f->Action(QStringLiteral("acMsgForm"))->isChecked(), refused);
        QStringList lines;
        for (const TMsgNode& n : f->MsgFrame->Model()->Entries())
            lines << n.Msg;
        // Exactly one line with the reason in the refused pass and none in the other; a repeated
        // message would fail too.
        EXPECT_EQ(lines.filter(QStringLiteral("Обновление программы не установлено: ключ проверки подписи")).size(),
            refused ? 1 : 0)
            << S(lines.join(QLatin1Char('|')));
        fAttached.reset();
        fClient->Stop();
    }
}

} // namespace

// The data commands of the menus reach the maintenance tools; the maintenance bar stays hidden
// with only "Магистральные участки" visible on it.
TEST_F(MainCommandsTest, DataCommandsReachTheMaintenanceTools)
{
    TMainCForm* f = Start(QStringLiteral("ivanov"));
    ASSERT_NE(f, nullptr);
    Choose(f, 1);
    ASSERT_NE(MsgForm, nullptr);
    f->RunCommand(QStringLiteral("acMesgProblemUch"));
    // Checked for being empty before last() is used, which needs at least one entry. The summary
    // line has to be the final one of the report.
    const QList<TMsgNode> e = MsgForm->Model()->Entries();
    ASSERT_FALSE(e.isEmpty());
    EXPECT_TRUE(e.last().Msg.startsWith(QStringLiteral("Всего проблемных элементов: "))) << S(e.last().Msg);

    auto* bar = f->findChild<QToolBar*>(QStringLiteral("DopFunctionsToolBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isHidden());
    QStringList visible;
    // An action's visibility is a flag of its own and does not depend on the bar, so it can be
    // read although the bar is hidden.
    for (QAction* a : bar->actions())
        if (a->isVisible())
            visible << a->text();
    EXPECT_EQ(visible, QStringList {QStringLiteral("Магистральные участки")});
}

// "Элементы схемы" opens the group operations window of the program itself.
TEST_F(MainCommandsTest, SchemeElementsOpensTheGroupOperationsWindow)
{
    TMainCForm* f = Start(QStringLiteral("ivanov"));
    ASSERT_NE(f, nullptr);
    Choose(f, 1);
    // Drops boxes from the start, so an empty list afterwards means the command was neither
    // refused nor reported as unavailable.
    fClient->Boxes.Texts.clear();
    f->RunCommand(QStringLiteral("acObjActions"));
    EXPECT_TRUE(fClient->Boxes.Texts.isEmpty()) << S(fClient->Boxes.Texts.join('|'));
    QWidget* window = nullptr;
    // No fake factory is registered in this test, so the real window is expected. It is a window
    // of its own rather than one inside the MDI area, hence the search among the top-level
    // widgets, by class name and only among visible ones.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->metaObject()->className() == QByteArray("TObjActionsForm"))
            window = w;
    ASSERT_NE(window, nullptr);
    // Closed here so that it is not left open while TearDown stops the client.
    window->close();
}
