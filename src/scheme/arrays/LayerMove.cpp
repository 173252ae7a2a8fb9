#include "scheme/arrays/LayerMove.h"

#include "platform/remote/RemoteError.h"
#include "platform/remote/SocketConnection.h"
#include "scheme/arrays/SchemArrayRegistry.h"
#include "scheme/objects/SchemObject.h"
#include "shell/ClientDataModul.h"
#include "shell/ServerCalls.h"

#include <array>
#include <exception>

namespace {

// The arrays whose selection moves with operation 12, in the order the ids go.
constexpr auto kElementKinds = ObjKindsInOrder<&TObjKind::LayerMoveOrder>();

// ",id,id..." of the selected elements of one array.
void SetLayerOfSelected(TObjType kind, int layer)
{
    const int n = SchemArrayLength(kind);
    for (int i = 0; i < n; ++i) {
        TSchemObject* o = SchemArrayObjectAt(kind, i);
        if (o && o->IsSelected())
            o->SetIdLayer(layer);
    }
}

void CallLayers(int operation, QString ids)
{
    if (!Dm || !Dm->SConnection1)
        throw EDataSetError(QStringLiteral("Нет соединения с сервером приложений"));
    int model = ActiveObjectId;
    int layer = ActiveLayerId;
    ServerCalls::MoveToLayer(*Dm->SConnection1, model, layer, operation, ids);
}

class TLayerMoveService final : public ILayerMoveService
{
public:
    bool AnySelected() override
    {
        // Geodetic marks and cadastral plots do not move, yet they are a selection.
        return !SelectedIdList(kElementKinds).isEmpty() || !SelectedIdList({obTxt, obGeoLab, obKadastr}).isEmpty();
    }

    void MoveSelectedToLayer() override
    {
        // An element takes the layer in memory only once the server has accepted the move, so
        // that the scheme never shows a layer the server does not hold; a refusal goes on to
        // the caller.
        const QString ids = SelectedElementIds();
        if (!ids.isEmpty())
            CallLayers(12, ids);
        for (TObjType kind : kElementKinds)
            SetLayerOfSelected(kind, ActiveLayerId);
        const QString texts = SelectedTextIds();
        if (!texts.isEmpty())
            CallLayers(13, texts);
        SetLayerOfSelected(obTxt, ActiveLayerId);
    }
};

} // namespace

QString SelectedElementIds()
{
    return SelectedIdList(kElementKinds);
}

QString SelectedTextIds()
{
    return SelectedIdList({obTxt});
}

ILayerMoveService& LayerMoveServiceInstance()
{
    static TLayerMoveService service;
    return service;
}
