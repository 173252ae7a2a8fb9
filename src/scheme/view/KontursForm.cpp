/*
 * Shows the active model's contours as a tree and carries out the user's commands on them against
 * the server. Each item carries its TKonturNode as item data: Node reads it back, SetNode stores
 * it and redraws the item. The first show reads the rights and fills the tree; after that, each
 * change of the current item decides which buttons are open. Creating, renaming, deleting and
 * moving go to the server first, and the tree follows in place or is listed again. The tree widget
 * hands its drag events to the window, which judges and performs the move.
 */
#include "scheme/view/KontursForm.h"

#include "platform/core/Color.h"
#include "platform/grid/SearchVST.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/RemoteError.h"
#include "platform/ui/Dialogs.h"
#include "scheme/objects/ObjFonts.h"
#include "scheme/view/KonEditForm.h"
#include "scheme/view/KontPrintForm.h"
#include "shell/ClientDataModul.h"
#include "shell/ServerCalls.h"
#include "shell/CommandState.h"
#include "shell/Kontur.h"
#include "shell/KonturCalls.h"
#include "shell/Layers.h"
#include "shell/ParamSet.h"
#include "shell/PreviewForm.h"
#include "shell/RequestForm.h"
#include "shell/WaitForm.h"

#include <QAction>
#include <QCoreApplication>
#include <QPointer>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

constexpr int kCapCol = 0;
constexpr int kLayerCol = 1;
constexpr int kNodeRole = Qt::UserRole;

const QString kTreeEditError = QStringLiteral("Ошибка при редактировании дерева Контуров!");

// The caption column compares captions as the user's locale does; the layer column compares
// the layer ids, not their captions.
class TKonturItem : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override
    {
        // An item outside a tree has no sort column to ask for and is compared by caption.
        const int column = treeWidget() ? treeWidget()->sortColumn() : kCapCol;
        const TKonturNode a = TKontursForm::Node(this);
        const TKonturNode b = TKontursForm::Node(&other);
        if (column == kLayerCol)
            return a.Layer < b.Layer;
        return QString::localeAwareCompare(a.Caption, b.Caption) < 0;
    }
};

// Gives the two values the acc fields work with: 2 for an open command, 0 for a closed one. The
// checks in the window compare with 2.
int Access(const char* rule)
{
    return CommandEnabled(QString::fromLatin1(rule)) ? 2 : 0;
}

class TKontursFormService final : public IKontursFormService
{
public:
    bool ShowKontursForm() override
    {
        // How the window was closed is not passed on: a choice has already gone through SetKontur
        // in SelectBtnClick.
        TKontursForm form;
        ExecModal(form);
        return true;
    }
};

} // namespace

// ---------------------------------------------------------------------------
// The tree

TKonturTree::TKonturTree(TKontursForm& form, QWidget* parent) : QTreeWidget(parent), fForm(form)
{
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::InternalMove);
}

void TKonturTree::startDrag(Qt::DropActions actions)
{
    // Stops the drag before it begins when nothing is current or the edit right is closed.
    if (!fForm.CanDrag(currentItem()))
        return;
    QTreeWidget::startDrag(actions);
}

