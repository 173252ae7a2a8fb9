/*
 * Shows the tree of models (base objects with their variants) and lets the user load, create,
 * edit, move and delete them on the server. TObjectsForm holds the tree: each node carries its
 * server record, and an action reads the selected node, makes the server call and then updates or
 * refills the tree. TObjEditForm asks for the properties of a model; its Tag picks the save it
 * makes, and the tree acts on a result of mrYes. Both read through the shared data sets of Dm, so
 * a set must be read and closed before the next call that fills it. Loading a model replaces
 * global state such as ActiveObjectId and ActiveKontur, and a failed load goes back to the
 * previous model.
 */
#include "scheme/arrays/ModelsForm.h"

#include "shell/Layers.h"

#include "platform/remote/ClientDataSet.h"
#include "platform/remote/RemoteError.h"
#include "platform/remote/SocketConnection.h"
#include "platform/ui/Dialogs.h"
#include "scheme/arrays/AllArrays.h"
#include "scheme/arrays/SchemLoader.h"
#include "schemdefs/SchemServices.h"
#include "shell/ClientDataModul.h"
#include "shell/Layers.h"
#include "shell/Kontur.h"
#include "shell/ParamSet.h"
#include "shell/RequestForm.h"
#include "shell/ServerCalls.h"
#include "shell/WaitForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDropEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMutexLocker>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

// Set by the TObjectsForm constructor and cleared by its destructor. FillObjectsTree and
// TObjEditForm find the tree through it, so both test it for null.
TObjectsForm* ObjectsForm = nullptr;

namespace {

// Item data roles of column 0: MakeNode writes them and NodeRec reads them back. They start above
// Qt::UserRole so that they do not meet the roles Qt itself uses.
enum TNodeRole { rId = Qt::UserRole + 1, rIdFrom, rAttr, rIdCity };

// Throws when there is no data module or connection. Callers take the connection before they touch
// the data sets of Dm, so this check also covers their use of Dm; keep that order.
TSocketConnection& Conn()
{
    if (!Dm || !Dm->SConnection1)
        throw EDataSetError(QStringLiteral("Нет соединения с сервером приложений"));
    return *Dm->SConnection1;
}

QTreeWidgetItem* MakeNode(const TNodeRec& r)
{
    // The item has no parent yet, so the caller must hand it to the tree or to another item, which
    // then owns it.
    auto* item = new QTreeWidgetItem(QStringList {r.Cap});
    item->setData(0, rId, r.Id);
    item->setData(0, rIdFrom, r.IdFrom);
    item->setData(0, rAttr, int(r.Attr));
    item->setData(0, rIdCity, r.IdCity);
    return item;
}

// The one-node call into cdsDop, left open.
void ReadOneNode(int id)
{
    TSocketConnection& conn = Conn();
    Dm->cdsDop->Close();
    int node = id;
    ServerCalls::ModelRow(conn, node);
    Dm->cdsDop->Open();
    Dm->cdsDop->First();
}

void CenterOnMonitor(QWidget* w)
{
    // The monitor is chosen by its index in the screen list. An index outside the list, such as 1
    // with a single screen, leaves the window where it is.
    const QList<QScreen*> screens = QGuiApplication::screens();
    const int n = ParamSet.WindMonitors.KontObj;
    if (n < 0 || n >= screens.size())
        return;
    // The available area leaves out task bars. For an area of 1920×1040 at (0,0) its centre is
    // (959,519), so a 600×420 window goes to (659,309).
    const QRect area = screens[n]->availableGeometry();
    w->move(area.center() - QPoint(w->width() / 2, w->height() / 2));
}

// Every node below root (root excluded), depth first.
void ForEachNode(QTreeWidget* tree, const std::function<bool(QTreeWidgetItem*)>& visit)
{
    // A visitor returns false to stop. That false is passed up through the recursion and ends the
    // loop over the top-level items too, so FindNode stops at its first match. A visitor must not
    // add or remove items, as the child indexes are read while walking.
    std::function<bool(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
        if (!visit(item))
            return false;
        for (int i = 0; i < item->childCount(); ++i)
            if (!walk(item->child(i)))
                return false;
        return true;
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (!walk(tree->topLevelItem(i)))
            return;
}

} // namespace

// The tree: a node dropped on another one is handed to the dialog, which moves it when the
// server agrees; the view itself moves nothing.
class TObjectsTree : public QTreeWidget
{
public:
    TObjectsTree(TObjectsForm* form, QWidget* parent) : QTreeWidget(parent), fForm(form) {}

protected:
    void dropEvent(QDropEvent* event) override
    {
        QTreeWidgetItem* drag = currentItem();
        QTreeWidgetItem* drop = itemAt(event->position().toPoint());
        // The copy action keeps Qt from removing the dragged row once the drag ends, which it does
        // after a move. The base handler is not called either, so the tree changes only through
        // the dialog.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        // Over empty space itemAt gives null, and ObjectsTViewEndDrag then does nothing.
        fForm->ObjectsTViewEndDrag(drag, drop);
    }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        // Only drags that began in this tree are accepted, since the drop handler takes the
        // dragged node from currentItem().
        if (event->source() == this)
            event->acceptProposedAction();
        else
            event->ignore();
    }

private:
    TObjectsForm* fForm;
};

IModelChoiceHooks& IModelChoiceHooks::NotRegistered()
{
    // One object made at the first call and kept until the program ends, so the returned reference
    // stays valid.
    static IModelChoiceHooks none;
    return none;
}

