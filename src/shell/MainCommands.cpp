// The main window's commands: the menus and tool bars built from the command table, the
// shared ways of opening a window, and the commands with logic of their own.

#include "shell/MainCommands.h"
#include "shell/OperationErrors.h"

#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ScreenFit.h"
#include "schemdefs/EditorState.h"
#include "schemdefs/SchemServices.h"
#include "shell/AboutForm.h"
#include "shell/ClientDataModul.h"
#include "shell/CommandState.h"
#include "shell/DataTools.h"
#include "shell/MainCForm.h"
#include "shell/MainServices.h"
#include "shell/MainWindows.h"
#include "shell/MsgForm.h"
#include "shell/ParamSet.h"
#include "shell/ServerCalls.h"
#include "shell/ViewModeState.h"
#include "shell/WaitForm.h"

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QWidgetAction>

#include <memory>

namespace {

const QString kNotAvailable = QStringLiteral("Это окно пока недоступно.");
const QString kBadTemperature = QStringLiteral("Некорректное значение текущей температуры окружающего воздуха");

// The window factory that NotRegistered hands out. It makes nothing, and the null it returns is
// what CreateChildWindow, OpenModal and the other callers here turn into the "not available"
// message.
class TNoWindows : public IMainWindowFactory
{
public:
    QWidget* CreateWindow(const QString&, QWidget*) override { return nullptr; }
};

// The calculation launcher behind NotRegistered: a launch ends in a message instead of a
// calculation, so the two launching commands need no check of their own.
class TNoCalcLaunch : public ICalcLaunch
{
public:
    void DoRaschet(int, int, double) override { SayWindowNotAvailable(); }
};

// The temperature schedule windows behind NotRegistered. ShowRezhim answers false, which
// acTempRezhimExecute takes as "nothing to save", so no Post or ApplyUpdates follows the message.
class TNoTempRegimeWindows : public ITempRegimeWindows
{
public:
    bool ShowRezhim(int, int, bool) override
    {
        SayWindowNotAvailable();
        return false;
    }
    void ShowRezhimGVS(bool) override { SayWindowNotAvailable(); }
};

} // namespace

IMainWindowFactory& IMainWindowFactory::NotRegistered()
{
    // Built on the first call and kept until the program ends. The object has no state, so one
    // instance serves all callers, and the reference returned stays valid between calls.
    static TNoWindows none;
    return none;
}

ICalcLaunch& ICalcLaunch::NotRegistered()
{
    static TNoCalcLaunch none;
    return none;
}

ITempRegimeWindows& ITempRegimeWindows::NotRegistered()
{
    static TNoTempRegimeWindows none;
    return none;
}

void SayWindowNotAvailable()
{
    ShowMessageBox(kNotAvailable);
}

// ---------------------------------------------------------------------------
// Building the menus and tool bars

void TMainCForm::BuildCommands()
{
    // All the actions are made before any menu or tool bar, because the later passes look them up
    // by object name through Action(). The pointers Shortcut and Hint may be null, and such a row
    // gets no key or no hint.
    for (const TCommandRow& r : MainCommandTable()) {
        const QString name = QString::fromLatin1(r.Name);
        auto* a = new QAction(QString::fromUtf8(r.Caption), this);
        a->setObjectName(name);
        if (r.Shortcut)
            a->setShortcut(QKeySequence(QString::fromLatin1(r.Shortcut)));
        if (r.Hint)
            a->setToolTip(QString::fromUtf8(r.Hint));
        if (r.Hint)
            a->setStatusTip(QString::fromUtf8(r.Hint));
        a->setCheckable(r.Flags & kCheckable);
        a->setChecked(r.Flags & kCheckedAtStart);
        // The name is captured by value, since the loop's string is gone by the time of a click.
        // Only triggered is connected: Qt emits it for a user's activation or for trigger(), not
        // for setChecked(), so SyncViewState can set the check marks without running commands
        // again.
        connect(a, &QAction::triggered, this, [this, name] { RunCommand(name); });
        // Short cuts work wherever the focus is in the main window.
        addAction(a);
    }

    QMenuBar* bar = menuBar();
    // Menus by their full path, so that two sub-menus with the same caption under different
    // parents stay apart.
    QHash<QString, QMenu*> menus;
    // Finds the menu of a path such as "A/B", making the missing levels on the way: "A" goes on
    // the bar, "A/B" inside it, and the latter is returned. A second call with the same path
    // returns the same menu, so rows can name their menu in any order.
    const auto menuOf = [&](const QString& path) -> QMenu* {
        QMenu* parent = nullptr;
        QString sofar;
        for (const QString& level : path.split(QLatin1Char('/'))) {
            sofar = sofar.isEmpty() ? level : sofar + QLatin1Char('/') + level;
            // A reference into the hash, so the menu made below is stored by assigning to it. It
            // is used only within this turn of the loop: the next lookup may insert and move the
            // entries.
            QMenu*& m = menus[sofar];
            if (!m) {
                m = parent ? parent->addMenu(level) : bar->addMenu(level);
                m->setObjectName(QStringLiteral("Menu:") + sofar);
            }
            parent = m;
        }
        return parent;
    };
    // The menus in their order, each filled in table order.
    for (const char* top :
        {"Исходные", "Результаты", "Схема", "Вид", "Редактировать", "Теплопотери", "Отчеты и запросы"})
        menuOf(QString::fromUtf8(top));
    // The heat-loss menu item is a command of its own.
    menus.value(QStringLiteral("Теплопотери"))->menuAction()->setObjectName(QStringLiteral("acTPMenu"));
    // A null Menu means the command has no menu item, an empty one that it stands on the bar
    // itself. Both are passed over here, and the second kind is added by the loop after this one.
    for (const TCommandRow& r : MainCommandTable()) {
        if (!r.Menu || !*r.Menu)
            continue;
        QAction* a = Action(QString::fromLatin1(r.Name));
        QMenu* m = menuOf(QString::fromUtf8(r.Menu));
        if (r.Flags & kItemHidden) {
            // The item is hidden while the command stays reachable: a copy of it goes in the menu.
            auto* item = new QAction(a->text(), m);
            item->setObjectName(a->objectName() + QStringLiteral("Item"));
            item->setVisible(false);
            // The copy triggers the real action, so the command runs once and under its own name.
            // Hiding the real action instead would also take its button off the tool bars.
            connect(item, &QAction::triggered, a, &QAction::trigger);
            m->addAction(item);
        } else {
            m->addAction(a);
        }
        // This item has no row in the table. It is added straight after acViewTKZads, so its place
        // in the menu follows that row if the table is reordered.
        if (QString::fromLatin1(r.Name) == QLatin1String("acViewTKZads")) {
            acMsgForm->setText(QStringLiteral("Окно сообщений"));
            m->addAction(acMsgForm);
        }
        if (QString::fromLatin1(r.Name) == QLatin1String("acSource_Zad")) {
            // The menu has a second, hidden item of the valves' grid.
            auto* second = new QAction(a->text(), m);
            second->setObjectName(QStringLiteral("acSource_ZadItem2"));
            second->setVisible(false);
            connect(second, &QAction::triggered, a, &QAction::trigger);
            m->addAction(second);
        }
    }
    // Rows with an empty but not null Menu become items of the bar. Two menus are then added
    // again, which in Qt moves an action already present to the end. Both must have been made by a
    // row of the table, as take() gives null for a path that is not in the hash.
    for (const TCommandRow& r : MainCommandTable())
        if (r.Menu && !*r.Menu)
            bar->addAction(Action(QString::fromLatin1(r.Name)));
    // The menus "Окно" and "Помощь" come after the items of the bar itself.
    for (const char* top : {"Окно", "Помощь"})
        bar->addMenu(menus.take(QString::fromUtf8(top)));
    BuildToolBars();
    BuildSystemsPopup();
}