void TKonturTree::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->source() == this && fForm.CanDrag(currentItem()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TKonturTree::dragMoveEvent(QDragMoveEvent* event)
{
    // Checked anew at each move. Over empty space itemAt returns null and the drop is refused, as
    // it is over the dragged contour itself. Descendants are not refused here but in DropKontur,
    // which tells the user why.
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    if (event->source() == this && fForm.AcceptsDrop(currentItem(), target))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TKonturTree::dropEvent(QDropEvent* event)
{
    // The tree is changed by the window after the server took the move, never by the view.
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    QTreeWidgetItem* dragged = currentItem();
    // QAbstractItemView removes the dragged rows itself after a drag that ends as a MoveAction.
    // Reporting an ignored action keeps the item in the tree until DropKontur moves it.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    if (event->source() != this || !target)
        return;
    fForm.DropKontur(dragged, target);
}

// ---------------------------------------------------------------------------
// The window

TKontursForm::TKontursForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("KontursForm"));
    setWindowTitle(QStringLiteral("Ведомир - Контура"));
    setMinimumSize(400, 445);
    resize(650, 445);
    // Centred on the monitor the settings name for this window.
    const QList<QScreen*> screens = QGuiApplication::screens();
    const int monitor = ParamSet.WindMonitors.KontObj;
    // A number outside the list of screens falls back to the primary one.
    QScreen* screen = monitor >= 0 && monitor < screens.size() ? screens[monitor] : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect g = screen->geometry();
        // On a 1920 by 1080 screen at the origin, the 650 by 445 window lands at (635, 317).
        move(g.left() + (g.width() - width()) / 2, g.top() + (g.height() - height()) / 2);
    }

    KontTree = new TKonturTree(*this, this);
    KontTree->setObjectName(QStringLiteral("KontTree"));
    KontTree->setColumnCount(2);
    KontTree->setHeaderLabels({QStringLiteral("Наименование"), QStringLiteral("Слой")});
    KontTree->header()->resizeSection(kCapCol, 300);
    KontTree->header()->resizeSection(kLayerCol, 150);
    // The header emits sectionClicked, which drives the sorting below, only while its sections are
    // clickable.
    KontTree->header()->setSectionsClickable(true);
    KontTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    KontTree->setContextMenuPolicy(Qt::ActionsContextMenu);

    ToRootAction = new QAction(QStringLiteral("Перенести в корень"), KontTree);
    ExpandAction = new QAction(QStringLiteral("Развернуть все"), KontTree);
    CollapseAction = new QAction(QStringLiteral("Свернуть все"), KontTree);
    KontTree->addActions({ToRootAction, ExpandAction, CollapseAction});
    connect(ToRootAction, &QAction::triggered, this, [this] { MoveToRoot(); });
    connect(ExpandAction, &QAction::triggered, KontTree, &QTreeWidget::expandAll);
    connect(CollapseAction, &QAction::triggered, KontTree, &QTreeWidget::collapseAll);

    // Takes the member pointer by reference, so that one call both creates the button and stores
    // it in its field.
    const auto button = [this](QPushButton*& b, const char* name, const QString& text, const QString& hint) {
        b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        // Push buttons in a QDialog are auto-default, so without this Enter could press one of
        // them.
        b->setAutoDefault(false);
        b->setMinimumHeight(40);
    };
    button(SelectBtn, "SelectBtn", QStringLiteral("Выбрать"), QStringLiteral("Выбрать текущий контур"));
    button(NewBtn, "NewBtn", QStringLiteral("Новый"), QStringLiteral("Создать новый контур"));
    button(NestedBtn, "NestedBtn", QStringLiteral("Вложенный"), QStringLiteral("Создать вложенный контур"));
    button(EditBtn, "EditBtn", QStringLiteral("Редактировать"), QStringLiteral("Редактировать текущий контур"));
    button(DelBtn, "DelBtn", QStringLiteral("Удалить"), QStringLiteral("Удалить текущий контур"));
    button(PrintBtn, "PrintBtn", QStringLiteral("Печать"), QStringLiteral("Распечатать дерево контуров"));
    connect(SelectBtn, &QPushButton::clicked, this, [this] { SelectBtnClick(); });
    connect(NewBtn, &QPushButton::clicked, this, [this] { NewKontur(false); });
    connect(NestedBtn, &QPushButton::clicked, this, [this] { NewKontur(true); });
    connect(EditBtn, &QPushButton::clicked, this, [this] { EditKontur(); });
    connect(DelBtn, &QPushButton::clicked, this, [this] { DeleteKontur(); });
    connect(PrintBtn, &QPushButton::clicked, this, [this] { PrintKonturs(); });
    // Connected before the tree is filled, so that focusing the active contour in FillKonturTree
    // already sets the buttons and fTag.
    connect(KontTree, &QTreeWidget::currentItemChanged, this, &TKontursForm::CurrentChanged);
    connect(KontTree, &QTreeWidget::itemDoubleClicked, this, [this] { SelectBtnClick(); });
    connect(KontTree->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        // Each click on a header turns the order over, the first one descending.
        fSortOrder =
            column == fSortColumn && fSortOrder == Qt::DescendingOrder ? Qt::AscendingOrder : Qt::DescendingOrder;
        // Stored after the comparison above, which needs the previous column. Clicks on columns 0,
        // 0, 1 sort descending, ascending, descending.
        fSortColumn = column;
        KontTree->sortItems(column, fSortOrder);
    });

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {SelectBtn, NewBtn, NestedBtn, EditBtn, DelBtn, PrintBtn})
        buttons->addWidget(b);
    buttons->addStretch();
    SearchVSTFrame = new TSearchVSTFrame(this);
    auto* treeColumn = new QVBoxLayout;
    treeColumn->addWidget(KontTree, 1);
    treeColumn->addWidget(SearchVSTFrame);
    auto* body = new QHBoxLayout;
    body->addLayout(buttons);
    body->addLayout(treeColumn, 1);
    auto* status = new QStatusBar(this);
    StatusLabel = new QLabel(status);
    status->addWidget(StatusLabel, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(status);

    // Both are read before the first show: showEvent takes the tree's font size from MaxFontSize,
    // and SetNode looks layer captions up in kLayers.
    MaxFontSize = GetMaxKontFontSize();
    for (const auto& [id, caption] : ReadLayerCaptions())
        kLayers.append(TkLayer {id, caption});
}