// Binary search in a list that must be sorted by IdFrom, ascending. It returns the first record
// whose IdFrom is Key. When there is none it returns either -1 or the index of a record with a
// larger IdFrom, so the caller must compare IdFrom itself. With IdFrom values 0,0,5,5,9, Key 5
// gives 2, Key 3 gives -1 and Key 7 gives 4.
int FindFirstChild(const std::vector<TNodeRec>& list, int Key)
{
    if (list.empty())
        return -1;
    // The search can land on any record of a run with equal IdFrom; this steps back to the start
    // of the run.
    auto first = [&](int i) {
        while (i > 0 && list[std::size_t(i - 1)].IdFrom == Key)
            --i;
        return i;
    };
    int lo = 0;
    int hi = int(list.size()) - 1;
    // The range shrinks until one record is left. When lo equals mid, hi is set to lo and not to
    // mid - 1, as otherwise hi would fall below lo and the loop would miss its end condition.
    while (hi != lo) {
        const int mid = (lo + hi) / 2;
        const int v = list[std::size_t(mid)].IdFrom;
        if (Key < v)
            hi = (lo == mid) ? lo : mid - 1;
        else if (Key > v)
            lo = mid + 1;
        else
            return first(mid);
    }
    const int v = list[std::size_t(lo)].IdFrom;
    if (v == Key)
        return first(lo);
    if (Key > v)
        return -1;
    // Here the record's IdFrom is larger than Key: not a match, but an index inside the list,
    // which addChildren rejects in its loop condition.
    return lo;
}

// ---------------------------------------------------------------------------------------
// TObjectsForm

TObjectsForm::TObjectsForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ObjectsForm"));
    setWindowTitle(QStringLiteral("Объекты"));
    setWindowFlag(Qt::Tool, true);
    setMinimumSize(545, 360);
    // Must be set before the tree is filled, as FillObjectsTree works on the dialog found through
    // this pointer.
    ObjectsForm = this;

    MenuBar = new QMenuBar(this);
    acSelect = MenuBar->addAction(QStringLiteral("Выбрать"));
    acNewKon = MenuBar->addAction(QStringLiteral("Новый объект"));
    acNewKon->setToolTip(QStringLiteral("Создать новый объект"));
    acNewSubKon = MenuBar->addAction(QStringLiteral("Новый вариант"));
    acNewSubKon->setToolTip(QStringLiteral("Создать вариант объекта"));
    acEditKon = MenuBar->addAction(QStringLiteral("Редактировать"));
    acEditKon->setToolTip(QStringLiteral("Редактировать текущий контур"));
    acDelKon = MenuBar->addAction(QStringLiteral("Удалить"));
    acDelKon->setToolTip(QStringLiteral("Удалить объект/вариант"));

    auto* tree = new TObjectsTree(this, this);
    ObjectsTView = tree;
    ObjectsTView->setHeaderHidden(true);
    ObjectsTView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With single selection SelectedNode can take the first selected item as the one chosen.
    ObjectsTView->setSelectionMode(QAbstractItemView::SingleSelection);
    ObjectsTView->setDragDropMode(QAbstractItemView::DragDrop);
    ObjectsTView->setDefaultDropAction(Qt::CopyAction);
    ObjectsTView->setDragEnabled(true);
    ObjectsTView->setAcceptDrops(true);
    ObjectsTView->setContextMenuPolicy(Qt::CustomContextMenu);
    TreePopup = new QMenu(this);
    MoveToRootItem = TreePopup->addAction(QStringLiteral("Перенести в корень"));

    DopInfoMemo = new QPlainTextEdit(this);
    DopInfoMemo->setReadOnly(true);
    SBar1 = new QStatusBar(this);
    SBar1->setSizeGripEnabled(false);

    auto* notePanel = new QWidget(this);
    auto* noteLayout = new QVBoxLayout(notePanel);
    noteLayout->setContentsMargins(0, 0, 0, 0);
    noteLayout->addWidget(new QLabel(QStringLiteral("Примечание"), notePanel));
    noteLayout->addWidget(DopInfoMemo);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(ObjectsTView);
    split->addWidget(notePanel);
    split->setStretchFactor(0, 3);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setMenuBar(MenuBar);
    layout->addWidget(split);
    layout->addWidget(SBar1);

    connect(acSelect, &QAction::triggered, this, [this] { Guarded([this] { acSelectExecute(); }); });
    connect(acNewKon, &QAction::triggered, this, [this] { Guarded([this] { acNewKonExecute(); }); });
    connect(acNewSubKon, &QAction::triggered, this, [this] { Guarded([this] { acNewSubKonExecute(); }); });
    connect(acEditKon, &QAction::triggered, this, [this] { Guarded([this] { acEditKonExecute(); }); });
    connect(acDelKon, &QAction::triggered, this, [this] { Guarded([this] { acDelKonExecute(); }); });
    connect(MoveToRootItem, &QAction::triggered, this, [this] { Guarded([this] { MoveToRootItemClick(); }); });
    connect(
        ObjectsTView, &QTreeWidget::itemSelectionChanged, this, [this] { Guarded([this] { ObjectsTViewChange(); }); });
    // For a scroll area the position comes in viewport coordinates, so it is mapped from the
    // viewport and not from the tree widget.
    connect(ObjectsTView, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& p) { TreePopup->popup(ObjectsTView->viewport()->mapToGlobal(p)); });
    resize(600, 420);
}

TObjectsForm::~TObjectsForm()
{
    // Another dialog may have taken the pointer since; only the one it still points to may clear
    // it.
    if (ObjectsForm == this)
        ObjectsForm = nullptr;
}

// Runs a handler and turns a server error into a message, so that ERemoteError does not pass
// through Qt's signal delivery, which does not support exceptions. Other exception types are not
// caught here. The wait window is taken down first, so that it is not left standing over the
// message.
void TObjectsForm::Guarded(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const ERemoteError& e) {
        HideWait();
        ShowMessageBox(e.Message(), this);
    }
}