void TMainCForm::BuildToolBars()
{
    for (const TToolBarRow& row : MainToolBarTable()) {
        if (row.BreakBefore)
            addToolBarBreak();
        auto* bar = addToolBar(QString::fromUtf8(row.Title));
        bar->setObjectName(QString::fromLatin1(row.Name));
        bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        for (const TToolBarItem& item : row.Items) {
            const QString name = QString::fromLatin1(item.Name);
            // A name in the tool bar table means an action first and a widget second. Widget
            // actions are left to the second branch, which looks for a widget of that name among
            // the window's children. A name that matches neither adds nothing.
            if (QAction* a = Action(name); a && !qobject_cast<QWidgetAction*>(a)) {
                // The icon text is what a text-only tool button shows, so a button can have a
                // shorter caption while the menu item keeps the action's full text.
                if (item.Text)
                    a->setIconText(QString::fromUtf8(item.Text));
                bar->addAction(a);
                // The tool bar makes the button itself, without a name. Naming it lets findChild
                // reach it later, as ShowSystemsPopup does to place its menu under the button.
                if (QWidget* button = bar->widgetForAction(a))
                    button->setObjectName(item.Button ? QString::fromLatin1(item.Button) : name);
            } else if (auto* w = findChild<QWidget*>(name)) {
                // The action that addWidget returns is kept because a widget on a QToolBar is
                // shown and hidden through that action, not through the widget's own setVisible.
                fWidgetHolders.insert(name, bar->addWidget(w));
            }
        }
    }
    BuildMaintenanceBar();
    if (QWidget* sel = findChild<QWidget*>(QStringLiteral("SelRegimBtn")))
        sel->installEventFilter(this);
    // Hiding the action hides the buttons made from it, while the action itself stays and can
    // still be found by name.
    for (const char* hidden : {"VStreamTB"})
        if (QAction* a = Action(QLatin1String(hidden)))
            a->setVisible(false);
}

