/*
 * Serves requests about scheme objects by kind, either through the callbacks in the array registry
 * or by passing them to the free functions over all arrays. Kinds without an array are skipped
 * quietly and answered with nullptr, false or -1. A node move takes two steps: FindDepends
 * collects the line ends attached to the node, then MoveDependVertex shifts each of them. The
 * single-object selection methods set the flag and then refill the operation buffer of that kind.
 */
#include "scheme/arrays/SchemArraysService.h"

#include "scheme/arrays/AllArrays.h"
#include "scheme/arrays/SchemArrayRegistry.h"
#include "scheme/arrays/SchemArrays.h"
#include "scheme/arrays/SchemLoader.h"
#include "scheme/objects/PolyPixObject.h"
#include "scheme/objects/SchemObject.h"

#include <cstdlib>

TSchemObject* TSchemArraysService::FindObject(TObjType type, int id)
{
    const TSchemArrayAccess* arr = RegisteredSchemArray(type);
    return arr ? arr->FindById(id) : nullptr;
}

// The leading :: is needed: the bare name would find this method, which would then call itself
// without end.
void TSchemArraysService::FillOpersAll()
{
    ::FillOpersAll();
}

void TSchemArraysService::LoadObjectsInfo(const QString& ids)
{
    // The reloaded objects note their change: the spatial index refiles them one by one.
    ::LoadObjectsInfo(ids);
}

void TSchemArraysService::RefreshSchemForms()
{
    ::RefreshSchemForms();
}

// Scans all pipes and channels for ends at the node. A line that starts and ends there is listed
// twice, once per end.
TDependsArr TSchemArraysService::FindDepends(const TSchemObject& node)
{
    TDependsArr result;
    for (TObjType kind : {obTruba, obKanal}) {
        const TSchemArrayAccess* arr = RegisteredSchemArray(kind);
        if (!arr || !arr->EndNodes)
            continue;
        for (int i = 0; i < arr->Length(); ++i) {
            int start = 0;
            int end = 0;
            if (!arr->EndNodes(i, start, end))
                continue;
            auto* line = dynamic_cast<TPolyPixObject*>(arr->ObjectAt(i));
            // Without points there is no end vertex; the last index below would come out as -1.
            if (!line || line->PixCount() == 0)
                continue;
            // End node ids are stored signed, so -12 and 12 both match node 12. The start is
            // vertex 0; the end of a five-point line is vertex 4.
            if (std::abs(start) == node.Id())
                result.append(TDepend {line, kind, 0});
            if (std::abs(end) == node.Id())
                result.append(TDepend {line, kind, line->PixCount() - 1});
        }
    }
    return result;
}

TSchemObject* TSchemArraysService::DependLine(const TDepend& d)
{
    return d.obj;
}

void TSchemArraysService::MoveDependVertex(const TDepend& d, double dX, double dY)
{
    if (!d.obj)
        return;
    d.obj->MoveVertexBy(d.nVert, dX, dY);
    // Must follow the move, so that whatever relies on the object's position learns that it
    // changed.
    NoteSchemGeometryChange(d.obj, d.obj->ArrayId());
}

bool TSchemArraysService::FindNearObject(TObjType type, int arrayIndex, float& outX, float& outY, float X, float Y)
{
    // The free function takes the given point before the output coordinates, the reverse of this
    // method's order.
    return ::FindNearObject(type, arrayIndex, X, Y, outX, outY);
}

void TSchemArraysService::FindUselAt(int X, int Y, int& tip, QString& idText, int network, int& index)
{
    ::FindUselAt(X, Y, network, tip, idText, index);
}

TSchemObject* TSchemArraysService::ObjectAt(TObjType type, int index)
{
    const TSchemArrayAccess* arr = RegisteredSchemArray(type);
    return arr ? arr->ObjectAt(index) : nullptr;
}

int TSchemArraysService::FirstInKontur(TObjType type, int kontur, int& id)
{
    const TSchemArrayAccess* arr = RegisteredSchemArray(type);
    // The null test sits in the loop condition, so an unregistered kind falls through to -1. The
    // id is written only on a match.
    for (int i = 0; arr && i < arr->Length(); ++i) {
        const TSchemObject* obj = arr->ObjectAt(i);
        if (obj && obj->IdKontur() == kontur) {
            id = obj->Id();
            return i;
        }
    }
    return -1;
}