TKonturNode TKontursForm::Node(const QTreeWidgetItem* item)
{
    // A null item gives the default node. Its Id 0 is the parent id of the root, which NewKontur
    // and DeleteKontur count on. Its IsEnabled is true, so the commands test the item for null
    // before they test the flag.
    return item ? item->data(kCapCol, kNodeRole).value<TKonturNode>() : TKonturNode {};
}

QTreeWidgetItem* TKontursForm::ItemOf(int id) const
{
    // Walks the whole tree. It serves to find an item again when an id has been kept across a
    // dialog or a refill.
    for (QTreeWidgetItemIterator it(KontTree); *it; ++it)
        if (Node(*it).Id == id)
            return *it;
    return nullptr;
}

QString TKontursForm::LayerCaption(int layer) const
{
    // Zero, negative and unknown ids all end in the caption for no layer.
    if (layer >= 1)
        for (const TkLayer& l : kLayers)
            if (l.Id == layer)
                return l.Caption;
    return QStringLiteral("Не задан");
}

int TKontursForm::Level(const QTreeWidgetItem* item) const
{
    // Counts the ancestors: a top-level contour is at level 0 and its child at 1. The printed tree
    // counts from 1 instead.
    int level = 0;
    for (const QTreeWidgetItem* p = item ? item->parent() : nullptr; p; p = p->parent())
        ++level;
    return level;
}

// The item must already hang in its place, because its depth picks the font and colour from
// KontViews. That is why a move runs this again for the whole subtree.
void TKontursForm::SetNode(QTreeWidgetItem* item, const TKonturNode& node)
{
    item->setData(kCapCol, kNodeRole, QVariant::fromValue(node));
    item->setText(kCapCol, node.Caption);
    item->setText(kLayerCol, LayerCaption(node.Layer));
    QFont font(QStringLiteral("MS Sans Serif"), 8);
    QColor color = Qt::black;
    const int level = Level(item);
    if (ParamSet.PrintOpt.KontLevels && level < KontViews.size()) {
        const TKontView& v = KontViews[level];
        font = QFont(v.FontName, v.FontSize);
        color = ColorToQColor(v.FontColor);
    }
    // Comes after the level colour, so that grey wins for a contour closed to the user.
    if (!node.IsEnabled)
        color = Qt::gray;
    // The underline marks the current item, so both the item left and the item entered need
    // redrawing when the focus moves.
    font.setUnderline(item == KontTree->currentItem());
    for (int c : {kCapCol, kLayerCol}) {
        item->setFont(c, font);
        item->setForeground(c, color);
    }
}