// The maintenance tools lie in a band that is kept hidden and that no command shows; of its
// buttons only "Магистральные участки" is visible on it.
void TMainCForm::BuildMaintenanceBar()
{
    auto* bar = addToolBar(QStringLiteral("Обслуживание данных"));
    bar->setObjectName(QStringLiteral("DopFunctionsToolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Makes one button of the band. The action belongs to the bar and is not in the command table,
    // so its click calls the given function directly. Using the window as the context of the
    // connection ends it with the window.
    const auto button = [this, bar](const char* name, const QString& caption, bool visible, auto run) {
        auto* a = new QAction(caption, bar);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, run);
        bar->addAction(a);
        a->setVisible(visible);
    };
    // The service is looked up inside the function, at the click, so it need not be registered yet
    // when the bar is built.
    button("ToolButton15", QStringLiteral("Выровнять по MUID"), false,
        [] { Service<IDataToolsService>().AlignPipesToMuid(); });
    button("ToolButton3", QStringLiteral("Топология"), false, [] { Service<IDataToolsService>().AnalyseTopology(); });
    button("ToolButton4", QStringLiteral("Магистральные участки"), true,
        [] { Service<IDataToolsService>().MakeTrunkPipes(); });
    button("ToolButton5", QStringLiteral("Геодезия"), false, [] { Service<IDataToolsService>().AssignGeodesy(); });
    button(
        "ToolButton7", QStringLiteral("Считать кадастры"), false, [] { Service<IDataToolsService>().ReadKadastrs(); });
    button("ToolButton2", QStringLiteral("Трубы автоматом"), false,
        [] { Service<IDataToolsService>().BindPipesToChannels(); });
    button("ToolButton16", QStringLiteral("Назначить потр МУИДЫ"), false, [] {});
    bar->hide();
}

void TMainCForm::BuildSystemsPopup()
{
    // One menu serves all the systems buttons. What a choice means depends on the button and on
    // the connected flag that ShowSystemsPopup stores before showing it.
    SystemsPopupMenu = new QMenu(this);
    SystemsPopupMenu->setObjectName(QStringLiteral("SystemsPopupMenu"));
    // Adds an item that carries its tag as data. SystemsPopupChoose hands the tag to
    // SystemsPopupCommand, so the tags are a contract with that function and can't be renumbered
    // here alone.
    const auto item = [this](QMenu* m, const char* name, const QString& caption, int tag) {
        auto* a = new QAction(caption, this);
        if (name)
            a->setObjectName(QLatin1String(name));
        a->setData(tag);
        connect(a, &QAction::triggered, this, [this, a] { SystemsPopupChoose(a->text(), a->data().toInt()); });
        m->addAction(a);
        return a;
    };
    QMenu* otop = SystemsPopupMenu->addMenu(QStringLiteral("Система отопления"));
    otop->menuAction()->setObjectName(QStringLiteral("OtopItem"));
    // The sub-menu's own action has the same tag as its first item, 8, but is connected to
    // nothing: opening the sub-menu chooses no system.
    otop->menuAction()->setData(8);
    item(SystemsPopupMenu, "GVSparItem", QStringLiteral("ГВС параллельная"), 1);
    item(SystemsPopupMenu, "GVS2smItem", QStringLiteral("ГВС 2-ступ. смешанная"), 2);
    item(SystemsPopupMenu, "GVS2poslItem", QStringLiteral("ГВС 2-ступ. посл.+ЗСО"), 3);
    item(SystemsPopupMenu, "GVSelevItem", QStringLiteral("ГВС-открытая"), 4);
    item(SystemsPopupMenu, "VentNVItem", QStringLiteral("Вентиляция НВ"), 5);
    item(SystemsPopupMenu, "VentVVItem", QStringLiteral("Вентиляция ВВ"), 6);
    item(SystemsPopupMenu, "GVSPredItem", QStringLiteral("ГВС предвключенная"), 9);
    item(SystemsPopupMenu, "HVSSystItem", QStringLiteral("ХВС"), 10);
    // The three heating items come with the first showing's step that builds them.
    fOtopMenu = otop;
}

void TMainCForm::AddHeatingSystemItems()
{
    // A sub-menu that already has items is left alone, so calling this again adds no duplicates;
    // before BuildSystemsPopup has run it does nothing.
    if (!fOtopMenu || !fOtopMenu->isEmpty())
        return;
    // The order matters: ShowSystemsPopup hides the first action of this sub-menu by position, so
    // the item for all heating systems must stay first.
    const std::pair<const char*, int> items[] = {
        {"Все системы отопления", 8}, {"Зависимая система отопления", 0}, {"Независимая система отопления", 7}};
    for (const auto& [caption, tag] : items) {
        auto* a = new QAction(QString::fromUtf8(caption), fOtopMenu);
        a->setData(tag);
        connect(a, &QAction::triggered, this, [this, a] { SystemsPopupChoose(a->text(), a->data().toInt()); });
        fOtopMenu->addAction(a);
    }
}

// ---------------------------------------------------------------------------
// Running a command

void TMainCForm::RunCommand(const QString& name)
{
    // A command that fails ends here, before the error would unwind through the toolkit's own
    // frames (the click or key that started it), which are built without exceptions and would
    // leave what they held behind.
    try {
        RunCommandSteps(name);
    } catch (...) {
        // Catching everything and passing the current exception on also covers errors that are not
        // derived from std::exception.
        ReportOperationError(std::current_exception(), "command");
    }
}

void TMainCForm::RunCommandSteps(const QString& name)
{
    // Every path (menu, key, tool bar, pop-up) ends here and asks the one command state.
    if (!CommandEnabled(name))
        return;
    // Being enabled is not enough: a name without a row in the table ends here, since the steps
    // below need the row's way of opening.
    const TCommandRow* row = FindMainCommand(name);
    if (!row)
        return;
    // View commands are taken out before the row's Way is looked at, so for them that column has
    // no effect.
    if (IsViewCommand(name)) {
        // A released systems button shows its own caption as its hint again.
        if ((name == QLatin1String("VPodvTeploNosTB") || name == QLatin1String("VNagrTB")) &&
            !Action(name)->isChecked())
            Action(name)->setToolTip(Action(name)->text());
        // Names beginning with "ac" are menu commands and work out the new state from the old one.
        // The others are check buttons, which Qt has already flipped by the time triggered
        // arrives, so isChecked() is the state the user wants.
        if (name.startsWith(QLatin1String("ac")))
            RunViewSteps([&](TViewModeState& s) { return RunViewCommand(s, name); });
        else
            RunViewSteps([&](TViewModeState& s) { return ViewButtonClick(s, name, Action(name)->isChecked()); });
        return;
    }
    // The ways come in pairs that share a method and differ in one flag. The "App" ways make the
    // window without a parent, SingleFront also raises a window already open, and Grid, unlike
    // GridOnCreate, switches an open grid to the row's table type.
    switch (row->Way) {
    case TOpenWay::Nothing:
        return;
    case TOpenWay::Modal:
    case TOpenWay::ModalApp:
        OpenModal(QString::fromLatin1(row->Window), row->Way == TOpenWay::ModalApp);
        return;
    case TOpenWay::Single:
    case TOpenWay::SingleFront:
        OpenSingle(QString::fromLatin1(row->Window), row->Way == TOpenWay::SingleFront);
        return;
    case TOpenWay::Grid:
    case TOpenWay::GridOnCreate:
        OpenGrid(QString::fromLatin1(row->Window), row->TableType, row->Way == TOpenWay::Grid);
        return;
    case TOpenWay::NewWindow:
    case TOpenWay::NewWindowApp:
        OpenNew(QString::fromLatin1(row->Window), row->Way == TOpenWay::NewWindowApp);
        return;
    case TOpenWay::Own:
        break;
    }
    RunOwnCommand(name);
}

namespace {
// Set on every window the frame makes to be deleted on close.
constexpr char kDeletedOnClose[] = "vdDeletedOnClose";

// A window that has accepted its close waits for the event loop to delete it: the toolkit has
// then taken its delete-on-close mark off and posted the deletion, which nothing can call back.
bool ClosedPendingDeletion(const QWidget& w)
{
    // The two marks are set together, so the property without the attribute means the close was
    // accepted. A window that never got the property, such as the find window made by
    // acSearchExecute, does not count as closed and can be found again while hidden.
    return w.property(kDeletedOnClose).toBool() && !w.testAttribute(Qt::WA_DeleteOnClose);
}
} // namespace

// Finds an open window by class name, or returns null. The object name is the class name without
// its first letter, "TUchResForm" giving "UchResForm". The search covers the main window's
// descendants, so windows made without a parent are not found here.
QWidget* TMainCForm::FindWindow(const QString& className) const
{
    // A command run again at once after its window was closed makes a new window: the closed one
    // (or its frame) is deleted by the next turn of the event loop, whatever is shown in it.
    for (QWidget* w : findChildren<QWidget*>(className.mid(1))) {
        const QWidget* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        // Both the widget and its frame are checked, since closing either one dooms the widget: a
        // deleted frame takes its contents with it.
        if (!ClosedPendingDeletion(*w) && !(frame && ClosedPendingDeletion(*frame)))
            return w;
    }
    return nullptr;
}

// Makes a window that deletes itself on close, or shows the message and returns null. The window
// is not shown yet, so callers can fill it first.
QWidget* TMainCForm::CreateChildWindow(const QString& className, bool appOwned)
{
    QWidget* w = Service<IMainWindowFactory>().CreateWindow(className, appOwned ? nullptr : this);
    if (!w) {
        SayWindowNotAvailable();
        return nullptr;
    }
    // FindWindow relies on this name. One set by the factory is kept, so for the window to be
    // reused it must be the class name without its first letter.
    if (w->objectName().isEmpty())
        w->setObjectName(className.mid(1));
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setProperty(kDeletedOnClose, true);
    // A child window of the frame; floating windows and dialogs stay windows of their own.
    if (!w->isWindow() && !qobject_cast<QDialog*>(w)) {
        QMdiSubWindow* frame = MdiArea->addSubWindow(w);
        frame->setAttribute(Qt::WA_DeleteOnClose);
        frame->setProperty(kDeletedOnClose, true);
    }
    return w;
}

// Shows a window in its normal state, whether it stands alone or in an MDI frame. The frame is
// what gets sized, restored and raised; for a window of its own, the two are the same widget.
void TMainCForm::ShowWindowNormal(QWidget* w, bool front)
{
    QWidget* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    if (!frame)
        frame = w;
    // A window of its own opens inside the screen, as every modal one does.
    if (frame == w && !w->isVisible())
        FitIntoScreen(*w);
    // A sub-window, inside the frame's area, which makes room for it first where it can.
    else if (frame != w && !frame->isVisible()) {
        KeepSchemeRoom(frame);
        FitIntoParent(*frame);
    }
    // This also brings back a minimised window. The widget is shown separately, because one that
    // was hidden inside its frame would stay hidden when the frame is shown.
    frame->showNormal();
    w->show();
    if (front) {
        frame->raise();
        if (auto* sub = qobject_cast<QMdiSubWindow*>(frame))
            MdiArea->setActiveSubWindow(sub);
        frame->activateWindow();
    }
}

// Runs a new dialog each time, so nothing typed in an earlier run carries over unless the dialog
// stores it. A missing window or one that is not a dialog gives Rejected, which callers can treat
// like a cancel.
int TMainCForm::OpenModal(const QString& className, bool appOwned)
{
    QWidget* w = Service<IMainWindowFactory>().CreateWindow(className, appOwned ? nullptr : this);
    if (!w) {
        SayWindowNotAvailable();
        return QDialog::Rejected;
    }
    // Ownership is taken before the type check, so a widget that turns out not to be a dialog is
    // destroyed too. After ExecModal the dialog goes at once, even if it has a parent.
    std::unique_ptr<QWidget> guard(w);
    auto* dialog = qobject_cast<QDialog*>(w);
    if (!dialog) {
        SayWindowNotAvailable();
        return QDialog::Rejected;
    }
    return ExecModal(*dialog);
}

// Keeps one window of the class: an open one is reused, otherwise one is made. Returns null if
// none could be made, after the message has been shown.
QWidget* TMainCForm::OpenSingle(const QString& className, bool front)
{
    QWidget* w = FindWindow(className);
    const bool found = w != nullptr;
    if (!w)
        w = CreateChildWindow(className, false);
    if (!w)
        return nullptr;
    // A new window is shown without being raised explicitly; only one that was already open, and
    // may lie under others, is brought to the front.
    ShowWindowNormal(w, front && found);
    return w;
}

// Like OpenSingle, but for windows that show one of several tables. With an open grid of type 200
// and a command for 201, switchFound true refills it as 201, and false leaves 200 in place. A
// repeat for the type already shown does not reload.
QWidget* TMainCForm::OpenGrid(const QString& className, int type, bool switchFound)
{
    QWidget* w = FindWindow(className);
    const bool found = w != nullptr;
    if (!w)
        w = CreateChildWindow(className, false);
    if (!w)
        return nullptr;
    // A window without this interface is simply shown. The type must be set before the fill, as it
    // tells the grid what to read.
    if (auto* grid = dynamic_cast<ISourceGridWindow*>(w)) {
        if (!found || (switchFound && grid->TableType() != type)) {
            grid->SetTableType(type);
            grid->FillGrid();
        }
    }
    ShowWindowNormal(w, false);
    return w;
}

// Makes a window at each call without looking for an open one, so several of the same class can
// stand side by side.
QWidget* TMainCForm::OpenNew(const QString& className, bool appOwned)
{
    QWidget* w = CreateChildWindow(className, appOwned);
    if (!w)
        return w;
    // A window of its own opens inside the screen, as one opened by the other ways does.
    if (w->isWindow())
        FitIntoScreen(*w);
    w->show();
    return w;
}

// ---------------------------------------------------------------------------
// Commands with logic of their own

void TMainCForm::RunOwnCommand(const QString& n)
{
    using H = void (TMainCForm::*)();
    // Built on the first call. Several commands can share a handler, which then tells them apart
    // by fCommand; a new command with a handler of its own needs a line here.
    static const QHash<QString, H> handlers = {
        {"acSource_Uch", &TMainCForm::acSource_UchExecute},
        {"acImportExcel", &TMainCForm::acImportExcelExecute},
        {"acImpSystemsParams", &TMainCForm::acImpSystemsParamsExecute},
        {"acResUchastki", &TMainCForm::acResUchastkiExecute},
        {"acRecDiams", &TMainCForm::acRecDiamsExecute},
        {"acResPotrGVS", &TMainCForm::acResGVSExecute},
        {"acResGVS2Stup", &TMainCForm::acResGVSExecute},
        {"acResVentVV", &TMainCForm::acResVentExecute},
        {"acResVentNV", &TMainCForm::acResVentExecute},
        {"acSaveRegims", &TMainCForm::acSaveRegimsExecute},
        {"acViewUchLab", &TMainCForm::SettingSwitchClick},
        {"acViewTkUzCap", &TMainCForm::SettingSwitchClick},
        {"acViewTKZads", &TMainCForm::SettingSwitchClick},
        {"acObjActions", &TMainCForm::acObjActionsExecute},
        {"acSearch", &TMainCForm::acSearchExecute},
        {"acUnselect", &TMainCForm::acUnselectExecute},
        {"acMesgProblemUch", &TMainCForm::DataToolExecute},
        {"acSelectProblemUch", &TMainCForm::DataToolExecute},
        {"acGetUtochElems", &TMainCForm::DataToolExecute},
        {"acSetKadastrs", &TMainCForm::DataToolExecute},
        {"acNetWorkTypes", &TMainCForm::acNetWorkTypesExecute},
        {"acParams", &TMainCForm::acParamsExecute},
        {"acNewWindow", &TMainCForm::acNewWindowExecute},
        {"WindowClose1", &TMainCForm::WindowCommandExecute},
        {"WindowCascade1", &TMainCForm::WindowCommandExecute},
        {"WindowTileHorizontal1", &TMainCForm::WindowCommandExecute},
        {"WindowTileVertical1", &TMainCForm::WindowCommandExecute},
        {"WindowArrange1", &TMainCForm::WindowCommandExecute},
        {"acCloseAll", &TMainCForm::WindowCommandExecute},
        {"acHelpShow", &TMainCForm::acHelpShowExecute},
        {"acQuestShow", &TMainCForm::acQuestShowExecute},
        {"Action5", &TMainCForm::Action5Execute},
        {"acDoRaschet", &TMainCForm::acDoRaschetExecute},
        {"acDoNaladka", &TMainCForm::acDoNaladkaExecute},
        {"acTempRezhim", &TMainCForm::acTempRezhimExecute},
        {"acPezometr", &TMainCForm::acPezometrExecute},
        {"acPezoByPoints", &TMainCForm::acPezoByPointsExecute},
        {"acPezoWay", &TMainCForm::acPezoWayExecute},
        {"acSelMarshrut", &TMainCForm::acSelMarshrutExecute},
        {"acMeasureLine", &TMainCForm::acMeasureLineExecute},
        {"NavigationBtn", &TMainCForm::NavigationBtnClick},
        {"ObjectsBtn", &TMainCForm::ObjectsBtnClick},
        {"EditTeploKoefBtn", &TMainCForm::EditTeploKoefBtnClick},
        {"SchemTB", &TMainCForm::SettingSwitchClick},
        {"VektorTB", &TMainCForm::SettingSwitchClick},
        {"VektorCapsTB", &TMainCForm::SettingSwitchClick},
        {"HotPointsTB", &TMainCForm::HotPointsTBClick},
        {"RastrModeBtn", &TMainCForm::UnderlayButtonClick},
        {"ShowRastrBtn", &TMainCForm::UnderlayButtonClick},
        {"ShowRastrGridBtn", &TMainCForm::UnderlayButtonClick},
        {"ShowRastrNumbersBtn", &TMainCForm::UnderlayButtonClick},
        {"SaveRastBtn", &TMainCForm::UnderlayButtonClick},
        {"ShowVectorBtn", &TMainCForm::UnderlayButtonClick},
        {"ShowVectTracksBtn", &TMainCForm::UnderlayButtonClick},
        {"SaveVectFileParamsBtn", &TMainCForm::UnderlayButtonClick},
    };
    // Must be set before the call, as the handlers take no argument and the shared ones read the
    // name from here.
    fCommand = n;
    // For an unknown name value() gives a null member pointer, and the search goes on in the
    // tables of the bar switches and the search pages. A name found nowhere does nothing.
    if (const H h = handlers.value(n)) {
        (this->*h)();
        return;
    }
    for (const TSwitchRow& r : PanelSwitchTable())
        if (n == QLatin1String(r.Name))
            return PanelSwitchExecute(r);
    for (const TSwitchRow& r : SearchPageTable())
        if (n == QLatin1String(r.Name))
            return SearchPageExecute();
}

void TMainCForm::acSource_UchExecute()
{
    // The type follows the active network: Base 2 gives 201, Base 3 gives 202, and any other value
    // 200.
    const int type = ActiveNetwork.Base == 2 ? 201 : ActiveNetwork.Base == 3 ? 202 : 200;
    const QString cls = QStringLiteral("TSourceUchForm");
    QWidget* w = FindWindow(cls);
    const bool found = w != nullptr;
    if (!w)
        w = CreateChildWindow(cls, false);
    if (!w)
        return;
    if (auto* grid = dynamic_cast<ISourceGridWindow*>(w)) {
        if (!found || grid->TableType() != type)
            grid->SetTableType(type);
        // Unlike OpenGrid, this fills the grid at every run, even when the type is unchanged, so
        // repeating the command reloads the rows.
        grid->FillGrid();
    }
    ShowWindowNormal(w, false);
}

void TMainCForm::acImportExcelExecute()
{
    // The workbook is read by the client itself: no spreadsheet program is needed.
    OpenModal(QStringLiteral("TExcelImportForm"), true);
}

void TMainCForm::acImpSystemsParamsExecute()
{
    // The workbook is read by the client itself: no spreadsheet program is needed.
    QWidget* w = Service<IMainWindowFactory>().CreateWindow(QStringLiteral("TSysParamsImpForm"), this);
    // The dialog is made here rather than by OpenModal because it has to be placed before it runs.
    // The guard accepts null, and the cast of null then leads to the message.
    std::unique_ptr<QWidget> guard(w);
    auto* dialog = qobject_cast<QDialog*>(w);
    if (!dialog)
        return SayWindowNotAvailable();
    const QList<QScreen*> screens = QGuiApplication::screens();
    const int index = ParamSet.WindMonitors.Ish;
    // A screen number from the settings may no longer exist, for instance after a monitor was
    // unplugged. The dialog then keeps its default place.
    if (index >= 0 && index < screens.size()) {
        const QRect m = screens[index]->geometry();
        // Centres the dialog in the coordinates of the whole desktop. On a screen starting at 1920
        // and 1920 wide, a dialog 600 wide gets x = 1920 + (1920 - 600) / 2 = 2580.
        dialog->move(m.left() + (m.width() - dialog->width()) / 2, m.top() + (m.height() - dialog->height()) / 2);
    }
    ExecModal(*dialog);
}

void TMainCForm::acResUchastkiExecute()
{
    // Networks with Base 0 and 1 share one results window, 2 and 3 have their own. Any other value
    // opens nothing and says nothing.
    switch (ActiveNetwork.Base) {
    case 0:
    case 1:
        OpenSingle(QStringLiteral("TUchResForm"), false);
        break;
    case 2:
        OpenSingle(QStringLiteral("TUchResHolForm"), false);
        break;
    case 3:
        OpenSingle(QStringLiteral("TUchResDrainForm"), false);
        break;
    default:
        break;
    }
}

void TMainCForm::acRecDiamsExecute()
{
    // Only Base 2 has a separate window here; Base 3, unlike in the pipe results, falls to the
    // general one.
    OpenSingle(
        ActiveNetwork.Base == 2 ? QStringLiteral("TUchHolRecDiamsForm") : QStringLiteral("TRecomDiamsForm"), false);
}

void TMainCForm::acResGVSExecute()
{
    // Serves two commands. The name decides both the variant number, 1 or 2, and the caption, so
    // the two must be kept in step.
    const bool parallel = fCommand == QLatin1String("acResPotrGVS");
    OpenResultVariant(QStringLiteral("TGVSResForm"), parallel ? 1 : 2,
        parallel ? QStringLiteral("Результаты -> Система ГВС параллельного включения")
                 : QStringLiteral("Результаты -> Система ГВС 2-ступ. смешанная"));
}

void TMainCForm::acResVentExecute()
{
    const bool inner = fCommand == QLatin1String("acResVentVV");
    OpenResultVariant(QStringLiteral("TVentResForm"), inner ? 1 : 2,
        inner ? QStringLiteral("Результаты -> Система вентиляции с нагревом внутреннего воздуха")
              : QStringLiteral("Результаты -> Система вентиляции с нагревом наружного воздуха"));
}

void TMainCForm::OpenResultVariant(const QString& cls, int tag, const QString& caption)
{
    // A window of the class shows one variant at a time: a new one, or one showing the other
    // variant, takes this variant's caption and tag and reads its results; one showing this
    // variant is only brought forward.
    QWidget* w = FindWindow(cls);
    const bool found = w != nullptr;
    if (!w)
        w = CreateChildWindow(cls, false);
    if (!w)
        return;
    // With variant 1 on screen and tag 2 asked for, the window takes the new tag and then
    // rebuilds; the other order would read the old variant again. With tag 1 asked for, the
    // results on screen are left as they are.
    if (auto* v = dynamic_cast<IResultVariantWindow*>(w); v && (!found || v->Variant() != tag)) {
        v->SetVariant(tag, caption);
        v->Rebuild();
    }
    ShowWindowNormal(w, true);
}

void TMainCForm::acSaveRegimsExecute()
{
    QString error;
    if (Service<ISchemViewModes>().SaveViews(error))
        ShowMessageBox(QStringLiteral("Набор режимов отображения сохранен."));
    else
        ShowMessageBox(QStringLiteral("Набор режимов отображения не сохранен.\n") + error);
}

void TMainCForm::SettingSwitchClick()
{
    // The display switches and the scheme's tool buttons each mirror one flag of the settings.
    bool* flag = fCommand == QLatin1String("acViewUchLab") ? &ParamSet.ViewObj.UchLab
        : fCommand == QLatin1String("acViewTkUzCap")       ? &ParamSet.ViewObj.TkUzCap
        : fCommand == QLatin1String("acViewTKZads")        ? &ParamSet.ViewObj.VisZad
        : fCommand == QLatin1String("SchemTB")             ? &ParamSet.Bgnd.Schema
        : fCommand == QLatin1String("VektorTB")            ? &ParamSet.Bgnd.Vector
        : fCommand == QLatin1String("VektorCapsTB")        ? &ParamSet.DefParams.CapBgnd
                                                           : nullptr;
    // The flag takes the action's check state instead of being inverted, so the two can't drift
    // apart. A command that matches no flag changes nothing but still refreshes the scheme
    // windows.
    if (flag)
        *flag = Action(fCommand)->isChecked();
    UpdateSchemWindows();
}

void TMainCForm::acObjActionsExecute()
{
    // RefuseWhileEditing stops the command when it returns true. Otherwise an editor mode still
    // set is left through InfoObjModeExecute before the window opens.
    if (RefuseWhileEditing())
        return;
    if (EditorState.ModeFlags().Contains(emEditor))
        InfoObjModeExecute();
    OpenNew(QStringLiteral("TObjActionsForm"), true);
}

void TMainCForm::acSearchExecute()
{
    // One find window for the life of the frame: closing it only hides it, so that its
    // lists stay for the next search.
    const QString cls = QStringLiteral("TSearchForm");
    QWidget* w = FindWindow(cls);
    if (!w) {
        // Made directly by the factory and not by CreateChildWindow, which would mark it to be
        // deleted on close and lose the lists it should keep.
        w = Service<IMainWindowFactory>().CreateWindow(cls, this);
        if (!w)
            return SayWindowNotAvailable();
        w->setObjectName(cls.mid(1));
    }
    w->show();
    w->raise();
    w->activateWindow();
}

void TMainCForm::acUnselectExecute()
{
    // FindService may give null, and then there is no selection to clear and no message is needed.
    if (ISchemArrays* arrays = FindService<ISchemArrays>())
        arrays->UnSelectAll();
}

void TMainCForm::DataToolExecute()
{
    // The two commands that write to the log are handled by the window itself, before the data
    // tools service is asked for.
    if (fCommand == QLatin1String("acMesgProblemUch"))
        return WriteProblemElementsToLog();
    if (fCommand == QLatin1String("acGetUtochElems"))
        return WriteUnrefinedToLog();
    IDataToolsService& tools = Service<IDataToolsService>();
    if (fCommand == QLatin1String("acSelectProblemUch"))
        return tools.SelectProblemPipes();
    if (fCommand == QLatin1String("acSetKadastrs"))
        return tools.AssignKadastrs();
}

void TMainCForm::acNetWorkTypesExecute()
{
    OpenModal(QStringLiteral("TNetWorkTypesForm"), false);
    // The types are loaded again whatever the dialog returned, as the result is not checked here.
    LoadNetworkTypes(0);
}

void TMainCForm::acParamsExecute()
{
    // Copied before the dialog runs, because the dialog may change the same settings object and
    // the old value would be gone. Only an accepted dialog is compared: a change from 1 to 2
    // brings the restart message, 1 to 1 does not.
    const int ispDiam = ParamSet.Tables.IspDiam;
    if (OpenModal(QStringLiteral("TParamsForm"), true) != QDialog::Accepted)
        return;
    if (ParamSet.Tables.IspDiam != ispDiam)
        ShowMessageBox(QStringLiteral("Изменен тип диаметров трубопроводов. Для вступления изменений в силу необходимо "
                                      "перезагрузить \"Ведомир\"!"));
    UpdateSchemWindows();
}

void TMainCForm::acNewWindowExecute()
{
    // There is one scheme window: a new one only once it has been closed.
    if (findChild<QWidget*>(QStringLiteral("SchemForm")))
        return;
    Service<IFirstShowHooks>().CreateSchemForm();
}

void TMainCForm::WindowCommandExecute()
{
    // A copy of the area's list, so closing windows below does not disturb the loop. The frames
    // closed are deleted later by the event loop, which keeps the copied pointers valid until
    // then.
    const QList<QMdiSubWindow*> windows = MdiArea->subWindowList();
    if (fCommand == QLatin1String("WindowClose1"))
        return MdiArea->closeActiveSubWindow();
    if (fCommand == QLatin1String("WindowCascade1"))
        return MdiArea->cascadeSubWindows();
    if (fCommand == QLatin1String("acCloseAll")) {
        // Goes from the last window to the first. A window may refuse to close, and the others are
        // still asked.
        for (auto it = windows.crbegin(); it != windows.crend(); ++it)
            (*it)->close();
        return;
    }
    if (fCommand == QLatin1String("WindowArrange1")) {
        // The icons of the minimised windows in a row along the bottom.
        int x = 0;
        for (QMdiSubWindow* w : windows)
            if (w->isMinimized()) {
                // Each icon starts where the one before ended: widths of 160 give x = 0, 160, 320.
                // In an area 600 high an icon 30 high gets y = 570.
                w->move(x, MdiArea->viewport()->height() - w->height());
                x += w->width();
            }
        return;
    }
    // Minimised windows take no part in the tiling. The check for an empty list also guards the
    // divisions by its size below.
    QList<QMdiSubWindow*> open;
    for (QMdiSubWindow* w : windows)
        if (!w->isMinimized())
            open << w;
    if (open.isEmpty())
        return;
    const QSize area = MdiArea->viewport()->size();
    // "Horizontal" means full-width rows stacked from the top; the remaining command makes
    // full-height columns from the left.
    const bool rows = fCommand == QLatin1String("WindowTileHorizontal1");
    for (int i = 0; i < open.size(); ++i) {
        // Takes a maximised window back to its normal state before it gets its share of the area.
        open[i]->showNormal();
        if (rows) {
            // Whole-number division: three windows in a height of 700 get 233 each, at 0, 233 and
            // 466, and the last pixel stays free.
            const int h = area.height() / int(open.size());
            open[i]->setGeometry(0, i * h, area.width(), h);
        } else {
            const int w = area.width() / int(open.size());
            open[i]->setGeometry(i * w, 0, w, area.height());
        }
    }
}

void TMainCForm::OpenHelpFile(const QString& file)
{
    const QString shown = QDir::toNativeSeparators(file);
    // Checked before opening, so that a missing file and a missing viewer give different messages.
    // The native separators are for the message only.
    if (!QFileInfo(file).isFile())
        return ShowMessageBox(QStringLiteral("Файл справки не найден:\n%1").arg(shown));
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
        ShowMessageBox(
            QStringLiteral("Не удалось открыть файл справки:\n%1\nНет программы для просмотра файлов справки.")
                .arg(shown));
}

void TMainCForm::acHelpShowExecute()
{
    OpenHelpFile(HelpFile);
}

void TMainCForm::acQuestShowExecute()
{
    OpenHelpFile(ProgramDir() + QStringLiteral("/Help/VD_Questions.chm"));
}

void TMainCForm::Action5Execute()
{
    ShowAboutForm(this);
}

int TMainCForm::SelectedRegime() const
{
    // Without a selection the result is 0. A caller that must tell this from a stored 0 has to
    // check currentIndex() itself, as acDoNaladkaExecute does.
    return TeploKoefCBox->currentIndex() >= 0 ? TeploKoefCBox->currentData().toInt() : 0;
}

void TMainCForm::acDoRaschetExecute()
{
    double t = 0;
    int regime = 0;
    // For Base 3 the temperature and the regime are not read at all: the calculation starts with 0
    // and 0, whatever the boxes hold.
    if (ActiveNetwork.Base != 3) {
        // An empty box passes 0: the input check then refuses it for a heating network.
        const std::optional<double> read = OutdoorTemperature();
        // OutdoorTemperature gives no value both for an empty box and for unreadable text, so the
        // text decides: "abc" stops with the message, while an empty box goes on with 0.
        if (!TempEdit->text().trimmed().isEmpty() && !read)
            return ShowMessageBox(kBadTemperature);
        t = read.value_or(0.0);
        regime = SelectedRegime();
    }
    // The first argument separates the two launches: 1 here, 2 in acDoNaladkaExecute.
    Service<ICalcLaunch>().DoRaschet(1, regime, t);
}

void TMainCForm::acDoNaladkaExecute()
{
    // The adjustment needs both: it launches nothing on a guess.
    const std::optional<double> t = OutdoorTemperature();
    if (!t || TeploKoefCBox->currentIndex() < 0)
        return ShowMessageBox(kBadTemperature);
    Service<ICalcLaunch>().DoRaschet(2, SelectedRegime(), *t);
}

void TMainCForm::acTempRezhimExecute()
{
    // With no source or no network chosen the command ends silently, before any data is opened.
    if (ActiveIstok.Id < 1 || ActiveNetwork.Id < 1)
        return;
    try {
        OpenIstokNetworkParams();
        if (Dm->cdsUchastki->IsEmpty()) {
            ShowMessageBox(QStringLiteral("Текущий источник не питает активный слой сетей!"));
        } else {
            // A read-only session sees the schedule without changing it.
            const bool readOnly = ReadOnlyMode;
            if (ActiveNetwork.Base == 0) {
                // The row is put into edit state before the window opens, so that Post can follow
                // once the window reports a change. In a read-only session neither happens.
                if (!readOnly)
                    Dm->cdsUchastki->Edit();
                if (Service<ITempRegimeWindows>().ShowRezhim(ActiveIstok.Id, ActiveNetwork.Id, readOnly) && !readOnly) {
                    bool failed = false;
                    try {
                        Dm->cdsUchastki->Post();
                        // A result above 0 counts as failure, and so does an exception from either
                        // call. Both end in the same message and not in the outer handler, so the
                        // command then finishes normally.
                        failed = Dm->cdsUchastki->ApplyUpdates(0) > 0;
                    } catch (const std::exception&) {
                        failed = true;
                    }
                    if (failed)
                        ShowMessageBox(QStringLiteral("Проблемы при записи данных температурного графика!"));
                }
            } else if (ActiveNetwork.Base == 1) {
                // For Base 1 this method neither edits nor posts the row; the window is only told
                // whether it may change anything. For other values of Base no window opens.
                Service<ITempRegimeWindows>().ShowRezhimGVS(readOnly);
            }
        }
    } catch (...) {
        // The data set is closed on the error path as well, and the error goes on to RunCommand,
        // which reports it.
        Dm->cdsUchastki->Close();
        throw;
    }
    Dm->cdsUchastki->Close();
    // Reached whenever no error got out, including when the source feeds nothing and only the
    // message was shown.
    ServerCalls::AddToStatTable(*Dm->SConnection1, 2300);
}

void TMainCForm::acPezometrExecute()
{
    OpenNew(ActiveNetwork.Base == 3 ? QStringLiteral("TDrainPezoForm") : QStringLiteral("TPezoForm"), false);
}

void TMainCForm::acPezoByPointsExecute()
{
    if (PezoWay.isEmpty())
        return ShowMessageBox(QStringLiteral("Не задан маршрут!"));
    QWidget* w = CreateChildWindow(
        ActiveNetwork.Base == 3 ? QStringLiteral("TDrainPezoForm") : QStringLiteral("TPezoForm"), false);
    if (!w)
        return;
    // The ends of the stored route become the two points: a route through 12, 40 and 77 gives "12"
    // and "77". They are set only once the window exists, so a failed opening leaves the earlier
    // points alone.
    PezoPoints.Nusel = QString::number(PezoWay.first().idObj);
    PezoPoints.Kusel = QString::number(PezoWay.last().idObj);
    if (auto* pezo = dynamic_cast<IPezoRouteWindow*>(w)) {
        // The start node has to be in place before PezoByPoints, which is given only the end node.
        // Both run before the window is shown.
        pezo->SetStartNode(PezoPoints.Nusel);
        pezo->PezoByPoints(PezoPoints.Kusel);
    }
    w->show();
}

void TMainCForm::ObjectsBtnClick()
{
    // Refused only when the editor mode is set and an object index is present (0 or more); the
    // editor mode alone does not block the change.
    if (EditorState.ModeFlags().Contains(emEditor) && EditorState.ObjIndex() >= 0)
        return ShowMessageBox(QStringLiteral("Вы не можете перейти в другой объект/вариант в режиме редактирования!"));
    // The model is chosen before its layers are loaded, and the scheme windows are refreshed after
    // both.
    Service<IFirstShowHooks>().ChooseModel();
    Service<IFirstShowHooks>().LoadLayers();
    UpdateSchemWindows();
    // An Id of -1 means no variant was found. The view modes are then not applied again, and the
    // message is written only if the message window exists.
    if (ActiveKontur.Id == -1) {
        if (MsgForm)
            MsgForm->AddMsg(QStringLiteral("Варианта контура не обнаружено! Перейдите в необходимый контур!"),
                QString(), QString(), QStringLiteral("2"), true);
    } else {
        Service<ISchemViewModes>().ReapplyViewModes();
    }
}

void TMainCForm::EditTeploKoefBtnClick()
{
    OpenModal(QStringLiteral("TPeriodForm"), false);
    // The refresh follows the dialog whatever its result, and is given the regime selected at that
    // moment.
    UpdateKoefTeplo(SelectedRegime());
}

// Replaces the context menu QMainWindow would build for its bars. Returning null makes Qt show
// none.
QMenu* TMainCForm::createPopupMenu()
{
    // The sub-menu that holds the bar switches, in its order.
    QMenu* bars = nullptr;
    // The sub-menu is found through the first switch: the menu that holds its action. Menus made
    // by earlier calls hold the same action too, but they are children of the window, and the
    // parent test leaves them out.
    if (QAction* first = Action(QLatin1String(PanelSwitchTable().front().Name)))
        for (QObject* o : first->associatedObjects())
            if (auto* m = qobject_cast<QMenu*>(o); m && m->parent() != this)
                bars = m;
    if (!bars)
        return nullptr;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("ToolBarsPopupMenu"));
    // The actions are shared, not copied, so the check marks and the commands are the same in both
    // menus.
    menu->addActions(bars->actions());
    return menu;
}

