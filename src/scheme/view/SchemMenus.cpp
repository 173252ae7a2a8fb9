/*
 * Builds the right-click menus of a scheme window once and carries out the chosen commands. An
 * opener stores the id of the clicked object in a tag field, and where needed its kind in the
 * actions' data, then runs the menu; the click handler reads both back and looks the object up
 * again. Tags therefore have to be set before the menu opens. The source and drain menus share
 * handlers, and the kind in the action tells them which tag field to use. The window methods at
 * the end create the menu object on first use and turn positions into screen coordinates.
 */
#include "scheme/view/SchemMenus.h"

#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "scheme/arrays/AllArrays.h"
#include "scheme/arrays/SchemArrays.h"
#include "schemdefs/NapornRashodService.h"
#include "scheme/objects/SchemCalls.h"
#include "scheme/view/CopyPaste.h"
#include "scheme/view/SchemForm.h"
#include "shell/ClientDataModul.h"
#include "shell/CommandState.h"
#include "shell/MainCForm.h"
#include "shell/ServerCalls.h"
#include "shell/WaitForm.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

#include <algorithm>

namespace {

// These are constexpr because they serve as case labels in ActiveIstokItemClick; the same values
// travel in the menu actions' data.
constexpr int kTipKotel = ObjKind(obKotel).Tip;
constexpr int kTipCTP = ObjKind(obCTP).Tip;
constexpr int kTipPNS = ObjKind(obPNS).Tip;
constexpr int kTipReservuar = ObjKind(obReservuar).Tip;
constexpr int kTipDrClear = ObjKind(obDrClear).Tip;
// RecalcGraphItemClick rebuilds a drain graph only while the active network's Base equals this
// value.
constexpr int kDrainBase = 3;

// The menu owns the returned action, so callers must not delete it. The tag sits in the action's
// data, where TagOf reads it back.
QAction* AddItem(QMenu* menu, const QString& caption, int tag)
{
    QAction* a = menu->addAction(caption);
    a->setData(tag);
    return a;
}

// Gives 0 for a null action and also when the data cannot be converted to an int.
int TagOf(const QAction* item)
{
    return item ? item->data().toInt() : 0;
}

// Returns null while the array does not exist, and callers check the result again because the
// lookup itself may find nothing.
TDrainClear* DrClearAt(int index)
{
    return DrainClearArr ? DrainClearArr->GetObj(index) : nullptr;
}

// The message of a graph that the server rebuilt (0) or did not.
void ReportGraph(int result, const QString& notRebuilt)
{
    ShowMessageBox(result == 0 ? QStringLiteral("Граф переопределен!") : notRebuilt);
}

} // namespace

