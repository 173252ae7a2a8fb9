/*
 * Keeps lists of underlay objects made from the open CAD drawing, and paints them and passes them
 * window messages. The lists are filled lazily: painting and dispatching first call
 * EnsureUnderlayLists, which converts the drawing's outlines once and then leaves the lists alone
 * until they are cleared. InvalidateUnderlayLists only empties them, so the next paint or message
 * builds them again from the drawing and placement held in VectPodl at that time.
 */
#include "scheme/objects/BgndLists.h"

#include "platform/cad/CadDrawing.h"
#include "schemdefs/EditorState.h"
#include "schemdefs/SchemServices.h"
#include "scheme/objects/BgndObj.h"
#include "scheme/objects/VectPodl.h"

#include <QPainter>
#include <QPolygonF>

#include <cmath>

// An object's index in its list is also its array id: set on appending, renumbered after a
// removal.
std::array<QList<TBgndObj*>, kBgndListCount> BgndObjs;
// Plain pointers without a reference of their own: clearing these lists releases nothing.
std::array<QList<TBgndObj*>, kBgndListCount> BgndOperObjs;

namespace {

// The lists hold the objects of the open drawing at its placement as of this fill; false
// once they were emptied or the drawing or its placement changed.
bool gFilled = false;

struct TLayerKind
{
    const char* Layer;
    int List;
    int Tip;
};

// Drawing layers named as the underlay kinds make underlay objects of that kind.
constexpr TLayerKind kLayerKinds[] = {
    {"Строения", kBgndBuildings, TBgndObj::bkBuilding},
    {"Участки", kBgndSections, TBgndObj::bkSection},
    {"Водоемы", 2, TBgndObj::bkWater},
    {"Кварталы", 3, TBgndObj::bkBlock},
    {"Дороги", 4, TBgndObj::bkRoad},
    {"Растительность", 9, TBgndObj::bkGreen},
    {"Надписи", 10, TBgndObj::bkCaption},
};

// The caption of an outline (shape, its points): the first text of the same layer standing
// inside it.
QString CaptionInside(const TCadDrawing& d, const TCadPrim& outline, const QPolygonF& shape)
{
    // The box only narrows the search; the text's first point must also lie inside the shape. A
    // text in the notch of an L-shaped outline is within the box but is passed over.
    for (int i : d.PrimsIn(outline.Box)) {
        const TCadPrim& t = d.Prims[size_t(i)];
        if (t.Kind == TCadPrim::pkText && t.Layer == outline.Layer && !t.Points.isEmpty() &&
            shape.containsPoint(t.Points[0], Qt::OddEvenFill))
            return t.Text;
    }
    return {};
}

// The text standing on a line: the first text of the same layer within its box.
QString CaptionOn(const TCadDrawing& d, const TCadPrim& line)
{
    for (int i : d.PrimsIn(line.Box)) {
        const TCadPrim& t = d.Prims[size_t(i)];
        if (t.Kind == TCadPrim::pkText && t.Layer == line.Layer)
            return t.Text;
    }
    return {};
}

void Release(TBgndObj* o)
{
    if (o)
        o->Release();
}

void FillFromDrawing()
{
    // Set before the checks below, so that a drawing that yields no objects is not gone through
    // again at every paint and message.
    gFilled = true;
    const TCadDrawing* d = VectPodl.Image.get();
    // Written as a negated comparison so that a NaN scale is refused along with zero and negative
    // ones.
    if (VectPodl.ActiveFileId == -1 || !d || d->IsSvg() || !(VectPodl.Scale > 0))
        return;
    std::vector<int> listOfLayer(d->Layers.size(), -1), tipOfLayer(d->Layers.size(), 0);
    // A layer with an unknown name keeps the -1 set above, and its primitives are skipped in the
    // loop.
    for (size_t i = 0; i < d->Layers.size(); ++i)
        UnderlayKindOfLayer(d->Layers[i].Name, listOfLayer[i], tipOfLayer[i]);
    int boId = 0;
    for (const TCadPrim& p : d->Prims) {
        // Counted before anything is skipped, so boId is the primitive's place in the drawing,
        // from 1: if the first two are skipped, the third still gets 3.
        ++boId;
        if (!p.TopLevel || (p.Kind != TCadPrim::pkLine && p.Kind != TCadPrim::pkArc) || p.Layer < 0 ||
            size_t(p.Layer) >= listOfLayer.size() || listOfLayer[size_t(p.Layer)] < 0)
            continue;
        const QPolygonF outline = p.Outline();
        if (outline.size() < 2)
            continue;
        const int list = listOfLayer[size_t(p.Layer)];
        const int tip = tipOfLayer[size_t(p.Layer)];
        QList<QPoint> pts;
        pts.reserve(outline.size());
        const QPointF origin = VectPodl.ToScheme(outline[0].x(), outline[0].y());
        const QPoint o(int(std::lround(origin.x())), int(std::lround(origin.y())));
        for (const QPointF& q : outline) {
            const QPointF s = VectPodl.ToScheme(q.x(), q.y());
            // Both points are rounded before subtracting, so origin plus offset gives the rounded
            // scheme point exactly. With an origin at 10.4 and a point at 12.6 the offset is 13 -
            // 10 = 3; rounding the difference 2.2 would put the point at 12.
            pts.append(QPoint(int(std::lround(s.x())), int(std::lround(s.y()))) - o);
        }
        auto* obj = new TBgndObj();
        obj->SetTip(quint8(tip));
        obj->SetIdLayer(1);
        obj->SetXo(float(o.x()));
        obj->SetYo(float(o.y()));
        obj->LoadArray(pts);
        obj->boId = boId;
        obj->MUID = p.XData.isEmpty() ? QStringLiteral("0") : p.XData;
        obj->SetCap(tip == TBgndObj::bkBuilding ? CaptionInside(*d, p, outline)
                : tip == TBgndObj::bkCaption    ? CaptionOn(*d, p)
                                                : QString());
        AddUnderlayObject(list, obj);
    }
}

} // namespace