void TMainCForm::PanelSwitchExecute(const TSwitchRow& r)
{
    // Visibility follows the check mark, which has already changed when the command runs. A bar
    // that can't be found is skipped.
    if (auto* bar = findChild<QToolBar*>(QLatin1String(r.Bar)))
        bar->setVisible(Action(QLatin1String(r.Name))->isChecked());
}

void TMainCForm::SearchPageExecute()
{
    // The find window builds its pages when it is shown: show it again to rebuild them.
    if (QWidget* w = FindWindow(QStringLiteral("TSearchForm")); w && w->isVisible()) {
        w->hide();
        w->show();
    }
}

void TMainCForm::HotPointsTBClick()
{
    QWidget* w = FindWindow(QStringLiteral("THotPointsForm"));
    // This command only shows or hides a window that exists. If there is none, the check the click
    // has just set is taken back, so the button does not claim a window is visible.
    if (!w) {
        Action(fCommand)->setChecked(false);
        return SayWindowNotAvailable();
    }
    w->setVisible(Action(fCommand)->isChecked());
}

// ---------------------------------------------------------------------------
// View modes

void TMainCForm::RunViewSteps(const std::function<QList<TViewStep>(TViewModeState&)>& command)
{
    // The command works on a copy. It replaces fViewModes only when the steps succeed, so after a
    // failure SyncViewState puts the buttons back to the old modes. Routines that have already run
    // are not undone by this.
    TViewModeState next = fViewModes;
    const QList<TViewStep> steps = command(next);
    ISchemViewModes& view = Service<ISchemViewModes>();
    bool repaint = false;
    bool ok = true;
    for (const TViewStep& step : steps) {
        switch (step.Kind) {
        case TViewStep::Routine: {
            // The wait scope covers a single routine and ends with this case, so it is not active
            // when the pop-up opens or the windows are refreshed.
            TWaitScope wait;
            try {
                ok = view.RunRoutine(step.Name);
            } catch (...) {
                // The mode stays off: the check the menu item or button took at the click goes
                // back before the error is shown.
                SyncViewState();
                throw;
            }
            break;
        }
        case TViewStep::Defaults:
            view.RestoreDefaults(step.Of);
            break;
        case TViewStep::FreeLegend:
            view.FreeProklLegend();
            break;
        case TViewStep::Repaint:
            // Only noted here: however many such steps there are, the windows are refreshed once,
            // after the last step and with the new modes in place.
            repaint = true;
            break;
        case TViewStep::Popup:
            // The pop-up ends the list: the modes so far are kept, and the steps after it are not
            // run. The user's choice later starts a new list through SystemsPopupChoose.
            fViewModes = next;
            SyncViewState();
            ShowSystemsPopup(step.Name, step.Connected);
            return;
        }
        // The breaks above leave only the switch; this one stops the remaining steps after a
        // routine that returned false.
        if (!ok)
            break;
    }
    if (ok)
        fViewModes = next;
    SyncViewState();
    if (ok && repaint)
        UpdateSchemWindows();
}