// This object and all its menus are children of the window, so Qt destroys them with it. Passing
// this as the connection context drops the lambdas once the object is gone.
TSchemMenus::TSchemMenus(QWidget* window) : QObject(window), fWindow(window)
{
    IstokPopMenu = new QMenu(window);
    // The tags given to this menu's items are only initial values: PopupIstok overwrites the data
    // of each action before the menu is shown.
    ActiveIstokItem = AddItem(IstokPopMenu, QStringLiteral("Активировать"), 7);
    IstokResultsItem = AddItem(IstokPopMenu, QStringLiteral("Результаты расчета"), 0);
    IstokNaporsItem = AddItem(IstokPopMenu, QStringLiteral("Напоры/расходы"), 0);
    RecalcGraphItem = AddItem(IstokPopMenu, QStringLiteral("Определить сеть"), 7);
    ShowIstokNetItem = AddItem(IstokPopMenu, QStringLiteral("Сеть источника"), 7);
    connect(ActiveIstokItem, &QAction::triggered, this, [this] { ActiveIstokItemClick(ActiveIstokItem); });
    connect(IstokResultsItem, &QAction::triggered, this, [this] { IstokResultsItemClick(IstokResultsItem); });
    connect(IstokNaporsItem, &QAction::triggered, this, [this] { IstokNaporsItemClick(IstokNaporsItem); });
    connect(RecalcGraphItem, &QAction::triggered, this, [this] { RecalcGraphItemClick(RecalcGraphItem); });
    connect(ShowIstokNetItem, &QAction::triggered, this, [this] { ShowIstokNetItemClick(ShowIstokNetItem); });

    DrClearPopMenu = new QMenu(window);
    // These items keep a fixed kind. They call the source menu's handlers, and kTipDrClear is what
    // steers those to DrClearTag instead of IstokTag.
    DrActivateItem = AddItem(DrClearPopMenu, QStringLiteral("Активировать"), kTipDrClear);
    DrRecalcItem = AddItem(DrClearPopMenu, QStringLiteral("Определить сеть"), kTipDrClear);
    DrShowNetItem = AddItem(DrClearPopMenu, QStringLiteral("Показать сеть"), kTipDrClear);
    connect(DrActivateItem, &QAction::triggered, this, [this] { ActiveIstokItemClick(DrActivateItem); });
    connect(DrRecalcItem, &QAction::triggered, this, [this] { RecalcGraphItemClick(DrRecalcItem); });
    connect(DrShowNetItem, &QAction::triggered, this, [this] { ShowIstokNetItemClick(DrShowNetItem); });

    zBufPopup = new QMenu(window);
    // The 0 is a placeholder that PopupZBuf replaces with the object type on each opening.
    ForwardItem = AddItem(zBufPopup, QStringLiteral("Переместить на передний план"), 0);
    BackItem = AddItem(zBufPopup, QStringLiteral("Переместить на задний план"), 0);
    connect(ForwardItem, &QAction::triggered, this, [this] { ForwardItemClick(ForwardItem); });
    connect(BackItem, &QAction::triggered, this, [this] { BackItemClick(BackItem); });

    UselsPopupMenu = new QMenu(window);
    // These two items run no command; they leave an answer in UselsTag, which AskUsels collects
    // once the menu has closed.
    connect(AddItem(UselsPopupMenu, QStringLiteral("Вход"), 0), &QAction::triggered, this, [this] { UselsTag = 1; });
    connect(AddItem(UselsPopupMenu, QStringLiteral("Выход"), 0), &QAction::triggered, this, [this] { UselsTag = 2; });

    PipePopMenu = new QMenu(window);
    connect(AddItem(PipePopMenu, QStringLiteral("Результаты расчета"), 0), &QAction::triggered, this,
        [this] { PipeResultsItemClick(); });
    // The data, 0 for the start node and 1 for the end node, is passed on to GetNetFromUsel.
    QAction* fromN = AddItem(PipePopMenu, QStringLiteral("Отключение по начальному узлу"), 0);
    QAction* fromK = AddItem(PipePopMenu, QStringLiteral("Отключение по конечному узлу"), 1);
    fromN->setVisible(false);
    fromK->setVisible(false);
    connect(fromN, &QAction::triggered, this, [this, fromN] { NetFromNUselItemClick(fromN); });
    connect(fromK, &QAction::triggered, this, [this, fromK] { NetFromNUselItemClick(fromK); });
    connect(AddItem(PipePopMenu, QStringLiteral("Авария"), 0), &QAction::triggered, this,
        [this] { PipeDamageItemClick(); });

    CopyPasteMenu = new QMenu(window);
    connect(AddItem(CopyPasteMenu, QStringLiteral("Копировать"), 0), &QAction::triggered, this, [this] { R1Click(); });
    connect(AddItem(CopyPasteMenu, QStringLiteral("Копировать (без систем т.сн.)"), 0), &QAction::triggered, this,
        [this] { N3Click(); });
    connect(
        AddItem(CopyPasteMenu, QStringLiteral("Вставить"), 0), &QAction::triggered, this, [this] { Paste1Click(); });
    connect(AddItem(CopyPasteMenu, QStringLiteral("Вставить без изменения координат"), 0), &QAction::triggered, this,
        [this] { N4Click(); });
}

// -- openers -----------------------------------------------------------------------------

