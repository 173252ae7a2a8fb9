/*
 * Holds the layers of the active model in a combo box and mirrors their flags in two global id
 * lists, one of visible layers and one of unlocked layers. LoadLayers rebuilds the box and both
 * lists from the server; showing, hiding and toggling then change them in memory only.
 * SaveLayerSettings sends the box's flags back, merged into a byte blob that also carries the
 * settings of other models. Every server exchange here reuses the data set cdsDop, so it is closed
 * before each request and again once its rows are used.
 */
#include "shell/Layers.h"

#include "platform/remote/ClientDataSet.h"
#include "platform/remote/RemoteError.h"
#include "platform/remote/SocketConnection.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"
#include "shell/MainCForm.h"
#include "shell/ServerCalls.h"
#include "shell/WaitForm.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QSignalBlocker>
#include <QtEndian>

QList<int> VisibleLayers;
QList<int> UnlockedLayers;

namespace {

// Two 32-bit ids and two flag bytes, 4 + 4 + 1 + 1. Stored blobs have this layout, so reader and
// writer must change together.
constexpr int kEntrySize = 10;
constexpr int kRecRole = Qt::UserRole;

TSocketConnection& Connection()
{
    if (!Dm || !Dm->SConnection1)
        throw EDataSetError(QStringLiteral("Нет соединения с сервером приложений"));
    return *Dm->SConnection1;
}

void RepaintBox(QComboBox& box)
{
    box.update();
    if (QAbstractItemView* v = box.view())
        v->viewport()->update();
}

} // namespace

// ---------------------------------------------------------------------------
// The settings blob

QList<TLayerDop> ReadLayerBlob(const QByteArray& blob)
{
    QList<TLayerDop> list;
    const auto* p = reinterpret_cast<const uchar*>(blob.constData());
    // A trailing piece shorter than an entry cannot be a layer: it is dropped,
    // so that the blob is whole again after the next save.
    for (qsizetype pos = 0; pos + kEntrySize <= blob.size(); pos += kEntrySize) {
        TLayerDop e;
        e.IdObject = qFromLittleEndian<qint32>(p + pos);
        e.Id = qFromLittleEndian<qint32>(p + pos + 4);
        e.IsVis = p[pos + 8];
        e.IsLock = p[pos + 9];
        list.append(e);
    }
    return list;
}

QByteArray WriteLayerBlob(const QList<TLayerDop>& entries)
{
    QByteArray blob(entries.size() * kEntrySize, '\0');
    auto* p = reinterpret_cast<uchar*>(blob.data());
    for (const TLayerDop& e : entries) {
        qToLittleEndian<qint32>(e.IdObject, p);
        qToLittleEndian<qint32>(e.Id, p + 4);
        p[8] = e.IsVis;
        p[9] = e.IsLock;
        p += kEntrySize;
    }
    return blob;
}

// Entries of other models pass through untouched, while those of this model are dropped and
// rebuilt from the items. Only a departure from visible and unlocked is stored: with layer 5
// visible and unlocked and layer 6 hidden and unlocked, the single entry written is {model, 6, 0,
// 0}. A layer switched back to the default thus loses its old entry.
QByteArray MergeLayerSettings(const QByteArray& stored, int model, const QList<TLayerRec>& items)
{
    QList<TLayerDop> entries;
    for (const TLayerDop& e : ReadLayerBlob(stored))
        if (e.IdObject != model)
            entries.append(e);
    for (const TLayerRec& r : items)
        if (!r.IsVis || r.IsLock)
            entries.append({model, r.Id, quint8(r.IsVis ? 1 : 0), quint8(r.IsLock ? 1 : 0)});
    return WriteLayerBlob(entries);
}

// ---------------------------------------------------------------------------
// The box's items

TLayerRec LayerRecAt(const QComboBox& box, int index)
{
    return box.itemData(index, kRecRole).value<TLayerRec>();
}