// Sets the buttons by the rights alone. CurrentChanged later narrows DelBtn and EditBtn by the
// contour in focus as well.
void TKontursForm::ReadRights()
{
    accNew = Access("Dat_Kont_New");
    accDel = Access("Dat_Kont_Del");
    accEdit = Access("Dat_Kont_Edit");
    accNewAcc = Access("Dat_Kont_New_Acc") == 2;
    NewBtn->setEnabled(accNew == 2);
    NestedBtn->setEnabled(accNew == 2);
    DelBtn->setEnabled(accDel == 2);
    EditBtn->setEnabled(accEdit == 2);
}

void TKontursForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The loading below runs once; a later show of the same window keeps its tree, focus and
    // rights.
    if (fShown)
        return;
    fShown = true;
    SearchVSTFrame->SetParTree(KontTree);
    // Has to come before FillKonturTree: focusing the active contour there runs CurrentChanged,
    // which reads accDel and accEdit.
    ReadRights();
    FillKonturTree();
    SelectedKontur = -1;
    QFont f = KontTree->font();
    f.setPointSize(MaxFontSize == -1 ? 8 : MaxFontSize);
    KontTree->setFont(f);
}

void TKontursForm::FillKonturTree()
{
    const TWaitScope wait;
    KontTree->setUpdatesEnabled(false);
    // Painting is switched back on by a destructor, so that it also happens when a server call
    // throws.
    struct TRestore
    {
        QTreeWidget* tree;
        ~TRestore() { tree->setUpdatesEnabled(true); }
    } restore {KontTree};
    KontTree->clear();
    TClientDataSet& ds = *Dm->cdsPotrSystem;
    // The data set is shared with the printed tree, so it is closed before the new request and
    // again once the rows are read.
    ds.Close();
    int model = ActiveObjectId;
    int role = UserRoleId;
    ServerCalls::KonturList(*Dm->SConnection1, model, role, 1);
    ds.Open();
    // The nested contours of each parent in arrival order.
    QHash<int, QList<TKonturNode>> children;
    QList<TKonturNode> top;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        TKonturNode n;
        n.Id = ds.FieldByName(QStringLiteral("Id"))->AsInteger();
        const int from = ds.FieldByName(QStringLiteral("IdFrom"))->AsInteger();
        // With AllKontursAllowed set every contour is open; otherwise a contour needs an IdKon
        // above zero.
        n.IsEnabled = AllKontursAllowed || ds.FieldByName(QStringLiteral("IdKon"))->AsInteger() > 0;
        n.Caption = ds.FieldByName(QStringLiteral("Caption"))->AsString();
        n.Layer = ds.FieldByName(QStringLiteral("IdLayer"))->AsInteger();
        if (from == 0)
            top.append(n);
        else
            children[from].append(n);
    }
    ds.Close();
    int count = 0;
    QTreeWidgetItem* active = nullptr;
    QSet<int> placed;
    // Depth first; a contour is placed once, so that a list with a cycle cannot loop.
    std::function<void(QTreeWidgetItem*, const TKonturNode&)> add = [&](QTreeWidgetItem* parent, const TKonturNode& n) {
        if (placed.contains(n.Id))
            return;
        placed.insert(n.Id);
        // Attached to its parent before SetNode runs, since SetNode measures the depth through
        // parent().
        QTreeWidgetItem* item = parent ? new TKonturItem(parent) : new TKonturItem(KontTree);
        SetNode(item, n);
        ++count;
        if (n.Id == ActiveKontur.Id)
            active = item;
        for (const TKonturNode& child : children.value(n.Id))
            add(item, child);
    };
    // The walk starts from the contours whose IdFrom is 0. One whose parents do not lead there is
    // neither placed nor counted.
    for (const TKonturNode& n : top)
        add(nullptr, n);
    if (active) {
        KontTree->clearSelection();
        FocusItem(active);
    }
    StatusLabel->setText(QStringLiteral("Всего контуров: ") + QString::number(count));
}

