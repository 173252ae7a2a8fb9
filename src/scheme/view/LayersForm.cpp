/*
 * Lists the model's layers in a three-column tree and sends each change to the server as it is
 * made, with no separate save step. Server traffic goes through CallLayers, where an operation
 * number picks the action. Each item holds a TLayerNode, which SetNode keeps in step with the
 * visible text and icons. The fFilling flag tells the program's own writes from the user's, since
 * both raise itemChanged. AccLayers, read in the constructor, governs adding, deleting and
 * editing.
 */
#include "scheme/view/LayersForm.h"

#include "platform/remote/ClientDataSet.h"
#include "platform/remote/RemoteError.h"
#include "platform/remote/SocketConnection.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"
#include "shell/CommandState.h"
#include "shell/Layers.h"
#include "shell/RequestForm.h"
#include "shell/ServerCalls.h"
#include "shell/WaitForm.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kCapCol = 0;
constexpr int kVisCol = 1;
constexpr int kLockCol = 2;
constexpr int kNodeRole = Qt::UserRole;

// Operation 1 lists the layers, 2 adds one, 4 stores one and 5 deletes one. Locked comes before
// visible in the arguments. The layer is taken by reference, so callers pass a local variable.
TRemoteValue CallLayers(
    int& layer, int operation, const QString& text, const TRemoteValue& locked, const TRemoteValue& visible)
{
    if (!Dm || !Dm->SConnection1)
        throw EDataSetError(QStringLiteral("Нет соединения с сервером приложений"));
    int model = ActiveObjectId;
    return ServerCalls::EditLayer(*Dm->SConnection1, model, layer, operation, text, locked, visible);
}

class TLayersFormService final : public ILayersFormService
{
public:
    bool ShowLayersForm() override
    {
        TLayersForm form;
        form.exec();
        return true;
    }
};

} // namespace

TLayersForm::TLayersForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LayersForm"));
    setWindowTitle(QStringLiteral("Слои"));
    resize(400, 265);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    LayersTree = new QTreeWidget(this);
    LayersTree->setObjectName(QStringLiteral("LayersTree"));
    LayersTree->setRootIsDecorated(false);
    LayersTree->setColumnCount(3);
    LayersTree->setHeaderLabels({QStringLiteral("Наименование"), QStringLiteral("Вид."), QStringLiteral("Блок.")});
    LayersTree->header()->resizeSection(kCapCol, 275);
    // No built-in trigger opens an editor, so editing starts in StartEdit, where AccLayers is
    // checked.
    LayersTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // An item view receives its mouse events at the viewport, so the filter sits there and not on
    // the tree.
    LayersTree->viewport()->installEventFilter(this);

    AddBtn = new QPushButton(QStringLiteral("Добавить"), this);
    AddBtn->setObjectName(QStringLiteral("AddBtn"));
    AddBtn->setToolTip(QStringLiteral("Добавить новый слой"));
    DelBtn = new QPushButton(QStringLiteral("Удалить"), this);
    DelBtn->setObjectName(QStringLiteral("DelBtn"));
    DelBtn->setToolTip(QStringLiteral("Удалить текущий слой"));
    AccLayers = LayersEditAllowed();
    AddBtn->setEnabled(AccLayers);
    DelBtn->setEnabled(AccLayers);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(AddBtn);
    buttons->addWidget(DelBtn);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LayersTree);
    layout->addLayout(buttons);

    connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtnClick(); });
    connect(DelBtn, &QPushButton::clicked, this, [this] { DelBtnClick(); });
    connect(LayersTree, &QTreeWidget::itemChanged, this, &TLayersForm::CaptionEdited);
    connect(LayersTree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int column) {
        // The press must have landed on the item that was already current, so a first click on
        // another row only selects it.
        if (!fPressOnFocused || item != LayersTree->currentItem())
            return;
        // StartEdit takes the item that is current when the timer fires. With this as the context,
        // the call is dropped if the dialog is destroyed first.
        QTimer::singleShot(100, this, [this, column] { StartEdit(column); });
    });
    connect(LayersTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*, int column) {
        if (column == kVisCol || column == kLockCol)
            StartEdit(column);
    });
}

TLayerNode TLayersForm::Node(const QTreeWidgetItem* item)
{
    return item ? item->data(kCapCol, kNodeRole).value<TLayerNode>() : TLayerNode {};
}

void TLayersForm::SetNode(QTreeWidgetItem* item, const TLayerNode& node)
{
    // The old value is put back instead of false, because LoadLayerList calls this with the flag
    // already set and needs it to stay set for the rest of the rows.
    const bool filling = fFilling;
    fFilling = true;
    item->setData(kCapCol, kNodeRole, QVariant::fromValue(node));
    item->setText(kCapCol, node.Cap);
    // Glyphs 3 and 2 show visible and hidden; 1 and 0 below show locked and unlocked.
    item->setIcon(kVisCol, LayerGlyph(node.IsVis ? 3 : 2));
    item->setIcon(kLockCol, LayerGlyph(node.IsLock ? 1 : 0));
    item->setForeground(kCapCol, Qt::black);
    // Without this flag editItem would not open an editor for the caption.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    fFilling = filling;
}

void TLayersForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (fShown)
        return;
    fShown = true;
    try {
        LoadLayerList();
    } catch (const ERemoteError& e) {
        ShowMessageBox(e.Message(), this);
    }
}

void TLayersForm::LoadLayerList()
{
    const TWaitScope wait;
    LayersTree->setUpdatesEnabled(false);
    fFilling = true;
    // Restores the flag and the painting even when the server call throws; otherwise later caption
    // edits would be ignored.
    struct TRestore
    {
        TLayersForm* f;
        ~TRestore()
        {
            f->fFilling = false;
            f->LayersTree->setUpdatesEnabled(true);
        }
    } restore {this};
    LayersTree->clear();
    TClientDataSet& ds = *Dm->cdsDop;
    ds.Close();
    int layer = 0;
    CallLayers(layer, 1, QString(), 0, 0);
    ds.Open();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        TLayerNode node;
        node.Id = ds.FieldByName(QStringLiteral("Id"))->AsInteger();
        node.Cap = ds.FieldByName(QStringLiteral("Cap"))->AsString();
        node.IsVis = ds.FieldByName(QStringLiteral("IsVisible"))->AsInteger() == 1;
        node.IsLock = ds.FieldByName(QStringLiteral("IsLocked"))->AsInteger() == 1;
        SetNode(new QTreeWidgetItem(LayersTree), node);
    }
    ds.Close();
}

void TLayersForm::StoreNode(const TLayerNode& node)
{
    int layer = node.Id;
    CallLayers(layer, 4, node.Cap, TRemoteValue::Bool16(node.IsLock), TRemoteValue::Bool16(node.IsVis));
}

void TLayersForm::StartEdit(int column)
{
    if (!AccLayers)
        return;
    QTreeWidgetItem* item = LayersTree->currentItem();
    if (!item)
        return;
    if (column == kCapCol) {
        // Only opens the editor. The new text arrives later through itemChanged, and CaptionEdited
        // stores it.
        LayersTree->editItem(item, kCapCol);
        return;
    }
    TLayerNode node = Node(item);
    if (column == kVisCol)
        node.IsVis = !node.IsVis;
    else if (column == kLockCol)
        node.IsLock = !node.IsLock;
    else
        return;
    SetNode(item, node);
    try {
        StoreNode(node);
    } catch (const ERemoteError& e) {
        ShowMessageBox(e.Message(), this);
    }
}

void TLayersForm::CaptionEdited(QTreeWidgetItem* item, int column)
{
    // Leaves out the writes made by SetNode, the one below included. Without the flag, filling the
    // list would send layers straight back to the server.
    if (fFilling || column != kCapCol || !item)
        return;
    TLayerNode node = Node(item);
    // At this point the new caption exists only as the item's text; the stored node still has the
    // old one.
    node.Cap = item->text(kCapCol);
    SetNode(item, node);
    try {
        StoreNode(node);
    } catch (const ERemoteError& e) {
        ShowMessageBox(e.Message(), this);
    }
}

void TLayersForm::AddBtnClick()
{
    if (!AccLayers)
        return;
    const QString caption = QStringLiteral("Новый слой");
    try {
        int layer = -1;
        // There is no id to send yet, so -1 is passed and the new id is taken from the result.
        // Locked 0 and visible 1 match the node shown below.
        const int id = CallLayers(layer, 2, caption, 0, 1).ToInt();
        auto* item = new QTreeWidgetItem(LayersTree);
        SetNode(item, TLayerNode {id, caption, true, false});
    } catch (const ERemoteError& e) {
        ShowMessageBox(e.Message(), this);
    }
}

void TLayersForm::DelBtnClick()
{
    if (!AccLayers)
        return;
    QTreeWidgetItem* item = LayersTree->currentItem();
    if (!item)
        return;
    if (!Request(QStringLiteral("Удаление текущего слоя! Продолжить?")))
        return;
    try {
        int layer = Node(item).Id;
        // The list is read again on result 0, while 1, 2 and 10 leave it as it is and give the
        // reason.
        switch (CallLayers(layer, 5, QString(), 0, 0).ToInt()) {
        case 0:
            LoadLayerList();
            break;
        case 1:
            ShowMessageBox(QStringLiteral("Невозможно удаление базового слоя!"), this);
            break;
        case 2:
            ShowMessageBox(QStringLiteral("Невозможно удаление слоя, в котором присутствуют элементы!"), this);
            break;
        case 10:
            ShowMessageBox(QStringLiteral("Ошибка выполнения запроса!"), this);
            break;
        default:
            break;
        }
    } catch (const ERemoteError& e) {
        ShowMessageBox(e.Message(), this);
    }
}

bool TLayersForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == LayersTree->viewport() && event->type() == QEvent::MouseButtonPress) {
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        QTreeWidgetItem* item = LayersTree->itemAt(pos);
        // The filter sees the press before the tree does, so currentItem is still the one from
        // before this click. The event itself is passed on.
        fPressOnFocused = item && item == LayersTree->currentItem();
    }
    return QDialog::eventFilter(watched, event);
}

ILayersFormService& LayersFormServiceInstance()
{
    static TLayersFormService service;
    return service;
}
