// The main window's scheme modes besides information and editor: moving the
// scheme with the mouse and selecting elements. Both write the editor state's
// modes, which the scheme windows and the scheme objects act on.

#include "platform/ui/Dialogs.h"
#include "schemdefs/EditorState.h"
#include "schemdefs/SchemServices.h"
#include "shell/CommandState.h"
#include "shell/Kontur.h"
#include "shell/ClientDataModul.h"
#include "shell/MainCForm.h"
#include "shell/MainWindows.h"
#include "shell/ServerCalls.h"
#include "shell/WaitForm.h"

#include <QAction>
#include <QLineEdit>
#include <QToolBar>

namespace {
const QString kEditorBusy =
    QStringLiteral("Вы находитесь в режиме редактирования объекта. Нажмите кнопку записи или отмены изменеий.");

// The windows come from the service registry, so with none registered a mode change goes through
// and just leaves the cursors alone.
void SetSchemCursor(Qt::CursorShape shape)
{
    if (ISchemWindows* windows = FindService<ISchemWindows>())
        for (ISchemWindow* w : windows->OpenWindows())
            w->SetCursor(shape);
}

} // namespace

// Both actions are children of the main window and carry object names. That is what lets Action()
// and UpdateActions find them by name, so a changed name breaks those lookups without a compile
// error.
void TMainCForm::BuildModeCommands()
{
    acMoveScreen = new QAction(QStringLiteral("Перемещение схемы"), this);
    acMoveScreen->setObjectName(QStringLiteral("acMoveScreen"));
    acMoveScreen->setToolTip(QStringLiteral("Перемещение схемы"));
    acMoveScreen->setCheckable(true);
    // The handler hangs on triggered, which setChecked does not emit. Code that checks or unchecks
    // the button therefore has to bring the mode flags in line by itself.
    connect(acMoveScreen, &QAction::triggered, this, &TMainCForm::acMoveScreenExecute);

    acSelElems = new QAction(QStringLiteral("Выделение"), this);
    acSelElems->setObjectName(QStringLiteral("acSelElems"));
    acSelElems->setToolTip(QStringLiteral("Режим выделения элементов схемы"));
    acSelElems->setCheckable(true);
    connect(acSelElems, &QAction::triggered, this, &TMainCForm::acSelElemsExecute);
}

void TMainCForm::ApplyEditorButtonRule()
{
    // The command's own rule knows the contour and the modes now in force.
    acEditObjMode->setEnabled(CommandEnabled(QStringLiteral("acEditObjMode")));
}

// Qt toggles a checkable action before it emits triggered, so isChecked() here already tells the
// mode being entered. Entering saves the flags and leaving puts them back: {emInfo} becomes
// {emMoveScreen} and then {emInfo} again.
void TMainCForm::acMoveScreenExecute()
{
    // While an editor operation is under way only the checked state changes.
    if (EditorState.Operation() != opNil)
        return;
    if (acMoveScreen->isChecked()) {
        // The save has to come before SetModeFlags, which replaces the whole set instead of adding
        // to it. There is a single saved set, so a second save before the restore would lose the
        // first.
        EditorState.SavedModeFlags = EditorState.ModeFlags();
        EditorState.SetModeFlags(TEditModes {emMoveScreen});
        // The other mode commands are greyed while the scheme is being moved, because a flag they
        // set meanwhile would be overwritten by the saved set on leaving.
        InfoObjMode->setEnabled(false);
        ApplyEditorButtonRule();
        acSelElems->setEnabled(false);
        Action(QStringLiteral("acMeasureLine"))->setEnabled(false);
        SetSchemCursor(Qt::SizeAllCursor);
    } else {
        SetSchemCursor(Qt::ArrowCursor);
        // The flags are restored before CommandEnabled is asked below. Its rules judge by the
        // modes in force, so asked earlier it would still answer for the moving mode.
        EditorState.SetModeFlags(EditorState.SavedModeFlags);
        InfoObjMode->setEnabled(CommandEnabled(QStringLiteral("InfoObjMode")));
        acSelElems->setEnabled(true);
        Action(QStringLiteral("acMeasureLine"))->setEnabled(true);
        ApplyEditorButtonRule();
    }
}