void SetLayerRecAt(QComboBox& box, int index, const TLayerRec& rec)
{
    box.setItemData(index, QVariant::fromValue(rec), kRecRole);
}

int LayerIndexOf(const QComboBox& box, int layerId)
{
    for (int i = 0; i < box.count(); ++i)
        if (LayerRecAt(box, i).Id == layerId)
            return i;
    return -1;
}

// Null until the main window exists; callers then skip the box.
QComboBox* MainLayerBox()
{
    return MainCForm ? MainCForm->LayerCB : nullptr;
}

// ---------------------------------------------------------------------------
// Loading, showing and hiding

void LoadLayers(QComboBox& box)
{
    // Cleared before the server is asked, so a failed request leaves no layers of the previous
    // model behind.
    ActiveLayerId = -1;
    VisibleLayers.clear();
    UnlockedLayers.clear();
    {
        const QSignalBlocker block(box);
        box.clear();
    }
    TClientDataSet& ds = *Dm->cdsDop;
    ds.Close();
    int model = ActiveObjectId;
    ServerCalls::LayerList(Connection(), model);
    ds.Open();
    {
        const QSignalBlocker block(box);
        for (ds.First(); !ds.Eof(); ds.Next()) {
            TLayerRec rec;
            rec.Id = ds.FieldByName(QStringLiteral("Id"))->AsInteger();
            // Only the value 1 sets a flag; anything else reads as hidden, or as unlocked below.
            rec.IsVis = ds.FieldByName(QStringLiteral("IsVisible"))->AsInteger() == 1;
            rec.IsLock = ds.FieldByName(QStringLiteral("IsLocked"))->AsInteger() == 1;
            box.addItem(ds.FieldByName(QStringLiteral("Cap"))->AsString(), QVariant::fromValue(rec));
            if (rec.IsVis)
                VisibleLayers.append(rec.Id);
            if (!rec.IsLock)
                UnlockedLayers.append(rec.Id);
        }
        // The first layer becomes the active one; for a model without layers ActiveLayerId stays
        // -1.
        if (box.count() > 0) {
            box.setCurrentIndex(0);
            ActiveLayerId = LayerRecAt(box, 0).Id;
        }
    }
    ds.Close();
}

QList<QPair<int, QString>> ReadLayerCaptions()
{
    TClientDataSet& ds = *Dm->cdsDop;
    ds.Close();
    int model = ActiveObjectId;
    ServerCalls::LayerList(Connection(), model);
    ds.Open();
    QList<QPair<int, QString>> list;
    for (ds.First(); !ds.Eof(); ds.Next())
        list.append(
            {ds.FieldByName(QStringLiteral("Id"))->AsInteger(), ds.FieldByName(QStringLiteral("Cap"))->AsString()});
    ds.Close();
    return list;
}

void LoadLayers()
{
    if (QComboBox* box = MainLayerBox())
        LoadLayers(*box);
}

// The early return keeps an id from entering the list twice, which matters because HideLayer
// removes a single occurrence. The list changes even when the box does not hold the layer.
void ShowLayer(int layerId)
{
    if (VisibleLayers.contains(layerId))
        return;
    VisibleLayers.append(layerId);
    if (QComboBox* box = MainLayerBox()) {
        const int i = LayerIndexOf(*box, layerId);
        if (i >= 0) {
            TLayerRec rec = LayerRecAt(*box, i);
            rec.IsVis = true;
            SetLayerRecAt(*box, i, rec);
        }
        RepaintBox(*box);
    }
}

void HideLayer(int layerId)
{
    VisibleLayers.removeOne(layerId);
    if (QComboBox* box = MainLayerBox()) {
        const int i = LayerIndexOf(*box, layerId);
        if (i >= 0) {
            TLayerRec rec = LayerRecAt(*box, i);
            rec.IsVis = false;
            SetLayerRecAt(*box, i, rec);
        }
        RepaintBox(*box);
    }
}

