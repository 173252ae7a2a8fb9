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
constexpr std::array<TObjType, 20> kElementKinds = {
    obPotr,
    obKotel,
    obCTP,
    obPNS,
    obReservuar,
    obKanal,
    obTruba,
    obTKam,
    obUsel,
    obZad,
    obSchetchik,
    obLine,
    obPipeLab,
    obUchLab,
    obRegul,
    obShaiba,
    obPozhGidr,
    obDrKolodec,
    obDrClear,
    obPeremuchka,
};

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
        std::exception_ptr failure;
        try {
            const QString ids = SelectedElementIds();
            if (!ids.isEmpty())
                CallLayers(12, ids);
            const QString texts = SelectedTextIds();
            if (!texts.isEmpty())
                CallLayers(13, texts);
        } catch (...) {
            failure = std::current_exception();
        }
        // The elements take the layer in memory even when the server refused,
        // then the failure goes on to the caller.
        for (TObjType kind : kElementKinds)
            SetLayerOfSelected(kind, ActiveLayerId);
        SetLayerOfSelected(obTxt, ActiveLayerId);
        if (failure)
            std::rethrow_exception(failure);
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