void TKontursForm::FocusItem(QTreeWidgetItem* item)
{
    KontTree->setCurrentItem(item);
    // QTreeView expands collapsed parents when it scrolls to an item, so a nested contour becomes
    // visible too.
    if (item)
        KontTree->scrollToItem(item);
}

void TKontursForm::CurrentChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    // The current item has already changed when the signal arrives, so redrawing the previous one
    // removes its underline.
    if (previous)
        SetNode(previous, Node(previous));
    if (!current)
        return;
    SetNode(current, Node(current));
    const TKonturNode n = Node(current);
    // Kept when the current item later becomes null, so Tag goes on naming the contour focused
    // last.
    fTag = n.Id;
    SelectBtn->setEnabled(n.IsEnabled);
    DelBtn->setEnabled(n.IsEnabled && accDel == 2);
    EditBtn->setEnabled(n.IsEnabled && accEdit == 2);
}

int TKontursForm::PickedKontur() const
{
    const QTreeWidgetItem* item = KontTree->currentItem();
    return item && Node(item).IsEnabled ? Node(item).Id : -1;
}

QString TKontursForm::GetFocuseName() const
{
    return Node(KontTree->currentItem()).Caption;
}

void TKontursForm::SelectBtnClick()
{
    QTreeWidgetItem* item = KontTree->currentItem();
    // A double click comes here without passing the button, so its disabled state is not enough.
    if (!item || !Node(item).IsEnabled)
        return;
    const TKonturNode n = Node(item);
    // A picker changes neither the active contour nor the Selected fields. Otherwise the choice is
    // left in SelectedKontur and KonturCaption, and DoSelectKontur decides whether it also becomes
    // the active contour.
    if (!fPicker) {
        if (DoSelectKontur)
            SetKontur(n.Id, n.Caption);
        SelectedKontur = n.Id;
        KonturCaption = n.Caption;
    }
    accept();
}

// Saves the layer by editing the row that ParamRow requests into cdsSpisok: Post completes the
// edit and ApplyUpdates sends it, a result above zero counting as failure. Errors derived from
// std::exception end in a message here, so the callers carry on.
void TKontursForm::StoreLayer(int id, const QString& caption, int layer)
{
    try {
        TClientDataSet& spisok = *Dm->cdsSpisok;
        spisok.Close();
        KonturCalls::ParamRow(id, caption);
        spisok.Open();
        spisok.Edit();
        spisok.FieldByName(QStringLiteral("IdLayer"))->SetAsInteger(layer);
        spisok.Post();
        if (spisok.ApplyUpdates(-1) > 0)
            throw EDataSetError(QString());
    } catch (const std::exception&) {
        ShowMessageBox(QStringLiteral("Ошибка при сохранении параметров энергоэффективности"), this);
    }
}

void TKontursForm::NewKontur(bool nested)
{
    if (accNew != 2)
        return;
    TKonEditForm dlg(this);
    dlg.setWindowTitle(QStringLiteral("Новый контур"));
    dlg.ForThisRoleCBox->setEnabled(accNewAcc);
    dlg.FillLayers();
    if (ExecModal(dlg) != QDialog::Accepted)
        return;
    QTreeWidgetItem* focused = KontTree->currentItem();
    // A nested contour goes under the current one, a plain new one beside it. With B under A and B
    // current, nested gives parent B and plain gives A. With nothing current, both go to the root.
    QTreeWidgetItem* parentItem = nested ? focused : (focused ? focused->parent() : nullptr);
    const int parent = Node(parentItem).Id;
    const QString caption = dlg.CaptionEdit->text();
    // Without the right to set the access, scope 0, the current role, is sent whatever the dialog
    // holds.
    const int id = KonturCalls::Insert(parent, caption, accNewAcc ? dlg.AccessScope() : 0);
    if (id <= 0) {
        ShowMessageBox(QStringLiteral("Сервер отказал в создании контура!"), this);
        return;
    }
    QTreeWidgetItem* item = parentItem ? new TKonturItem(parentItem) : new TKonturItem(KontTree);
    SetNode(item, TKonturNode {id, 0, true, caption, dlg.Layer()});
    KontTree->clearSelection();
    FocusItem(item);
    // Insert takes no layer, so the layer is stored by a second call once the id is known.
    StoreLayer(id, caption, dlg.Layer());
}