// True means that the caller must stop; the user has already been told why. The caller has to put
// its own button back, as acSelElemsExecute does.
bool TMainCForm::RefuseWhileEditing()
{
    if (!EditorBusy())
        return false;
    ShowMessageBox(kEditorBusy);
    return true;
}

void TMainCForm::acSelElemsExecute()
{
    if (RefuseWhileEditing()) {
        acSelElems->setChecked(false);
        return;
    }
    // Unlike moving the scheme, selection works on a copy of the current set and leaves the other
    // flags as they are: {emInfo, emRuler} becomes {emInfo, emSelect}, and switching off leaves
    // {emInfo}.
    TEditModes flags = EditorState.ModeFlags();
    if (acSelElems->isChecked()) {
        flags.Exclude(emRuler);
        flags.Include(emSelect);
        EditorState.SetModeFlags(flags);
        InfoObjMode->setEnabled(false);
        ApplyEditorButtonRule();
        acMoveScreen->setEnabled(false);
        // emRuler is already out of the flags, but unchecking the ruler from code does not run
        // acMeasureLineExecute, so its panel has to be hidden here as well.
        if (QAction* ruler = Action(QStringLiteral("acMeasureLine")); ruler && ruler->isChecked()) {
            ruler->setChecked(false);
            if (ISchemWindows* windows = FindService<ISchemWindows>())
                if (ISchemWindow* w = windows->SchemForm())
                    w->SetMeasurePanelVisible(false);
        }
    } else {
        flags.Exclude(emSelect);
        EditorState.SetModeFlags(flags);
        InfoObjMode->setEnabled(CommandEnabled(QStringLiteral("InfoObjMode")));
        acMoveScreen->setEnabled(true);
        ApplyEditorButtonRule();
    }
}

// ---------------------------------------------------------------------------
// Ruler, route picking and the route, navigation

void TMainCForm::acMeasureLineExecute()
{
    QAction* ruler = Action(QStringLiteral("acMeasureLine"));
    if (EditorBusy()) {
        ShowMessageBox(QStringLiteral(
            "Вы находитесь в режиме редактирования объекта. Нажмите кнопку записи или отмены изменений."));
        ruler->setChecked(false);
        return;
    }
    TEditModes flags = EditorState.ModeFlags();
    ISchemWindows* windows = FindService<ISchemWindows>();
    // With no scheme window w stays null; the flags and buttons still change and just the
    // measuring panel is left out.
    ISchemWindow* w = windows ? windows->SchemForm() : nullptr;
    if (ruler->isChecked()) {
        // The ruler and selection exclude each other, the counterpart of what acSelElemsExecute
        // does. The selection button is unchecked by hand below, since its handler does not run
        // for setChecked.
        flags.Exclude(emSelect);
        flags.Include(emRuler);
        EditorState.SetModeFlags(flags);
        InfoObjMode->setEnabled(false);
        ApplyEditorButtonRule();
        acMoveScreen->setEnabled(false);
        acSelElems->setChecked(false);
        if (w)
            w->SetMeasurePanelVisible(true);
    } else {
        flags.Exclude(emRuler);
        EditorState.SetModeFlags(flags);
        InfoObjMode->setEnabled(CommandEnabled(QStringLiteral("InfoObjMode")));
        acMoveScreen->setEnabled(true);
        ApplyEditorButtonRule();
        if (w)
            w->SetMeasurePanelVisible(false);
    }
    UpdateSchemWindows();
}

// The route is held twice, as marks in the object arrays and as the PezoWay list. Both are cleared
// together so that no object stays marked for a route that is gone.
void TMainCForm::ClearPezoWay()
{
    if (ISchemArrays* arrays = FindService<ISchemArrays>())
        arrays->ClearRouteMarks();
    PezoWay.clear();
}

