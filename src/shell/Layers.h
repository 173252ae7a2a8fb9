#pragma once
// Layers of the active model as the client keeps them: the items of the main
// window's layer box, the lists of visible and unlocked layer ids that the
// scheme objects consult, and the user's layer settings blob on the server
// (which layers the user hid or locked, per model).
//
// Everything here runs on the user-interface thread; server calls are
// synchronous.

#include "platform/core/ServiceRegistry.h"
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QMetaType>
#include <QtGlobal>

class QComboBox;
class QPixmap;

// The object of one item of the layer box; the item's text is the caption.
struct TLayerRec
{
    int Id = 0;
    bool IsVis = true;
    bool IsLock = false;
};
Q_DECLARE_METATYPE(TLayerRec)

// One entry of the layer settings blob.
struct TLayerDop
{
    int IdObject = 0;
    int Id = 0;
    quint8 IsVis = 1;
    quint8 IsLock = 0;
    bool operator==(const TLayerDop&) const = default;
};

// Ids of the visible layers and of the layers that are not locked.
extern QList<int> VisibleLayers;
extern QList<int> UnlockedLayers;

// -- the settings blob: 10-byte entries (model id, layer id, both signed
// 32-bit little-endian; visible byte; locked byte), no header, no count -----
QList<TLayerDop> ReadLayerBlob(const QByteArray& blob);
QByteArray WriteLayerBlob(const QList<TLayerDop>& entries);
// The stored blob with the entries of model replaced by the hidden or locked
// layers of items (in their order); other models' entries keep their order.
QByteArray MergeLayerSettings(const QByteArray& stored, int model, const QList<TLayerRec>& items);

// -- the layer box's items ---------------------------------------------------
TLayerRec LayerRecAt(const QComboBox& box, int index);
void SetLayerRecAt(QComboBox& box, int index, const TLayerRec& rec);
// Index of the first item of that layer, -1 when none.
int LayerIndexOf(const QComboBox& box, int layerId);

// The main window's layer box; nullptr while there is no main window.
QComboBox* MainLayerBox();

// Rebuilds the box, VisibleLayers, UnlockedLayers and ActiveLayerId from the
// server (Layers operation 1 of the active model). The overload without a box
// works on the main window's one.
void LoadLayers(QComboBox& box);
void LoadLayers();
// The active model's layers as (id, caption) in the server's order (Layers operation 1), for
// the lists that offer a layer.
QList<QPair<int, QString>> ReadLayerCaptions();
// Adds the id to VisibleLayers (when missing) and marks its item visible.
void ShowLayer(int layerId);
// Removes the id from VisibleLayers and marks its item hidden.
void HideLayer(int layerId);
// A contour's own layer becomes current when the main window's box holds
// it: the current layer is hidden, the contour's layer selected, made
// ActiveLayerId and shown. Answers whether the box held it.
bool SelectKonturLayer(int layerId);
// Inverts the visibility or the lock of the box item and updates the list.
void ToggleLayerVisible(QComboBox& box, int index);
void ToggleLayerLocked(QComboBox& box, int index);
// Writes the box's hidden and locked layers of the active model into the
// user's settings blob on the server.
void SaveLayerSettings(const QComboBox& box);
void SaveLayerSettings();

// The layer glyphs of the layer box and the layer window: 0 unlocked,
// 1 locked, 2 hidden, 3 visible; 16 x 16 pixels.
QPixmap LayerGlyph(int n);

// -- what the shell needs from the layers above it ---------------------------
// The object arrays: whether anything is selected, and moving the selection
// into the current layer.
class ILayerMoveService
{
public:
    virtual ~ILayerMoveService() = default;
    // The stand-in while none is registered: nothing is selected, and moving
    // says that it is not available.
    static ILayerMoveService& NotRegistered();
    virtual bool AnySelected() = 0;
    // Moves every selected element into ActiveLayerId on the server and in
    // memory. Throws when a server call failed (the memory is changed anyway).
    virtual void MoveSelectedToLayer() = 0;
};

// The layer window, shown modally.
class ILayersFormService
{
public:
    virtual ~ILayersFormService() = default;
    // The stand-in while none is registered: it says that the window is not
    // available.
    static ILayersFormService& NotRegistered();
    // False when no window was shown.
    virtual bool ShowLayersForm() = 0;
};

// Moves the selected elements into the current layer through the registered
// service; without one the stand-in tells the user and moves nothing.
void MoveSelectedToLayer();