// The reverse of MakeNode; a null item gives a default record. The caption comes from the visible
// text, so a rename made by acEditKonExecute is seen here without a refill.
TNodeRec TObjectsForm::NodeRec(const QTreeWidgetItem* item)
{
    TNodeRec r;
    if (!item)
        return r;
    r.Id = item->data(0, rId).toInt();
    r.IdFrom = item->data(0, rIdFrom).toInt();
    r.Cap = item->text(0);
    r.Attr = quint8(item->data(0, rAttr).toInt());
    r.IdCity = item->data(0, rIdCity).toInt();
    return r;
}

// Returns the selected item, or null. Selection is used and not Qt's current item, which can exist
// without being selected.
QTreeWidgetItem* TObjectsForm::SelectedNode() const
{
    const QList<QTreeWidgetItem*> sel = ObjectsTView->selectedItems();
    return sel.isEmpty() ? nullptr : sel.first();
}

QTreeWidgetItem* TObjectsForm::FindNode(int id) const
{
    QTreeWidgetItem* found = nullptr;
    ForEachNode(ObjectsTView, [&](QTreeWidgetItem* item) {
        if (item->data(0, rId).toInt() == id) {
            found = item;
            return false;
        }
        return true;
    });
    return found;
}

// The server is read on the first show only; hiding the dialog and showing it again keeps the tree
// as it is. The base handler runs first, then the window is placed and filled.
void TObjectsForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (fShown)
        return;
    fShown = true;
    CenterOnMonitor(this);
    Guarded([this] { FormShow(); });
}

void TObjectsForm::FormShow()
{
    // A read-only session may change nothing here, whatever its rules say.
    accEdit = ReadOnlyMode ? 0 : quint8(GetAccess(QStringLiteral("Dat_Obj_Edit")));
    if (ReadOnlyMode) {
        accNew = accVer = accDel = 0;
        accNewAcc = false;
    } else {
        accNew = quint8(GetAccess(QStringLiteral("Dat_Obj_New")));
        accVer = quint8(GetAccess(QStringLiteral("Dat_Obj_Versions")));
        accDel = quint8(GetAccess(QStringLiteral("Dat_Obj_Del")));
        accNewAcc = GetAccess(QStringLiteral("Dat_Obj_Acc")) == 2;
    }
    // Access level 2 is the one that allows an action; any other value disables it. These are the
    // starting states, and ObjectsTViewChange narrows them for the selected node.
    acNewKon->setEnabled(accNew == 2);
    acNewSubKon->setEnabled(accVer == 2);
    acEditKon->setEnabled(accEdit == 2);
    acDelKon->setEnabled(accDel == 2);
    MoveToRootItem->setEnabled(accEdit == 2);
    ObjectsTView->setDragEnabled(accEdit == 2);

    FillObjectsTree();
    ForEachNode(ObjectsTView, [](QTreeWidgetItem* item) {
        if (item->data(0, rId).toInt() == ActiveObjectId)
            item->setSelected(true);
        return true;
    });
    // fTag is the model the dialog may be closed with. At -1 FormCloseQuery refuses to close until
    // a model has been chosen.
    fTag = ActiveObjectId;
}

// Rebuilds the whole tree from the server and then selects the former parent of the node that was
// selected. All earlier item pointers are invalid afterwards, so callers must look nodes up again
// by id.
void FillObjectsTree()
{
    TObjectsForm* form = ObjectsForm;
    if (!form)
        return;
    QTreeWidget* tree = form->ObjectsTView;
    // The parent's id is taken before the tree is cleared. The parent and not the node itself is
    // kept, so after a deletion the selection has somewhere to go. For a top-level node P stays -1
    // and nothing is selected.
    int P = -1;
    if (QTreeWidgetItem* sel = form->SelectedNode(); sel && sel->parent())
        P = TObjectsForm::NodeRec(sel->parent()).Id;
    {
        // With signals on, clearing could change the selection and start ObjectsTViewChange, which
        // makes a server call of its own.
        const QSignalBlocker block(tree);
        tree->clear();
    }

    TSocketConnection& conn = Conn();
    TClientDataSet& ds = *Dm->cdsPotrSystem;
    ds.Close();
    ServerCalls::ModelTree(conn, QString::number(UserRoleId));
    ds.Open();
    // The rows are copied out so that the shared data set can be closed at once. Their order
    // matters: FindFirstChild needs them sorted by IdFrom, and nothing here sorts them.
    std::vector<TNodeRec> list;
    TField* fId = ds.FieldByName(QStringLiteral("Id"));
    TField* fFrom = ds.FieldByName(QStringLiteral("IdFrom"));
    TField* fCap = ds.FieldByName(QStringLiteral("Caption"));
    TField* fAttr = ds.FieldByName(QStringLiteral("Atribut"));
    TField* fCity = ds.FieldByName(QStringLiteral("IdCity"));
    for (ds.First(); !ds.Eof(); ds.Next())
        list.push_back(TNodeRec {
            fId->AsInteger(), fFrom->AsInteger(), fCap->AsString(), quint8(fAttr->AsInteger()), fCity->AsInteger()});
    ds.Close();

    int bases = 0;
    std::vector<QTreeWidgetItem*> roots;
    for (const TNodeRec& r : list) {
        if (r.IdFrom == 0) {
            ++bases;
            roots.push_back(MakeNode(r));
        }
    }
    const int variants = int(list.size()) - bases;
    // Used when no base object is listed: records whose parent is not in the list then become the
    // roots. Given (Id 12, IdFrom 5) and (Id 14, IdFrom 12), record 12 becomes a root and 14 goes
    // below it; the status line counts 2 objects, 0 bases and 2 variants.
    if (roots.empty()) {
        for (const TNodeRec& r : list) {
            const bool parentListed =
                std::any_of(list.begin(), list.end(), [&](const TNodeRec& o) { return o.Id == r.IdFrom; });
            if (!parentListed)
                roots.push_back(MakeNode(r));
        }
    }
    for (QTreeWidgetItem* root : roots)
        tree->addTopLevelItem(root);

    // Children, depth first; a record is placed once, so that a list whose parents form a
    // cycle cannot make the tree endless.
    std::vector<bool> placed(list.size(), false);
    // The roots are already in the tree, so their records are marked as placed and addChildren
    // skips them.
    for (std::size_t i = 0; i < list.size(); ++i)
        for (QTreeWidgetItem* root : roots)
            if (TObjectsForm::NodeRec(root).Id == list[i].Id && list[i].IdFrom == TObjectsForm::NodeRec(root).IdFrom)
                placed[i] = true;
    std::function<void(QTreeWidgetItem*)> addChildren = [&](QTreeWidgetItem* node) {
        const int id = TObjectsForm::NodeRec(node).Id;
        int i = FindFirstChild(list, id);
        if (i < 0)
            return;
        std::vector<QTreeWidgetItem*> children;
        // Siblings lie side by side because of the IdFrom order, so the run ends at the first
        // other IdFrom. The same test ends the loop at once when FindFirstChild returned an index
        // that is no match.
        for (; i < int(list.size()) && list[std::size_t(i)].IdFrom == id; ++i) {
            if (placed[std::size_t(i)])
                continue;
            placed[std::size_t(i)] = true;
            QTreeWidgetItem* child = MakeNode(list[std::size_t(i)]);
            node->addChild(child);
            children.push_back(child);
        }
        for (QTreeWidgetItem* child : children)
            addChildren(child);
    };
    {
        const QSignalBlocker block(tree);
        for (QTreeWidgetItem* root : roots)
            addChildren(root);
        tree->expandAll();
    }

    // Signals are on again here, so this selection runs ObjectsTViewChange, which reads the note
    // and sets the actions for the node.
    if (P >= 0) {
        if (QTreeWidgetItem* n = form->FindNode(P))
            n->setSelected(true);
    }
    form->acSelect->setEnabled(tree->topLevelItemCount() > 0);
    form->SBar1->showMessage(QStringLiteral("Всего объектов : %1; из них Базовых : %2; Вариантов: %3")
                                 .arg(bases + variants)
                                 .arg(bases)
                                 .arg(variants));
}