void TSchemMenus::PopupIstok(int arrayId, int tip, bool networkItems, const QPoint& globalPos)
{
    // Visibility lasts between openings, so it is set both ways here. With networkItems false only
    // the activation item remains. The overload without this flag leaves visibility as the last
    // call set it.
    for (QAction* a : {IstokResultsItem, IstokNaporsItem, RecalcGraphItem, ShowIstokNetItem})
        a->setVisible(networkItems);
    PopupIstok(arrayId, tip, globalPos);
}

void TSchemMenus::PopupIstok(int arrayId, int tip, const QPoint& globalPos)
{
    // Rebuilding a graph writes: it needs the editor's rights. A running launch keeps its source.
    RecalcGraphItem->setEnabled(EditorCommandEnabled());
    ActiveIstokItem->setEnabled(!LaunchRunning());
    IstokTag = arrayId;
    // Each action gets the kind, since the handlers receive only the action and combine its data
    // with IstokTag to find the source.
    for (QAction* a : IstokPopMenu->actions())
        a->setData(tip);
    ExecPopupMenu(*IstokPopMenu, globalPos);
}

void TSchemMenus::PopupDrClear(int arrayId, const QPoint& globalPos)
{
    // Rights and launch state can change between openings, so both items are re-evaluated each
    // time.
    DrRecalcItem->setEnabled(EditorCommandEnabled());
    DrActivateItem->setEnabled(!LaunchRunning());
    DrClearTag = arrayId;
    ExecPopupMenu(*DrClearPopMenu, globalPos);
}

void TSchemMenus::PopupZBuf(int arrayId, TObjType type, const QPoint& globalPos)
{
    zBufTag = arrayId;
    // Here the data is the whole TObjType value, not the Tip used by the source menus;
    // MoveInDrawingOrder compares it with obPotr and obLine.
    ForwardItem->setData(int(type));
    BackItem->setData(int(type));
    ExecPopupMenu(*zBufPopup, globalPos);
}

// Returns 1 for the entry item, 2 for the exit item and 0 if the menu was dismissed. This relies
// on ExecPopupMenu returning only after the choice has been handled.
int TSchemMenus::AskUsels(const QPoint& globalPos)
{
    ExecPopupMenu(*UselsPopupMenu, globalPos);
    const int answer = UselsTag;
    // Without this reset a dismissed menu would repeat the previous answer: choose exit (2), then
    // cancel the next menu, and 2 would come back instead of 0.
    UselsTag = 0;
    return answer;
}

void TSchemMenus::PopupPipe(int arrayId, const QPoint& globalPos)
{
    PipeTag = arrayId;
    ExecPopupMenu(*PipePopMenu, globalPos);
}

void TSchemMenus::PopupCopyPaste(const QPoint& globalPos)
{
    ExecPopupMenu(*CopyPasteMenu, globalPos);
}

// -- the source menu ---------------------------------------------------------------------

void TSchemMenus::ActiveIstokItemClick(QAction* item)
{
    if (!MainCForm)
        return;
    switch (TagOf(item)) {
    case kTipKotel:
        MainCForm->SetActiveIstok(IstokTag, obKotel);
        break;
    case kTipCTP:
        MainCForm->SetActiveIstok(IstokTag, obCTP);
        break;
    case kTipPNS:
        MainCForm->SetActiveIstok(IstokTag, obPNS);
        break;
    case kTipReservuar:
        MainCForm->SetActiveIstok(IstokTag, obReservuar);
        break;
    // PopupDrClear stores its id in DrClearTag, so IstokTag may still hold the id of an unrelated
    // source here.
    case kTipDrClear:
        MainCForm->SetActiveIstok(DrClearTag, obDrClear);
        break;
    default:
        break;
    }
}

void TSchemMenus::IstokResultsItemClick(QAction* item)
{
    IstokMenuResults(TagOf(item), IstokTag);
}