bool UnderlayKindOfLayer(const QString& layer, int& list, int& tip)
{
    for (const TLayerKind& k : kLayerKinds)
        if (layer.compare(QString::fromUtf8(k.Layer), Qt::CaseInsensitive) == 0) {
            // list and tip are written only on a match; FillFromDrawing relies on its preset
            // values surviving otherwise.
            list = k.List;
            tip = k.Tip;
            return true;
        }
    return false;
}

void AddUnderlayObject(int n, TBgndObj* obj)
{
    if (!obj || n < 0 || n >= kBgndListCount)
        return;
    // The list keeps the reference the object was created with.
    obj->SetArrayId(int(BgndObjs[size_t(n)].size()));
    BgndObjs[size_t(n)].append(obj);
}

void ClearUnderlayOperLists()
{
    for (auto& l : BgndOperObjs)
        l.clear();
}

void ClearUnderlayLists()
{
    // Emptied first, so that these lists hold no pointers to objects released below.
    ClearUnderlayOperLists();
    for (auto& l : BgndObjs) {
        // The list is already empty while its objects are released, so code reached from Release
        // cannot find them in it.
        const QList<TBgndObj*> gone = std::exchange(l, {});
        for (TBgndObj* o : gone)
            Release(o);
    }
    gFilled = false;
}

void InvalidateUnderlayLists()
{
    ClearUnderlayLists();
}

void EnsureUnderlayLists()
{
    if (!gFilled)
        FillFromDrawing();
}

void PaintUnderlayObjects(ISchemWindow* Window, QPainter& Cnv)
{
    if (!Window)
        return;
    EnsureUnderlayLists();
    const float sc = Window->dScale();
    const TIntRect clip = Window->ClipR();
    for (const auto& l : BgndObjs)
        for (TBgndObj* o : l) {
            if (!o)
                continue;
            // Saved and restored around each object, so that a pen, brush or transform set by one
            // does not carry over to the next.
            Cnv.save();
            o->Paint(Cnv, sc, Window->HorzPos(), Window->VertPos(), clip, opmScreen);
            Cnv.restore();
        }
}

void DispatchToUnderlayObjects(ISchemWindow* Window, TObjMessage& Message)
{
    EnsureUnderlayLists();
    const TEditModes modes = EditorState.ModeFlags();
    const bool info = modes.Contains(emInfo);
    const bool deleting = modes.Contains(emDelete);
    for (auto& l : BgndObjs) {
        // Backwards, so that within a list the object painted last, on top of the others, is asked
        // first. The walk ends once a handler has set Message.Result.
        for (qsizetype i = l.size() - 1; i >= 0; --i) {
            if (Message.Result != 0)
                return;
            // A handler may have shortened the list, even emptied it; the index then moves down
            // until it fits again.
            if (i >= l.size())
                continue;
            TBgndObj* o = l[i];
            if (!o || !(o->IsLocked() || info))
                continue;
            // The object is used again after its handler, which may have cleared the lists, so a
            // reference is held across the call.
            TObjRef keep(o);
            const bool handled = o->MessageHandler(Window, Message);
            // The slot is compared again because the handler may have changed the list; only an
            // object still in its place is removed here.
            if (handled && deleting && o->IsDeleted() && i < l.size() && l[i] == o) {
                l.removeAt(i);
                // Objects behind the gap move down by one and their array ids must follow: after
                // removing index 2 of 5, the former 3 and 4 become 2 and 3.
                for (qsizetype j = i; j < l.size(); ++j)
                    if (l[j])
                        l[j]->SetArrayId(int(j));
                o->KillMe();
            }
        }
    }
}