// Reads the node's note from the server and sets the actions anew. A base object (IdFrom 0) also
// needs CanEditBase to be edited or deleted, while a variant needs just the access level.
void TObjectsForm::ObjectsTViewChange()
{
    QTreeWidgetItem* node = SelectedNode();
    if (!node)
        return;
    const TNodeRec r = NodeRec(node);
    ReadOneNode(r.Id);
    DopInfoMemo->setPlainText(
        Dm->cdsDop->IsEmpty() ? QString() : Dm->cdsDop->FieldByName(QStringLiteral("DopInfo"))->AsString());
    Dm->cdsDop->Close();
    const bool base = r.IdFrom == 0;
    acNewKon->setEnabled(CanEditBase && accNew == 2);
    acEditKon->setEnabled(base ? CanEditBase && accEdit == 2 : accEdit == 2);
    acDelKon->setEnabled(base ? CanEditBase && accDel == 2 : accDel == 2);
    // A variant is copied from the active contour or source, which belong to the loaded model, so
    // it can be made only from the model that is loaded.
    acNewSubKon->setEnabled(accVer == 2 && r.Id == ActiveObjectId);
}

void TObjectsForm::acSelectExecute()
{
    QTreeWidgetItem* node = SelectedNode();
    if (!node)
        return;
    if (!Request(QStringLiteral("Загрузка выбранного объекта. Продолжить?")))
        return;
    // The record is copied now, so the load below does not depend on the tree item.
    const TNodeRec chosen = NodeRec(node);

    // What was loaded before, so that a model that fails to load part-way is never taken
    // as chosen.
    const int prevObject = ActiveObjectId;
    const bool prevBase = IsBaseObject;
    const TActiveKonturRec prevKontur = ActiveKontur;

    // Switches the program to a model. It captures nothing and works on globals, so the same steps
    // serve both the new model and the way back to the old one. It throws part-way when a server
    // call fails, leaving the state half changed; the code after it must then repair that.
    auto choose = [](int objectId, bool isBase, int wantedKontur) {
        {
            // The message list is shared under this lock. Messages gathered for the previous model
            // are dropped before the new one becomes active.
            QMutexLocker lock(&ServerMsgLock);
            ServerMsgs.clear();
        }
        ActiveObjectId = objectId;
        ResetLoadKonts();
        ClearAll();

        TSocketConnection& conn = Conn();
        TClientDataSet& ds = *Dm->cdsPotrSystem;
        ds.Close();
        int model = ActiveObjectId;
        int role = UserRoleId;
        ServerCalls::KonturList(conn, model, role, 0);
        ds.Open();
        struct TRow
        {
            int Id;
            QString Caption;
        };
        // The contours are copied into a local list, so the shared data set is closed before the
        // scheme is loaded.
        std::vector<TRow> konturs;
        for (ds.First(); !ds.Eof(); ds.Next())
            konturs.push_back({ds.FieldByName(QStringLiteral("Id"))->AsInteger(),
                ds.FieldByName(QStringLiteral("Caption"))->AsString()});
        ds.Close();

        IsBaseObject = isBase;
        // Without dynamic loading the scheme is loaded here at once; with it, the contour tree is
        // loaded further down, after the contour has been set.
        if (!DynamicLoading)
            LoadSchemFromServer(0);

        LoadLayers();
        ActiveKontur.Id = wantedKontur;
        if (wantedKontur < 1 || konturs.empty()) {
            SetKontur(0, QString::fromUtf8(kKonturNotFound));
        } else {
            // The contour that was active stays active if the new model has one with the same id.
            // With contour 12 active, a list of 10, 12, 15 keeps it, while 10, 15 leads to contour
            // 0 and the "not found" caption.
            auto it = std::find_if(konturs.begin(), konturs.end(), [&](const TRow& r) { return r.Id == wantedKontur; });
            if (it != konturs.end())
                SetKontur(it->Id, it->Caption);
            else
                SetKontur(0, QString::fromUtf8(kKonturNotFound));
            if (DynamicLoading) {
                ResetLoadKonts();
                LoadKonturTree();
            }
        }
        LoadAccessRules();
        // With an active contour it is set once more now that the access rules are loaded. The
        // source is reset, since the former one may not belong to this model, and the hooks are
        // told last, when contour and source are settled.
        if (ActiveKontur.Id > 0) {
            SetKontur(ActiveKontur.Id, ActiveKontur.Caption);
            ActiveIstok.Id = -1;
            ActiveIstok.Caption = QStringLiteral("Не выбран источник");
            ActiveIstok.aType = obNil;
            Service<IModelChoiceHooks>().AfterChoice();
        }
        if (ISchemWindows* windows = FindService<ISchemWindows>())
            windows->UpdateSchemWindows();
    };

    bool ok = false;
    QString error;
    try {
        choose(chosen.Id, chosen.IdFrom == 0, prevKontur.Id);
        ok = true;
    } catch (const ERemoteError& e) {
        // The text is kept and shown after the way back has been tried, so the user reads why the
        // chosen model failed and not a later error.
        error = e.Message();
    }
    if (!ok) {
        // Back to the model loaded before; when that cannot be loaded either, no model is
        // loaded and the user must choose one.
        bool restored = false;
        if (prevObject > 0) {
            try {
                choose(prevObject, prevBase, prevKontur.Id);
                restored = true;
            } catch (const ERemoteError&) {}
        }
        if (!restored) {
            // A failure while clearing is swallowed so that the assignments below still run.
            // ActiveObjectId becomes -1, fTag takes it over, and FormCloseQuery then holds the
            // dialog open.
            try {
                ClearAll();
            } catch (...) {}
            ResetLoadKonts();
            ActiveObjectId = -1;
            IsBaseObject = prevBase;
            ActiveKontur = TActiveKonturRec {};
        }
    }
    fTag = ActiveObjectId;
    // Done after a failure as well, because the active model may have changed to the old one or to
    // none.
    Service<IModelChoiceHooks>().ReloadUnderlay();
    if (ok) {
        fCloseResult = mrOk;
        // Closes directly, without the questions of FormCloseQuery, which are meant for leaving
        // without a choice.
        QDialog::done(mrOk);
    } else {
        HideWait();
        ShowMessageBox(error, this);
    }
}