void TSchemMenus::IstokNaporsItemClick(QAction* item)
{
    const int tip = TagOf(item);
    // Needs an active network and one of two source kinds; for the other kinds the item does
    // nothing, without a message.
    if (ActiveNetwork.Id <= 0 || (tip != kTipKotel && tip != kTipCTP))
        return;
    TIstok* s = IstokOfMenu(tip, IstokTag);
    if (!s)
        return;
    int id = s->Id();
    int network = ActiveNetwork.Id;
    TDm* dm = RequireDataModule();
    TClientDataSet& ds = *dm->cdsUchastki;
    // The order matters: close the shared data set, make the server call for this source and
    // network, then open it, so that the rows read belong to this request.
    ds.Close();
    // The data set is closed again on every way out, also when the server refused.
    struct TCloseAfter
    {
        TClientDataSet& Ds;
        ~TCloseAfter() { Ds.Close(); }
    } closeAfter {ds};
    ServerCalls::IstokRegimeRow(*dm->SConnection1, id, network);
    ds.Open();
    if (ds.IsEmpty()) {
        ShowMessageBox(QStringLiteral("Активный источник не питает текущий тип сетей!"));
        return;
    }
    ds.First();
    // A read-only session reads the characteristics and writes none of them.
    const int level = GetAccess(QStringLiteral("Kot_Dat_Ras"));
    // In read-only mode the level is capped at 1: a level of 3 becomes 1, while 0 stays 0. The
    // data set is still open during this call, because closeAfter runs only when the function
    // ends.
    Service<INapornRashodService>().ShowNapornRashod(fWindow, ReadOnlyMode ? std::min(level, 1) : level);
}

void TSchemMenus::RecalcGraphItemClick(QAction* item)
{
    // Being a scope object, it covers the early returns below as well.
    TWaitScope wait;
    const int tip = TagOf(item);
    // kTipPNS is absent: such a source can show its network through ShowIstokNetItemClick but gets
    // no rebuild here.
    if (tip == kTipKotel || tip == kTipCTP || tip == kTipReservuar) {
        TIstok* s = IstokOfMenu(tip, IstokTag);
        if (!s)
            return;
        // Without an active network the rebuild and its message are skipped, yet the network is
        // still shown below.
        if (ActiveNetwork.Id > 0) {
            int network = ActiveNetwork.Id;
            ReportGraph(SchemCalls::UpdateGraph(s->Id(), network, 0),
                QStringLiteral("Граф не был переопределен! Возможно установлен признак \"Транзит\" у отводящего "
                               "трубопровода!"));
        }
        // Comes after the rebuild so that the display follows the new graph; it also runs when the
        // server reported failure.
        IstokMenuShowNet(tip, IstokTag);
    } else if (tip == kTipDrClear) {
        TDrainClear* d = DrClearAt(DrClearTag);
        if (!d)
            return;
        // Taken before the server call and the message box, so the object stays referenced until
        // ShowNet is done.
        TObjRef keep(d);
        // Drains test the network's Base where sources test only for a positive Id, and they pass
        // 1 instead of 0 as the last argument of UpdateGraph.
        if (ActiveNetwork.Base == kDrainBase) {
            int network = ActiveNetwork.Id;
            ReportGraph(SchemCalls::UpdateGraph(d->Id(), network, 1), QStringLiteral("Граф не был переопределен!"));
        }
        d->ShowNet();
    }
}

void TSchemMenus::ShowIstokNetItemClick(QAction* item)
{
    const int tip = TagOf(item);
    if (tip == kTipKotel || tip == kTipCTP || tip == kTipPNS || tip == kTipReservuar) {
        IstokMenuShowNet(tip, IstokTag);
    } else if (tip == kTipDrClear) {
        if (TDrainClear* d = DrClearAt(DrClearTag)) {
            TObjRef keep(d);
            d->ShowNet();
        }
    }
}

// -- drawing order -----------------------------------------------------------------------

// Only consumers and lines change their place in the drawing order; every window is
// refreshed all the same.
void TSchemMenus::MoveInDrawingOrder(QAction* item, bool toTop)
{
    const int type = TagOf(item);
    // A generic lambda, since the two arrays have different types. Moving to the top means DoLast:
    // what is drawn last covers what was drawn before it.
    auto move = [&](auto* arr) {
        if (!arr)
            return;
        if (toTop)
            arr->DoLast(zBufTag);
        else
            arr->DoFirst(zBufTag);
    };
    if (type == obPotr)
        move(PotrebArr);
    else if (type == obLine)
        move(LineArr);
    UpdateSchemWindows();
}