// Takes over a whole state without running any steps, so no routine is started and no window is
// refreshed here.
void TMainCForm::SetViewModes(const TViewModeState& s)
{
    fViewModes = s;
    SyncViewState();
}

void TMainCForm::SyncViewState()
{
    // An action is checked if its name is in either set, Checked or Down. Names without an action,
    // or with one that can't be checked, are passed over.
    for (const QString& name : ViewStateNames())
        if (QAction* a = Action(name); a && a->isCheckable())
            a->setChecked(fViewModes.Checked.contains(name) || fViewModes.Down.contains(name));
    // These are copies for code that reads the modes outside this state. They are overwritten at
    // each sync, so a change made only in them would be lost.
    PotrViewModes = fViewModes.Potr;
    UchViewModes = fViewModes.Uch;
    PNSViewModes = fViewModes.PNS;
    ZadViewModes = fViewModes.Zad;
    RegViewModes = fViewModes.Reg;
    IstViewModes = fViewModes.Ist;
}

void TMainCForm::ShowSystemsPopup(const QString& button, bool connected)
{
    // Stored before the menu opens, because popup() returns at once and the choice arrives later,
    // in SystemsPopupChoose, without knowing which button was pressed.
    fSystemsConnected = connected;
    fSystemsButton = button;
    // "Все системы отопления" belongs to the coefficients only.
    if (fOtopMenu && !fOtopMenu->actions().isEmpty())
        fOtopMenu->actions().first()->setVisible(!connected);
    QWidget* at = findChild<QWidget*>(button);
    // The menu opens at the lower left corner of the button, so a button 24 high gives the point
    // (0, 24) in its own coordinates. If no widget has that name, it opens at the mouse pointer.
    const QPoint p = at ? at->mapToGlobal(QPoint(0, at->height())) : QCursor::pos();
    SystemsPopupMenu->popup(p);
}