void TObjectsForm::acNewKonExecute()
{
    TObjEditForm f(this);
    f.setWindowTitle(QStringLiteral("Новый объект"));
    f.CaptionEdit->setText(QStringLiteral("Новый объект"));
    f.CopyIstsRG->setEnabled(false);
    f.InNetworksGB->setEnabled(false);
    // -1 is meant to match no town, in which case FillCities picks the first one.
    f.FillCities(-1);
    // Tag must be set before the dialog runs: 20 saves a new base object, 30 a variant and 40 an
    // edited model. TObjEditForm reads it in FormShow and in OkBtnClick.
    f.Tag = 20;
    if (ExecModal(f, QStringLiteral("Новый объект")) == mrYes)
        FillObjectsTree();
    ObjectsTView->setFocus();
}

void TObjectsForm::acNewSubKonExecute()
{
    QTreeWidgetItem* node = SelectedNode();
    if (!node)
        return;
    const TNodeRec r = NodeRec(node);
    TObjEditForm f(this);
    f.setWindowTitle(QStringLiteral("Новый вариант"));
    f.CaptionEdit->setText(r.Cap + QStringLiteral("(вариант)"));
    // A variant takes the town of the model it is made from, so the box is filled with it and then
    // locked.
    f.FillCities(r.IdCity);
    f.CityCB->setEnabled(false);
    f.Tag = 30;
    if (ExecModal(f, QStringLiteral("Новый вариант")) == mrYes) {
        try {
            FillObjectsTree();
        } catch (const ERemoteError&) {
            HideWait();
            ShowMessageBox(QStringLiteral("Произошла ошибка при создании варианта!"), this);
        }
    }
    ObjectsTView->setFocus();
}

void TObjectsForm::acEditKonExecute()
{
    if (ObjectsTView->topLevelItemCount() == 0) {
        ShowMessageBox(QStringLiteral("Не найдено ни одного объекта!"), this);
        return;
    }
    QTreeWidgetItem* node = SelectedNode();
    if (!node)
        return;
    const TNodeRec r = NodeRec(node);
    if (r.Id <= 0) {
        ShowMessageBox(QStringLiteral("Объект для редактирования не выбран!"), this);
        return;
    }
    ReadOneNode(r.Id);
    TClientDataSet& dop = *Dm->cdsDop;
    TObjEditForm f(this);
    f.setWindowTitle(QStringLiteral("Редактирование объекта"));
    int city = 0;
    if (!dop.IsEmpty()) {
        f.CaptionEdit->setText(dop.FieldByName(QStringLiteral("Caption"))->AsString());
        f.DopInfoMemo->setPlainText(dop.FieldByName(QStringLiteral("DopInfo"))->AsString());
        // Ticking the box fires toggled, which locks the caption: a protected model can be renamed
        // only after the box is cleared.
        f.IsNoDeleteCB->setChecked(dop.FieldByName(QStringLiteral("IsNoDelete"))->AsBoolean());
        city = dop.FieldByName(QStringLiteral("IdCity"))->AsInteger();
    }
    // FillCities loads the towns into this same data set, so the fields are read and the set
    // closed first. That is also why the town id waits in a local variable.
    dop.Close();
    f.CopyIstsRG->setEnabled(false);
    f.InNetworksGB->setEnabled(false);
    f.FillCities(city);
    f.Tag = 40;
    const int id = r.Id;
    if (ExecModal(f, QStringLiteral("Редактирование объекта")) == mrYes) {
        // The dialog was modal: the node is found again by its id.
        if (QTreeWidgetItem* n = FindNode(id))
            n->setText(0, f.CaptionEdit->text());
    }
}