void TSchemArraysService::UnSelectAll()
{
    ::UnSelectAll();
}

void TSchemArraysService::SelectFromDataset(TClientDataSet& ds)
{
    ::SelectFromDataset(ds);
}

TSchemObject* TSchemArraysService::AddObject(TObjType type)
{
    const TSchemArrayAccess* arr = RegisteredSchemArray(type);
    // AddNew is optional in a registration, so a kind without it yields nullptr.
    return arr && arr->AddNew ? arr->AddNew() : nullptr;
}

void TSchemArraysService::ClearAllArrays()
{
    ClearAll();
}

bool TSchemArraysService::RemoveObject(TObjType type, int id)
{
    const TSchemArrayAccess* arr = RegisteredSchemArray(type);
    if (!arr)
        return false;
    for (int i = 0; i < arr->Length(); ++i) {
        const TSchemObject* o = arr->ObjectAt(i);
        if (o && o->Id() == id) {
            // Returns straight after the deletion, so the loop never continues over changed
            // positions; a later element with the same id stays.
            arr->Del(i);
            return true;
        }
    }
    return false;
}

// Updates every label matching both the pipe and the network, so the loop does not stop at the
// first one.
void TSchemArraysService::RefreshPipeLabels(int pipeId, int network, const TPipeLabCaps& caps)
{
    if (!PipeLabArr)
        return;
    for (int i = 0; i < PipeLabArr->Length(); ++i) {
        TPipeLab* lab = PipeLabArr->GetObj(i);
        if (!lab || lab->LinkId() != pipeId || lab->IdNetwork() != network)
            continue;
        // Erased with its old texts: the new ones may take another place.
        lab->SetCanPaint(false);
        lab->ClearPlace(nullptr);
        // Without SetSizes the label keeps its diameter and length texts; the date text is
        // replaced either way.
        if (caps.SetSizes) {
            lab->SetCapDiam(caps.CapDiam);
            lab->SetCapDlina(caps.CapDlina);
        }
        lab->SetCapDateRem(caps.CapDateRem);
        lab->UpdateLine();
        // Painting is allowed again only once the texts and UpdateLine are done, so the label is
        // not drawn half updated.
        lab->SetCanPaint(true);
        lab->PaintAllWindows(nullptr);
    }
}

void TSchemArraysService::LoadPipeValves(int chamberId)
{
    ::LoadPipeValves(chamberId);
}

bool TSchemArraysService::SelectAt(TObjType type, int index)
{
    const TSchemArrayAccess* arr = RegisteredSchemArray(type);
    TSchemObject* o = arr ? arr->ObjectAt(index) : nullptr;
    if (!o)
        return false;
    o->SetIsSelected(true);
    // The buffer is refilled after the flag is set, so that it takes in the new selection. Objects
    // selected before are not unselected here.
    arr->FillOpers();
    return true;
}

bool TSchemArraysService::SelectById(TObjType type, int id)
{
    const TSchemArrayAccess* arr = RegisteredSchemArray(type);
    if (!arr)
        return false;
    for (int i = 0; i < arr->Length(); ++i) {
        if (TSchemObject* o = arr->ObjectAt(i); o && o->Id() == id) {
            o->SetIsSelected(true);
            arr->FillOpers();
            return true;
        }
    }
    // The buffer is refilled even when no object has the id, unlike in SelectAt, which returns
    // before that.
    arr->FillOpers();
    return false;
}

void TSchemArraysService::ClearRouteMarks()
{
    // Starting at 0 does no harm: that kind can never be registered, so the lookup gives nullptr
    // and it is skipped.
    for (int k = 0; k < ObjTypeCount; ++k)
        if (const TSchemArrayAccess* arr = RegisteredSchemArray(TObjType(k)))
            for (int i = 0; i < arr->Length(); ++i)
                if (TSchemObject* o = arr->ObjectAt(i))
                    o->SetOnWay(false);
}

TSchemArraysService& SchemArraysServiceInstance()
{
    static TSchemArraysService service;
    return service;
}