void TKontursForm::EditKontur()
{
    QTreeWidgetItem* item = KontTree->currentItem();
    if (!item || accEdit != 2 || !Node(item).IsEnabled)
        return;
    TKonturNode n = Node(item);
    TKonEditForm dlg(this);
    dlg.setWindowTitle(QStringLiteral("Редактирование контура"));
    dlg.CaptionEdit->setText(n.Caption);
    // Rename sends only the id and the caption, so the access scope cannot be changed here.
    dlg.ForThisRoleCBox->setEnabled(false);
    dlg.FillLayers();
    dlg.SetLayer(n.Layer);
    if (ExecModal(dlg) != QDialog::Accepted)
        return;
    KonturCalls::Rename(n.Id, dlg.CaptionEdit->text());
    // The node changes only once the server took the new caption.
    n.Caption = dlg.CaptionEdit->text();
    n.Layer = dlg.Layer();
    // Looked up again by id, because the first pointer was taken before the modal dialog ran its
    // event loop.
    item = ItemOf(n.Id);
    if (item)
        SetNode(item, n);
    StoreLayer(n.Id, n.Caption, n.Layer);
    // The active contour is set again so that its new caption takes effect there too.
    if (n.Id == ActiveKontur.Id)
        SetKontur(n.Id, n.Caption);
}

void TKontursForm::DeleteKontur()
{
    QTreeWidgetItem* item = KontTree->currentItem();
    if (!item || accDel != 2 || !Node(item).IsEnabled)
        return;
    const TKonturNode n = Node(item);
    // Kept as an id, since FillKonturTree destroys the items. It is 0 for a top-level contour.
    const int parent = Node(item->parent()).Id;
    // Asked before the confirmation, so that the user is not questioned about a contour that holds
    // elements (1) or nested contours (2).
    switch (KonturCalls::CheckDelete(n.Id)) {
    case 1:
        Request(QStringLiteral("Данный контур содержит элементы схемы! Удаление не возможно!"), true, false);
        return;
    case 2:
        Request(QStringLiteral("Данный контур содержит вложенные контура! Удаление невозможно!"), true, false);
        return;
    default:
        break;
    }
    if (!Request(QStringLiteral("Удалить контур - ") + n.Caption + QStringLiteral("?")))
        return;
    try {
        KonturCalls::Delete(n.Id);
    } catch (const ERemoteError& e) {
        ShowMessageBox(QStringLiteral("Сервер отказал в удалении контура: ") + e.Message(), this);
        return;
    }
    // The tree is listed again, so that it shows what the server kept.
    FillKonturTree();
    KontTree->clearSelection();
    // The focus goes to the former parent. If there was none or it is no longer listed, the first
    // top-level contour gets it; an empty tree is left without focus.
    if (QTreeWidgetItem* p = parent > 0 ? ItemOf(parent) : nullptr) {
        FocusItem(p);
        p->setSelected(true);
    } else if (KontTree->topLevelItemCount() > 0) {
        FocusItem(KontTree->topLevelItem(0));
        KontTree->topLevelItem(0)->setSelected(true);
    }
}

void TKontursForm::PrintKonturs()
{
    // The preview is a window of its own beside the contour window, open until the user closes it.
    const QPointer<TPreviewForm> preview = OpenPreviewWindow(QStringLiteral("Структура контуров"), this);
    TKontPrintForm print(MaxFontSize);
    {
        const TWaitScope wait;
        // Lets the preview window paint before Build occupies the thread. The user may close the
        // window during this call, so the guarded pointer is tested before use.
        QCoreApplication::processEvents();
        print.Build();
    }
    // Closed meanwhile: nothing to show the pages in.
    if (preview)
        preview->Preview(print.Report());
}