void TObjectsForm::acDelKonExecute()
{
    QTreeWidgetItem* node = SelectedNode();
    if (!node)
        return;
    // A quick check on the tree as shown. The server checks again and answers -2, as there may be
    // descendants this tree does not list.
    if (node->childCount() > 0) {
        ShowMessageBox(QStringLiteral("Данный объект/вариант имеет наследников - удаление невозможно!"), this);
        return;
    }
    if (!Request(QStringLiteral("Удаление объекта/варианта. Продолжить?")))
        return;
    // Kept apart from the variable given to the call, so the comparison with fTag below uses the
    // original id whatever the call does with its argument.
    const int deleted = NodeRec(node).Id;
    int id = deleted;
    int result = 0;
    {
        ShowWait();
        // The destructor hides the wait window when the block ends, by return or by exception, and
        // so before any message box opens.
        struct THide
        {
            ~THide() { HideWait(); }
        } hide;
        result = ServerCalls::DeleteObject(Conn(), id);
    }
    if (result == -1) {
        ShowMessageBox(
            QStringLiteral("Удаление данного объекта/варианта запрещено! Обратитесь к администратору!"), this);
    } else if (result == -2) {
        ShowMessageBox(QStringLiteral("Данный объект/вариант имеет наследников - удаление невозможно!"), this);
    } else {
        // Deleting the model the dialog could be closed with sets fTag to -1, so another one must
        // be chosen before leaving.
        if (deleted == fTag)
            fTag = -1;
        FillObjectsTree();
    }
}

// Moves the item with its subtree under newParent, or to the top level when that is null. It
// changes the view and not the server, so it runs after the server has agreed. Signals are blocked
// because taking, adding and selecting would each be able to start a server read through
// ObjectsTViewChange.
void TObjectsForm::MoveNode(QTreeWidgetItem* node, QTreeWidgetItem* newParent)
{
    const QSignalBlocker block(ObjectsTView);
    QTreeWidgetItem* oldParent = node->parent();
    // The item is taken out first, since Qt does not add an item that still has a parent or a
    // tree.
    QTreeWidgetItem* taken = oldParent ? oldParent->takeChild(oldParent->indexOfChild(node))
                                       : ObjectsTView->takeTopLevelItem(ObjectsTView->indexOfTopLevelItem(node));
    if (!taken)
        return;
    if (newParent) {
        newParent->addChild(taken);
        newParent->setExpanded(true);
    } else {
        ObjectsTView->addTopLevelItem(taken);
    }
    ObjectsTView->setCurrentItem(taken);
}

void TObjectsForm::ObjectsTViewEndDrag(QTreeWidgetItem* drag, QTreeWidgetItem* drop)
{
    // Ends quietly when the drop hit empty space or the dragged node itself.
    if (!drag || !drop || NodeRec(drop).Id == NodeRec(drag).Id)
        return;
    if (accEdit != 2) {
        ShowMessageBox(
            QStringLiteral("Редактирование объектов и вариантов запрещено! Обратитесь к администратору!"), this);
        return;
    }
    if (!Request(QStringLiteral("Перемещение объекта ") + drag->text(0) + QStringLiteral("! Продолжить?")))
        return;
    try {
        int id = NodeRec(drag).Id;
        int parent = NodeRec(drop).Id;
        const int result = ServerCalls::MoveModel(Conn(), id, TArg::Ref(parent));
        // -1 is the server's refusal and leaves the tree alone. On an exception the outcome is
        // unknown, so the tree is read again from the server.
        if (result == -1)
            ShowMessageBox(QStringLiteral("Данный объект нельзя переносить! Обратитесь к администратору!"), this);
        else
            MoveNode(drag, drop);
    } catch (const ERemoteError&) {
        ShowMessageBox(QStringLiteral("Ошибка при редактировании дерева Объектов!"), this);
        FillObjectsTree();
    }
}

void TObjectsForm::MoveToRootItemClick()
{
    QTreeWidgetItem* node = SelectedNode();
    if (!node)
        return;
    if (accEdit != 2) {
        ShowMessageBox(QStringLiteral("Данная функция закрыта администратором!"), this);
        return;
    }
    if (!Request(
            QStringLiteral("Перемещение варианта ") + node->text(0) + QStringLiteral(" в корень дерева. Продолжить?")))
        return;
    try {
        int id = NodeRec(node).Id;
        // A parent of 0 puts the model at the top, matching FillObjectsTree, where records with
        // IdFrom 0 are the roots.
        const int result = ServerCalls::MoveModel(Conn(), id, 0);
        if (result == -1)
            ShowMessageBox(QStringLiteral("Данный объект нельзя переносить! Обратитесь к администратору!"), this);
        else
            MoveNode(node, nullptr);
    } catch (const ERemoteError&) {
        ShowMessageBox(QStringLiteral("Ошибка при редактировании дерева Объектов!"), this);
        FillObjectsTree();
    }
}

// Decides whether the dialog may close and sets the result for it. An empty tree gives mrNo and
// lets go, because there is nothing to choose; an fTag of -1 refuses; otherwise the result is
// mrCancel and the loaded model stays.
bool TObjectsForm::FormCloseQuery()
{
    if (ObjectsTView->topLevelItemCount() == 0) {
        ShowMessageBox(QStringLiteral("У Вас нет ни одного доступного объекта! Выход из программы!"), this);
        fCloseResult = mrNo;
        return true;
    }
    if (fTag == -1) {
        ShowMessageBox(QStringLiteral("Вы не сможете выйти, пока не выбирите объект!!!"), this);
        return false;
    }
    fCloseResult = mrCancel;
    return true;
}