void TMainCForm::SystemsPopupChoose(const QString& caption, int tag)
{
    // The hint shows the choice after the button's caption. RunCommandSteps sets it back to the
    // caption alone when the button is released.
    if (QAction* b = Action(fSystemsButton))
        b->setToolTip(b->text() + QStringLiteral(" - ") + caption);
    // The tag and the connected flag together give the command. The enabled check is repeated here
    // because this path does not go through RunCommandSteps. An empty name means the pair has no
    // command.
    const QString command = SystemsPopupCommand(tag, fSystemsConnected);
    if (command.isEmpty() || !CommandEnabled(command))
        return;
    RunViewSteps([&](TViewModeState& s) { return RunViewCommand(s, command); });
}

// ---------------------------------------------------------------------------
// Underlay buttons

namespace {
// The underlay tools behind NotRegistered. Most calls do nothing quietly, as they follow display
// switches. BeginVectorEdit answers false, so its button goes back up, and HasCurrentVectorFile
// answers false, so the save button shows no message.
class TNoUnderlayTools : public IUnderlayTools
{
public:
    void SetRasterFlags(bool, bool, bool) override {}
    void EndRasterEdit() override {}
    void SaveRasterFiles() override { SayWindowNotAvailable(); }
    void SetVectorVisible(bool) override {}
    bool BeginVectorEdit(QObject*) override { return false; }
    void EndVectorEdit(QObject*) override {}
    bool HasCurrentVectorFile() override { return false; }
    bool SaveCurrentVectorFile() override { return false; }
};
} // namespace