// Moving a contour changes only the tree's structure, which the edit right governs: a contour
// closed to the user's role (grey) is dragged, dropped on and moved to the root like any other.
bool TKontursForm::CanDrag(const QTreeWidgetItem* item) const
{
    return item && accEdit == 2;
}

bool TKontursForm::AcceptsDrop(const QTreeWidgetItem* dragged, const QTreeWidgetItem* target) const
{
    return CanDrag(dragged) && target && target != dragged;
}

void TKontursForm::DropKontur(QTreeWidgetItem* dragged, QTreeWidgetItem* target)
{
    if (!AcceptsDrop(dragged, target))
        return;
    const TKonturNode moved = Node(dragged);
    // Climbs from the target to the root, the target included. With A > B > C, dropping A on C
    // meets C, B and then A and is refused, because A would end up below itself.
    for (const QTreeWidgetItem* p = target; p; p = p->parent()) {
        if (Node(p).Id == moved.Id) {
            ShowMessageBox(
                QStringLiteral("Перемещение в дочерний контур запрещено ввиду нарушения структуры дерева контуров!"),
                this);
            return;
        }
    }
    if (!Request(QStringLiteral("Перемещение контура ") + moved.Caption + QStringLiteral("! Продолжить?")))
        return;
    const int targetId = Node(target).Id;
    try {
        KonturCalls::Move(moved.Id, targetId);
    } catch (const ERemoteError&) {
        ShowMessageBox(kTreeEditError, this);
        return;
    }
    // Both items are found again by id, as the question above ran its own event loop after the
    // pointers were taken.
    QTreeWidgetItem* item = ItemOf(moved.Id);
    QTreeWidgetItem* to = ItemOf(targetId);
    if (!item || !to)
        return;
    QTreeWidgetItem* from = item->parent();
    // Taking an item out hands it over with its subtree intact; addChild gives it back to the tree
    // as the target's last child.
    item = from ? from->takeChild(from->indexOfChild(item))
                : KontTree->takeTopLevelItem(KontTree->indexOfTopLevelItem(item));
    to->addChild(item);
    // The depth decides the fonts, so the moved contour and its descendants are drawn again. The
    // iterator would run on past the subtree, so the level test stops it: for an item at level 1,
    // levels 2 and deeper pass and the next item at 1 or 0 ends the loop.
    for (QTreeWidgetItemIterator it(item); *it && (*it == item || Level(*it) > Level(item)); ++it)
        SetNode(*it, Node(*it));
    FocusItem(item);
}

void TKontursForm::MoveToRoot()
{
    // The menu action stays enabled whatever the rights are, so here the user is told why nothing
    // happens.
    if (accEdit != 2) {
        ShowMessageBox(QStringLiteral("Данная функция закрыта администратором!"), this);
        return;
    }
    QTreeWidgetItem* item = KontTree->currentItem();
    if (!CanDrag(item))
        return;
    const TKonturNode n = Node(item);
    if (!Request(QStringLiteral("Перемещение контура ") + n.Caption + QStringLiteral(" в корень дерева. Продолжить?")))
        return;
    try {
        // Parent 0 stands for the root, as in the listing.
        KonturCalls::Move(n.Id, 0);
    } catch (const ERemoteError&) {
        ShowMessageBox(kTreeEditError, this);
        return;
    }
    QTreeWidgetItem* from = item->parent();
    // A contour that was already at the top keeps its place in the tree.
    if (!from)
        return;
    item = from->takeChild(from->indexOfChild(item));
    KontTree->addTopLevelItem(item);
    // The item is now at level 0, so everything deeper that follows it belongs to its subtree.
    for (QTreeWidgetItemIterator it(item); *it && (*it == item || Level(*it) > 0); ++it)
        SetNode(*it, Node(*it));
    FocusItem(item);
}

IKontursFormService& KontursFormServiceInstance()
{
    // Created at the first call and kept until the program ends, so the returned reference stays
    // valid.
    static TKontursFormService service;
    return service;
}