// The lookup comes first, so a layer missing from the box changes nothing and gives false.
bool SelectKonturLayer(int layerId)
{
    QComboBox* box = MainLayerBox();
    const int i = box ? LayerIndexOf(*box, layerId) : -1;
    if (i < 0)
        return false;
    // Hiding must precede showing: when layerId is already the active layer, the reverse order
    // would leave it hidden.
    HideLayer(ActiveLayerId);
    {
        const QSignalBlocker block(*box);
        box->setCurrentIndex(i);
    }
    ActiveLayerId = layerId;
    ShowLayer(layerId);
    return true;
}

void ToggleLayerVisible(QComboBox& box, int index)
{
    if (index < 0 || index >= box.count())
        return;
    TLayerRec rec = LayerRecAt(box, index);
    rec.IsVis = !rec.IsVis;
    SetLayerRecAt(box, index, rec);
    if (rec.IsVis) {
        if (!VisibleLayers.contains(rec.Id))
            VisibleLayers.append(rec.Id);
    } else {
        VisibleLayers.removeOne(rec.Id);
    }
    RepaintBox(box);
}

void ToggleLayerLocked(QComboBox& box, int index)
{
    if (index < 0 || index >= box.count())
        return;
    TLayerRec rec = LayerRecAt(box, index);
    rec.IsLock = !rec.IsLock;
    SetLayerRecAt(box, index, rec);
    // The list holds unlocked layers, so locking removes the id and unlocking adds it.
    if (!rec.IsLock) {
        if (!UnlockedLayers.contains(rec.Id))
            UnlockedLayers.append(rec.Id);
    } else {
        UnlockedLayers.removeOne(rec.Id);
    }
    RepaintBox(box);
}

// ---------------------------------------------------------------------------
// Saving the user's settings

void SaveLayerSettings(const QComboBox& box)
{
    QList<TLayerRec> items;
    for (int i = 0; i < box.count(); ++i)
        items.append(LayerRecAt(box, i));
    bool failed = false;
    TClientDataSet& ds = *Dm->cdsDop;
    {
        // The scope ends the wait before the failure message below is shown, and also when a
        // server call throws.
        const TWaitScope wait;
        ds.Close();
        ServerCalls::LayerSettings(Connection());
        ds.Open();
        ds.Edit();
        TField* field = ds.FieldByName(QStringLiteral("Layers"));
        // The blob is merged with the row just fetched, so other models' entries are kept as the
        // server has them now.
        field->SetAsBytes(MergeLayerSettings(field->AsBytes(), ActiveObjectId, items));
        ds.Post();
        failed = ds.ApplyUpdates(-1) > 0;
    }
    if (failed)
        ShowMessageBox(QStringLiteral("Проблемы записи настроек слоев!"));
    ds.Close();
}

void SaveLayerSettings()
{
    if (QComboBox* box = MainLayerBox())
        SaveLayerSettings(*box);
}

// ---------------------------------------------------------------------------
// Services

namespace {

class TNoLayerMove : public ILayerMoveService
{
public:
    // With no selection reported, LayerCBChange never offers the move.
    bool AnySelected() override { return false; }
    void MoveSelectedToLayer() override
    {
        ShowMessageBox(QStringLiteral("Перенос элементов в слой недоступен: объектные массивы не подключены"));
    }
};

class TNoLayersForm : public ILayersFormService
{
public:
    bool ShowLayersForm() override
    {
        ShowMessageBox(QStringLiteral("Окно слоев недоступно"));
        // False makes LayerSBClick return without reloading the layers.
        return false;
    }
};

} // namespace

ILayerMoveService& ILayerMoveService::NotRegistered()
{
    static TNoLayerMove none;
    return none;
}

ILayersFormService& ILayersFormService::NotRegistered()
{
    static TNoLayersForm none;
    return none;
}

void MoveSelectedToLayer()
{
    Service<ILayerMoveService>().MoveSelectedToLayer();
}