void TMainCForm::acPezoWayExecute()
{
    QAction* way = Action(QStringLiteral("acPezoWay"));
    SetRoutePicking(way->isChecked());
    // Switching on starts from an empty route. Switching off leaves PezoWay as it was picked, so
    // acSelMarshrutExecute can still work from it.
    if (way->isChecked()) {
        if (EditorState.ModeFlags().Contains(emSelect)) {
            acSelElems->setChecked(false);
            acSelElems->setEnabled(false);
            Action(QStringLiteral("acMeasureLine"))->setChecked(false);
            Action(QStringLiteral("acMeasureLine"))->setEnabled(false);
            TEditModes flags = EditorState.ModeFlags();
            flags.Exclude(emSelect);
            EditorState.SetModeFlags(flags);
            InfoObjMode->setEnabled(CommandEnabled(QStringLiteral("InfoObjMode")));
            acMoveScreen->setEnabled(true);
            ApplyEditorButtonRule();
        }
        ClearPezoWay();
    } else {
        acSelElems->setEnabled(true);
        Action(QStringLiteral("acMeasureLine"))->setEnabled(true);
    }
    UpdateActions();
    UpdateSchemWindows();
}

void TMainCForm::acSelMarshrutExecute()
{
    TWaitScope wait;
    QStringList ids;
    QList<TPezoWay> points;
    // Entries of kind obNil are dropped and the ids keep the picking order: points 12, an obNil
    // entry and 40 give "12,40" for the server call.
    for (const TPezoWay& p : PezoWay)
        if (p.Tip != obNil) {
            points << p;
            ids << QString::number(p.idObj);
        }
    if (points.isEmpty())
        return;
    ISchemArrays* arrays = FindService<ISchemArrays>();
    // Points of a RoutePoint kind are selected by their array index. The others are not selected
    // here, though their ids still go to the server.
    for (const TPezoWay& p : points)
        if (arrays && ObjKind(p.Tip).RoutePoint)
            arrays->SelectAt(p.Tip, p.IdInArr);
    Dm->cdsSpisok->Close();
    int model = ActiveObjectId;
    int network = ActiveNetwork.Id;
    int istok = ActiveIstok.Id;
    const QString path = ServerCalls::PipePath(
        *Dm->SConnection1, model, network, istok, ids.join(QLatin1Char(',')), ActiveNetwork.Base == 3 ? 100 : 0);
    // The answer is read as pipe ids separated by commas. Spaces are trimmed, and empty or
    // non-numeric parts are passed over: "15, 16,,x" selects pipes 15 and 16.
    for (const QString& id : path.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int pipe = id.trimmed().toInt(&ok);
        if (ok && arrays)
            arrays->SelectById(obTruba, pipe);
    }
    UpdateSchemWindows();
}

void TMainCForm::NavigationBtnClick()
{
    ISchemWindows* windows = FindService<ISchemWindows>();
    ISchemWindow* w = windows ? windows->SchemForm() : nullptr;
    auto* host = w ? qobject_cast<QWidget*>(w->WindowObject()) : nullptr;
    if (!host)
        return;
    // The navigation window is a child of the scheme window and is looked up by object name, so an
    // existing one is kept instead of being created again.
    if (auto* nav = host->findChild<QWidget*>(QStringLiteral("NavigationForm"))) {
        if (!Action(QStringLiteral("NavigationBtn"))->isChecked()) {
            nav->close();
            // Closing a widget may merely hide it. Deleting takes it out of the host's children,
            // so the next switching on finds none and creates a new one.
            delete nav;
        }
        return;
    }
    if (!Action(QStringLiteral("NavigationBtn"))->isChecked())
        return;
    QWidget* nav = Service<IMainWindowFactory>().CreateWindow(QStringLiteral("TNavigationForm"), host);
    if (!nav) {
        // The click has already checked the button, so it is unchecked again when no window could
        // be created.
        Action(QStringLiteral("NavigationBtn"))->setChecked(false);
        return SayWindowNotAvailable();
    }
    nav->setObjectName(QStringLiteral("NavigationForm"));
    // Giving a widget a new parent hides it in Qt, so show() has to come after this.
    nav->setParent(host);
    nav->move(0, 0);
    nav->show();
}

void TMainCForm::SelRegimBtnRightClick()
{
    OpenModal(QStringLiteral("TSelObjForm"), false);
    UpdateSchemWindows();
}