// QDialog's accept would close the dialog; here it means loading the selected model, and the
// dialog closes only if that succeeds.
void TObjectsForm::accept()
{
    Guarded([this] { acSelectExecute(); });
}

void TObjectsForm::reject()
{
    if (FormCloseQuery())
        QDialog::done(fCloseResult);
}

// Closing the window follows the same rule as reject(): when FormCloseQuery refuses, the event is
// ignored and the window stays.
void TObjectsForm::closeEvent(QCloseEvent* event)
{
    if (FormCloseQuery()) {
        setResult(fCloseResult);
        QDialog::done(fCloseResult);
        event->accept();
    } else {
        event->ignore();
    }
}

// ---------------------------------------------------------------------------------------
// TObjEditForm

TObjEditForm::TObjEditForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ObjEditForm"));
    setWindowTitle(QStringLiteral("Объект"));

    CaptionEdit = new QLineEdit(this);
    IsNoDeleteCB = new QCheckBox(QStringLiteral("запрет редактирования в списке"), this);
    IsNoDeleteCB->setToolTip(QStringLiteral("Запрет на возможность удаления данного объекта/варианта"));
    CityCB = new QComboBox(this);
    ForThisRoleCBox = new QComboBox(this);
    ForThisRoleCBox->addItems(
        {QStringLiteral("Текущая роль"), QStringLiteral("Роли текущей вложенности"), QStringLiteral("Все роли")});
    ForThisRoleCBox->setCurrentIndex(0);
    DopInfoMemo = new QPlainTextEdit(this);

    CopyIstsRG = new QGroupBox(QStringLiteral("Копировать"), this);
    CopyIstsGroup = new QButtonGroup(this);
    auto* rgLayout = new QVBoxLayout(CopyIstsRG);
    const QStringList copyItems = {QStringLiteral("Весь объект"), QStringLiteral("Текущий контур"),
        QStringLiteral("Текущий контур со вложенными"), QStringLiteral("Текущий источник"),
        QStringLiteral("Текущий источник с питаемыми")};
    // The button ids 0 to 4 follow the order of the captions and go to the server as the copy
    // mode. OkBtnClick treats 0 to 2 as copies by contour and 3 and 4 as copies by source, so the
    // captions cannot be reordered alone.
    for (int i = 0; i < copyItems.size(); ++i) {
        auto* b = new QRadioButton(copyItems[i], CopyIstsRG);
        CopyIstsGroup->addButton(b, i);
        rgLayout->addWidget(b);
    }
    SetCopyItem(1);

    InNetworksGB = new QGroupBox(QStringLiteral("Типы сетей"), this);
    NetworksCheckLB = new QListWidget(InNetworksGB);
    auto* gbLayout = new QVBoxLayout(InNetworksGB);
    gbLayout->addWidget(NetworksCheckLB);

    OkBtn = new QPushButton(QStringLiteral("Готово"), this);
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    // Without auto-default buttons a plain Enter in a field does not press one of them;
    // keyPressEvent takes Ctrl+Enter for saving.
    OkBtn->setAutoDefault(false);
    CancelBtn->setAutoDefault(false);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Наименование объекта/варианта"), CaptionEdit);
    form->addRow(QString(), IsNoDeleteCB);
    form->addRow(QStringLiteral("Населенный пункт"), CityCB);
    form->addRow(QStringLiteral("Доступ"), ForThisRoleCBox);
    form->addRow(QStringLiteral("Примечание"), DopInfoMemo);
    auto* groups = new QHBoxLayout;
    groups->addWidget(CopyIstsRG);
    groups->addWidget(InNetworksGB);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(groups);
    layout->addLayout(buttons);
    // Taken after the layouts are complete, as the size hint is computed from them.
    setFixedSize(sizeHint());

    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    connect(IsNoDeleteCB, &QCheckBox::toggled, this, [this] { IsNoDeleteCBClick(); });
}

int TObjEditForm::CopyItem() const
{
    // One button is checked from the constructor on and the group is exclusive, so this gives 0 to
    // 4 and not the -1 of an empty choice.
    return CopyIstsGroup->checkedId();
}

void TObjEditForm::SetCopyItem(int index)
{
    // An index without a button leaves the present choice as it is.
    if (QAbstractButton* b = CopyIstsGroup->button(index))
        b->setChecked(true);
}

void TObjEditForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (fShown)
        return;
    fShown = true;
    // A failure to read the network types is shown and the dialog stays open with an empty list;
    // OkBtnClick then refuses to make a variant.
    try {
        FormShow();
    } catch (const ERemoteError& e) {
        ShowMessageBox(e.Message(), this);
    }
}

void TObjEditForm::FormShow()
{
    ForThisRoleCBox->setEnabled(GetAccess(QStringLiteral("Dat_Obj_Acc")) == 2);
    // The protection flag is for users who may change models; a read-only session may not.
    IsNoDeleteCB->setEnabled(!ReadOnlyMode);
    // When editing, the lock is applied again on showing, as toggled does not fire for a box whose
    // state did not change.
    if (Tag == 40)
        CaptionEdit->setEnabled(!IsNoDeleteCB->isChecked());
    FillNetworks();
    NetworksCheckLB->setEnabled(false);
}

void TObjEditForm::IsNoDeleteCBClick()
{
    CaptionEdit->setEnabled(!IsNoDeleteCB->isChecked());
}