IUnderlayTools& IUnderlayTools::NotRegistered()
{
    static TNoUnderlayTools none;
    return none;
}

void TMainCForm::UnderlayButtonClick()
{
    IUnderlayTools& u = Service<IUnderlayTools>();
    // Both helpers expect the named action to exist and don't check for null, so these names must
    // stay in the command table.
    const auto down = [this](const char* name) { return Action(QLatin1String(name))->isChecked(); };
    const auto enable = [this](const char* name, bool on) { Action(QLatin1String(name))->setEnabled(on); };
    const QString& c = fCommand;
    if (c == QLatin1String("ShowRastrBtn") || c == QLatin1String("ShowRastrGridBtn") ||
        c == QLatin1String("ShowRastrNumbersBtn")) {
        if (c == QLatin1String("ShowRastrBtn")) {
            // The dependent buttons are enabled or disabled but keep their check marks, so the
            // user's earlier choice returns when the underlay is shown again.
            enable("RastrModeBtn", down("ShowRastrBtn"));
            enable("ShowRastrGridBtn", down("ShowRastrBtn"));
            enable("ShowRastrNumbersBtn", down("ShowRastrBtn"));
        }
        if (c == QLatin1String("ShowRastrGridBtn"))
            enable("ShowRastrNumbersBtn", down("ShowRastrGridBtn"));
        // All three states are passed at each change, including those of disabled buttons: with
        // ShowRastrBtn up and the grid still down, the call gets false and true.
        u.SetRasterFlags(down("ShowRastrBtn"), down("ShowRastrGridBtn"), down("ShowRastrNumbersBtn"));
        return UpdateSchemWindows();
    }
    if (c == QLatin1String("RastrModeBtn")) {
        const TEditModes flags = EditorState.ModeFlags();
        // Raster editing can be entered or left only from the emInfo or emBgnd mode. In any other
        // mode the click is undone and the mode flags stay as they are.
        if (!flags.Contains(emInfo) && !flags.Contains(emBgnd))
            return Action(c)->setChecked(false);
        if (down("RastrModeBtn")) {
            EditorState.SetModeFlags(TEditModes {emBgnd});
            // InfoObjMode is disabled for as long as emBgnd is set, and leaving by this same
            // button enables it again.
            InfoObjMode->setEnabled(false);
            ApplyEditorButtonRule();
            return;
        }
        // The editing is ended before the mode flags change and before the files are saved.
        u.EndRasterEdit();
        EditorState.SetModeFlags(TEditModes {emInfo});
        InfoObjMode->setEnabled(true);
        ApplyEditorButtonRule();
        // Leaving the raster editing keeps what was changed, where the session may write.
        if (!CommandEnabled(QStringLiteral("SaveRastBtn")))
            return;
        TWaitScope wait;
        return u.SaveRasterFiles();
    }
    if (c == QLatin1String("SaveRastBtn")) {
        TWaitScope wait;
        return u.SaveRasterFiles();
    }
    if (c == QLatin1String("ShowVectorBtn")) {
        u.SetVectorVisible(down("ShowVectorBtn"));
        return UpdateSchemWindows();
    }
    if (c == QLatin1String("ShowVectTracksBtn")) {
        // The active scheme window is preferred; without one, the window that ISchemWindows knows
        // is used. Both may be missing, and then the window stays null.
        ISchemWindow* w = GetActiveSchemForm();
        if (!w)
            if (ISchemWindows* windows = FindService<ISchemWindows>())
                w = windows->SchemForm();
        QObject* window = w ? w->WindowObject() : nullptr;
        // Releasing the button ends the editing even when no window is found, so the tools must
        // accept null here. Starting needs a window, and if it fails the button goes back up.
        if (!down("ShowVectTracksBtn"))
            return u.EndVectorEdit(window);
        if (!window || !u.BeginVectorEdit(window))
            Action(c)->setChecked(false);
        return;
    }
    if (c == QLatin1String("SaveVectFileParamsBtn")) {
        // The message needs both answers: there is a current file, and saving it returned false.
        // Without a current file the click does nothing.
        if (u.HasCurrentVectorFile() && !u.SaveCurrentVectorFile())
            ShowMessageBox(QStringLiteral("Файл не был отредактирован!"));
    }
}