void TSchemMenus::ForwardItemClick(QAction* item)
{
    MoveInDrawingOrder(item, true);
}

void TSchemMenus::BackItemClick(QAction* item)
{
    MoveInDrawingOrder(item, false);
}

// -- the pipe menu -----------------------------------------------------------------------

void TSchemMenus::PipeResultsItemClick()
{
    // The pipe is looked up by id at click time; a missing array or pipe makes the command do
    // nothing. The other pipe commands follow the same pattern.
    if (TPipe* p = PipeArr ? PipeArr->GetObj(PipeTag) : nullptr) {
        TObjRef keep(p);
        p->GetHintInfo();
    }
}

void TSchemMenus::NetFromNUselItemClick(QAction* item)
{
    if (TPipe* p = PipeArr ? PipeArr->GetObj(PipeTag) : nullptr) {
        TObjRef keep(p);
        p->GetNetFromUsel(quint8(TagOf(item)));
    }
}

void TSchemMenus::PipeDamageItemClick()
{
    if (TPipe* p = PipeArr ? PipeArr->GetObj(PipeTag) : nullptr) {
        TObjRef keep(p);
        p->SetDamage();
    }
}

// -- copy and paste ----------------------------------------------------------------------

void TSchemMenus::R1Click()
{
    CopyPasteTag = 1;
    // Has to be set before CopyElements, as it is the only thing that separates a copy with
    // systems from the one in N3Click, apart from the tag.
    CopyWithSystems = true;
    CopyElements();
    UpdateSchemWindows();
}

void TSchemMenus::N3Click()
{
    CopyPasteTag = 3;
    CopyWithSystems = false;
    CopyElements();
    RefreshSchemForms();
}

void TSchemMenus::Paste1Click()
{
    // True is the ordinary paste; N4Click passes false to keep the original coordinates. Either
    // way the copy tag returns to 0 only after the paste.
    PasteElements(true);
    CopyPasteTag = 0;
}

void TSchemMenus::N4Click()
{
    PasteElements(false);
    CopyPasteTag = 0;
}

// -- the window's side -------------------------------------------------------------------

TSchemMenus& TSchemForm::Menus()
{
    // Created on first use, so a window whose menus are never needed builds none. The form is the
    // parent and deletes the object.
    if (!fMenus)
        fMenus = new TSchemMenus(this);
    return *fMenus;
}

void TSchemForm::PopupZBufMenu(int arrayId, TObjType type)
{
    Menus().PopupZBuf(arrayId, type, QCursor::pos());
}

void TSchemForm::PopupDrClearMenu(int arrayId)
{
    Menus().PopupDrClear(arrayId, QCursor::pos());
}

int TSchemForm::PopupUselsMenu(int X, int Y)
{
    // X and Y are relative to the visible viewport of SBox, not to the scrolled content, and are
    // mapped to the screen from there.
    return Menus().AskUsels(SBox->viewport()->mapToGlobal(QPoint(X, Y)));
}

void TSchemForm::SetCopyPasteMenuTag(int tag)
{
    // Writes the same tag that the copy and paste handlers change, and creates the menus if they
    // do not exist yet.
    Menus().CopyPasteTag = tag;
}

void TSchemForm::PopupIstokMenu(int arrayId, int tip, bool networkItems)
{
    Menus().PopupIstok(arrayId, tip, networkItems, QCursor::pos());
}

void TSchemForm::PopupPipeMenu(int arrayId)
{
    Menus().PopupPipe(arrayId, QCursor::pos());
}

void TSchemForm::PopupCopyPasteMenu(int X, int Y)
{
    Menus().PopupCopyPaste(SBox->viewport()->mapToGlobal(QPoint(X, Y)));
}