void TObjEditForm::FillNetworks()
{
    TSocketConnection& conn = Conn();
    TClientDataSet& dop = *Dm->cdsDop;
    dop.Close();
    ServerCalls::NetWorkTypes(conn);
    dop.Open();
    NetworksCheckLB->clear();
    for (dop.First(); !dop.Eof(); dop.Next()) {
        auto* item = new QListWidgetItem(dop.FieldByName(QStringLiteral("Caption"))->AsString(), NetworksCheckLB);
        item->setData(Qt::UserRole, dop.FieldByName(QStringLiteral("Id"))->AsInteger());
        // The mark stays visible because a check state is set, but the user cannot switch it.
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    dop.Close();
}

void TObjEditForm::FillCities(int Id)
{
    TSocketConnection& conn = Conn();
    TClientDataSet& dop = *Dm->cdsDop;
    dop.Close();
    ServerCalls::Cities(conn);
    dop.Open();
    CityCB->clear();
    int chosen = 0;
    for (dop.First(); !dop.Eof(); dop.Next()) {
        const int id = dop.FieldByName(QStringLiteral("Id"))->AsInteger();
        // The count before adding is the index the row is about to get. With towns 3, 7, 9 and Id
        // 7 the count is 1 at the second row, so row 1 is chosen. An Id not found leaves row 0.
        if (id == Id)
            chosen = CityCB->count();
        CityCB->addItem(dop.FieldByName(QStringLiteral("Caption"))->AsString(), id);
    }
    dop.Close();
    // An empty list gets index -1; OkBtnClick then reads an invalid value, which becomes town 0.
    CityCB->setCurrentIndex(CityCB->count() > 0 ? chosen : -1);
}

// Checks the input, makes the save that Tag asks for and closes with mrYes if the server accepted
// it. On a refusal or a declined question the dialog stays open with what was typed.
void TObjEditForm::OkBtnClick()
{
    // Takes the listed network types without looking at their marks, which the user cannot change.
    // Ids 1, 2 and 5 give the string 1,2,5.
    QStringList ids;
    for (int i = 0; i < NetworksCheckLB->count(); ++i)
        ids << QString::number(NetworksCheckLB->item(i)->data(Qt::UserRole).toInt());
    QString L = ids.join(QLatin1Char(','));
    const int copy = CopyItem();
    if (Tag == 30 && L.isEmpty()) {
        ShowMessageBox(QStringLiteral("Не отмечено ни одного типа сети!"), this);
        return;
    }
    // Copy modes 3 and 4 start from the active source. Loading a model with an active contour
    // resets that source to -1, so one must have been chosen since.
    if (Tag == 30 && (copy == 3 || copy == 4) && ActiveIstok.Id < 1) {
        ShowMessageBox(QStringLiteral("Нет активного источника!"), this);
        return;
    }
    // The index goes to the server as it stands, so the order of the items in the constructor is
    // part of the call. Anything above 0 opens the model to other roles and is confirmed first.
    const int access = ForThisRoleCBox->currentIndex();
    if (access > 0 && !Request(QStringLiteral("Данный объект/вариант будет доступен другим ролям! Продолжить?")))
        return;
    const QString name = CaptionEdit->text();
    const QString note = DopInfoMemo->toPlainText();
    const bool noDelete = IsNoDeleteCB->isChecked();
    const int town = CityCB->currentData().toInt();
    // In the save calls below -1 means the name is taken; the dialog stays open with the name
    // field focused.
    auto nameExists = [this] {
        ShowMessageBox(QStringLiteral("Объект с таким наименованием уже существует!"), this);
        CaptionEdit->setFocus();
    };

    if (Tag == 20) {
        const int r = ServerCalls::NewBaseModel(Conn(), town, access, name, note, noDelete);
        if (r == -1)
            nameExists();
        else
            QDialog::done(mrYes);
        return;
    }
    if (Tag == 30) {
        QTreeWidgetItem* node = ObjectsForm ? ObjectsForm->SelectedNode() : nullptr;
        if (!node)
            return;
        // The parent is the node selected in the tree behind this dialog, read at the moment of
        // saving.
        int parent = TObjectsForm::NodeRec(node).Id;
        int result = 0;
        ShowWait();
        try {
            // Both calls take the same data apart from the id they copy from: the active contour
            // for modes 0 to 2, the active source for 3 and 4.
            if (copy <= 2) {
                int kontur = ActiveKontur.Id;
                result = ServerCalls::MakeVariantByKontur(
                    Conn(), parent, name, access, note, copy, kontur, noDelete, town, L);
            } else {
                int istok = ActiveIstok.Id;
                result =
                    ServerCalls::MakeVariantByIstok(Conn(), parent, name, access, note, copy, istok, noDelete, town, L);
            }
            // Hidden before the result is looked at, so a message about the name does not open
            // under the wait window.
            HideWait();
        } catch (const ERemoteError& e) {
            HideWait();
            ShowMessageBox(
                QStringLiteral("Произошла ошибка при создании варианта!: ") + QLatin1Char('\n') + e.Message(), this);
            return;
        }
        if (result == -1)
            nameExists();
        else
            QDialog::done(mrYes);
        return;
    }
    if (Tag == 40) {
        QTreeWidgetItem* node = ObjectsForm ? ObjectsForm->SelectedNode() : nullptr;
        if (!node)
            return;
        int id = TObjectsForm::NodeRec(node).Id;
        const int r = ServerCalls::EditModel(Conn(), id, town, name, note, noDelete);
        if (r == -1)
            nameExists();
        else
            QDialog::done(mrYes);
    }
}

void TObjEditForm::CancelBtnClick()
{
    // Gives mrNo and not Qt's own rejected code; the callers test for mrYes, so nothing in the
    // tree is changed.
    QDialog::done(mrNo);
}

// Ctrl+Enter comes here. After a server error the message is shown and the dialog stays open, as
// done() was not reached.
void TObjEditForm::accept()
{
    try {
        OkBtnClick();
    } catch (const ERemoteError& e) {
        ShowMessageBox(e.Message(), this);
    }
}

void TObjEditForm::reject()
{
    CancelBtnClick();
}

void TObjEditForm::keyPressEvent(QKeyEvent* event)
{
    // Handled before the base class sees the key. A plain Enter is passed on, so it does not save
    // by accident.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & Qt::ControlModifier)) {
        accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}
