#include "scheme/arrays/AllArrays.h"

#include "platform/core/Rounding.h"
#include "platform/remote/ClientDataSet.h"
#include "scheme/arrays/SchemArrayRegistry.h"
#include "scheme/arrays/PaintBands.h"
#include "scheme/arrays/PaintCull.h"
#include "scheme/arrays/SchemArrays.h"
#include "scheme/arrays/SpatialIndex.h"
#include "schemdefs/EditorState.h"
#include "scheme/objects/BgndLists.h"
#include "scheme/objects/BgndObj.h"
#include "scheme/objects/Labels.h"
#include "scheme/objects/PaintState.h"
#include "scheme/objects/PolyPixObject.h"
#include "scheme/objects/SchemAppearance.h"
#include "scheme/objects/SchemObject.h"
#include "schemdefs/SchemServices.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace {

// The network kind conditions of the visiting orders.
bool BaseBelow2()
{
    return ActiveNetwork.Base < 2;
}

bool BaseIn0To2()
{
    return ActiveNetwork.Base >= 0 && ActiveNetwork.Base <= 2;
}

bool BaseIs(int base)
{
    return ActiveNetwork.Base == base;
}

// The combined view: channels and section labels stand for pipes and pipe labels.
bool CombinedView()
{
    return ActiveNetwork.Id == 0;
}

// Whether the scheme window shows a kind now; labels counts the user's switch of pipe labels.
bool Shown(TKindShown when, bool labels)
{
    switch (when) {
    case ksAlways:
        return true;
    case ksHeatOrAll:
        return BaseBelow2();
    case ksPressure:
        return BaseIn0To2();
    case ksWater:
        return BaseIs(2);
    case ksDrain:
        return BaseIs(3);
    case ksNotDrain:
        return !BaseIs(3);
    case ksCombined:
        return CombinedView();
    case ksNotCombined:
        return !CombinedView();
    case ksPipeLabels:
        return !CombinedView() && (!labels || ParamSet.ViewObj.UchLab);
    }
    return false;
}

template <class F> void ForEachArray(const std::vector<TObjType>& kinds, F f)
{
    for (TObjType kind : kinds) {
        if (const TSchemArrayAccess* arr = RegisteredSchemArray(kind))
            f(kind, *arr);
    }
}

std::vector<TObjType> AllKinds()
{
    return {SchemArraysOrder.begin(), SchemArraysOrder.end()};
}

// The label font of the pipe labels at the window's zoom; the size of "0" in it.
QSize SetLabelFont(ISchemWindow& window, QPainter& cnv)
{
    const TObjFont lf = LabelFont(obPipeLab);
    int height = RoundHalfEven(lf.fSize * double(window.dScale()));
    if (lf.fMaxSize < height)
        height = lf.fMaxSize;
    QFont f = cnv.font();
    if (!lf.fName.isEmpty())
        f.setFamily(lf.fName);
    if (height > 0)
        f.setPixelSize(height);
    cnv.setFont(f);
    const QFontMetrics fm(f);
    return QSize(fm.horizontalAdvance(QStringLiteral("0")), fm.height());
}

// Steps of the dispatch: the kind, and whether an object its handler left deleted leaves the
// array.
struct TDispatchStep
{
    TObjType Kind;
    bool Removable;
};

std::vector<TDispatchStep> DispatchSteps()
{
    std::vector<TDispatchStep> steps;
    for (TObjType kind : ObjKindsInOrder<&TObjKind::DispatchOrder>())
        if (Shown(ObjKind(kind).Shown, false))
            steps.push_back({kind, !ObjKind(kind).DispatchKeeps});
    return steps;
}

// The array positions to offer a message to, from the top of the drawing order down: all of
// them, or only those whose rectangle (a label: whose table; a cadastral plot: whose caption)
// can hold the point when the objects would test the point against it anyway.
std::vector<int> DispatchCandidates(
    TObjType kind, const TSchemArrayAccess& arr, ISchemWindow* window, const TObjMessage& message)
{
    std::vector<int> order;
    bool narrowed = false;
    // Without a current object every object's handler starts with its hit test at the
    // window's zoom; outside it the object ignores the message.
    const bool hitTested = window && EditorState.ObjIndex() < 0 && !EditorState.ModeFlags().Contains(emMUID);
    if (hitTested && window->Scale() > 0) {
        const double s = window->Scale() / 100.0;
        const double px = double(message.X) + window->HorzPos();
        const double py = double(message.Y) + window->VertPos();
        if (SchemArrayHitsBesideOrigin(kind)) {
            // A label is hit on its table: from its origin's pixel (rounded) to the table's
            // width and height, none larger than the largest laid out.
            const QSize reach = TLabObject::TableReach();
            narrowed = SpatialOriginCandidates(
                kind, (px - reach.width() - 1) / s, (py - reach.height() - 1) / s, (px + 1) / s, (py + 1) / s, order);
        } else if (SchemArrayHitsOnCaption(kind)) {
            narrowed = CaptionHitCandidates(kind, arr, px, py, s, order);
        } else {
            narrowed = SpatialRectCandidates(kind, (px - 1) / s, (py - 1) / s, (px + 1) / s, (py + 1) / s, order);
        }
    }
    // While an object is edited only the objects with its id get the messages (the edited one
    // among them), and a mouse move changes nothing until one takes it: the walk over every
    // array is left out where the array lists them by id.
    if (!narrowed && message.Msg == TMouseMsg::MouseMove && EditorState.ObjId > 0 && kind != obNil && arr.IndexesOfId) {
        arr.IndexesOfId(EditorState.ObjId, order);
        narrowed = true;
    }
    if (!narrowed) {
        order.resize(std::size_t(std::max(arr.Length(), 0)));
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = int(i);
    }
    std::reverse(order.begin(), order.end());
    return order;
}

// Positions of the array in ascending order whose rectangle can hold the scheme point.
std::vector<int> PointCandidates(TObjType kind, const TSchemArrayAccess& arr, int X, int Y)
{
    std::vector<int> out;
    if (SpatialRectCandidates(kind, X, Y, X, Y, out))
        return out;
    out.resize(std::size_t(std::max(arr.Length(), 0)));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = int(i);
    return out;
}

// Positions of the array in ascending order whose origin can lie within d of (X, Y).
std::vector<int> NearCandidates(TObjType kind, const TSchemArrayAccess& arr, float X, float Y, float d)
{
    std::vector<int> out;
    if (SpatialOriginCandidates(kind, double(X) - d, double(Y) - d, double(X) + d, double(Y) + d, out))
        return out;
    out.resize(std::size_t(std::max(arr.Length(), 0)));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = int(i);
    return out;
}

bool Within(float a, float b, float X, float Y, float d)
{
    return std::fabs(a - X) < d && std::fabs(b - Y) < d;
}

// The first vertex within 5 units among the objects of kind (other than exclude) whose origin
// is within 1000 units.
bool NearVertex(TObjType kind, int exclude, float X, float Y, float& NX, float& NY)
{
    const TSchemArrayAccess* arr = RegisteredSchemArray(kind);
    if (!arr)
        return false;
    for (int i : NearCandidates(kind, *arr, X, Y, 1000)) {
        if (i == exclude)
            continue;
        TSchemObject* o = arr->ObjectAt(i);
        if (!o || !Within(o->Xo(), o->Yo(), X, Y, 1000))
            continue;
        const auto* poly = dynamic_cast<const TPolyPixObject*>(o);
        if (!poly)
            continue;
        for (int v = 0; v < poly->PixCount(); ++v) {
            const TRealPoint p = poly->GetRVertex(v);
            const float vx = o->Xo() + p.X;
            const float vy = o->Yo() + p.Y;
            if (Within(vx, vy, X, Y, 5)) {
                NX = vx;
                NY = vy;
                return true;
            }
        }
    }
    return false;
}

// The first object of kind whose origin is within 5 units: true with its origin shifted by
// offset.
bool NearOrigin(TObjType kind, float offset, float X, float Y, float& NX, float& NY)
{
    const TSchemArrayAccess* arr = RegisteredSchemArray(kind);
    if (!arr)
        return false;
    for (int i : NearCandidates(kind, *arr, X, Y, 5)) {
        TSchemObject* o = arr->ObjectAt(i);
        if (o && Within(o->Xo(), o->Yo(), X, Y, 5)) {
            NX = o->Xo() + offset;
            NY = o->Yo() + offset;
            return true;
        }
    }
    return false;
}

// The kind of a server type code among the codes a routine handles; obNil otherwise.
TObjType KindOfCode(int code, std::initializer_list<int> handled)
{
    if (std::find(handled.begin(), handled.end(), code) == handled.end())
        return obNil;
    for (int k = 1; k < ObjTypeCount; ++k) {
        if (ObjTypeTips[std::size_t(k)] == code)
            return TObjType(k);
    }
    return obNil;
}

} // namespace

std::vector<TObjType> PaintKinds()
{
    std::vector<TObjType> kinds;
    for (TObjType kind : ObjKindsInOrder<&TObjKind::PaintOrder>())
        if (Shown(ObjKind(kind).Shown, true))
            kinds.push_back(kind);
    return kinds;
}

std::vector<TObjType> DispatchKinds()
{
    std::vector<TObjType> kinds;
    for (const TDispatchStep& s : DispatchSteps())
        kinds.push_back(s.Kind);
    return kinds;
}

void PaintAll(ISchemWindow* Window, QPainter& Cnv)
{
    if (!Window)
        return;
    const float sc = Window->dScale();
    std::vector<int> candidates;
    std::vector<char> inView;
    std::vector<TFiledRows> rows;
    // A long list (a town at a small zoom) is painted band by band on several threads, while
    // this thread lists the next kind; whatever this thread paints waits for those bands.
    TBandPainter bands;
    ForEachArray(PaintKinds(), [&](TObjType kind, const TSchemArrayAccess& arr) {
        QSize* charSize = kind == obPipeLab ? &PipeLabCharSize : kind == obUchLab ? &UchLabCharSize : nullptr;
        if (charSize)
            *charSize = SetLabelFont(*Window, Cnv);
        // Objects of one kind may hand their pen and brush on to the next (PaintState.h); the
        // next kind starts from the painter as it was.
        Cnv.save();
        TPaintRun run(Cnv);
        // Every object of the kind in view (a small zoom): the walk over the array, without
        // asking the index for a list or the objects for their rectangles.
        const bool whole = WholeKindInView(kind, *Window);
        if (!whole &&
            PaintCandidates(kind, arr, *Window, candidates, inView, BandsMayPaint(kind, sc) ? &rows : nullptr)) {
            // Nothing listed, nothing to paint: the bands under way go on.
            if (!candidates.empty() && !bands.Start(kind, arr, *Window, Cnv, sc, candidates, inView, rows)) {
                bands.Wait();
                arr.PaintListed(*Window, Cnv, sc, candidates, inView);
            }
        } else {
            bands.Wait();
            if (whole)
                run.SetAllInView(kind, Window->HorzPos(), Window->VertPos(), Window->ClipR(), sc);
            arr.PaintAll(*Window, Cnv, sc);
        }
        Cnv.restore();
        if (charSize)
            *charSize = QSize();
    });
}

namespace {

// A press beside a chamber of a built-up quarter tests a couple of hundred service pipes, which
// lie apart in memory: the objects some candidates ahead, and the vertex lists too long to lie
// inside the nearer ones (their objects fetched by then), are fetched before their turn, so
// that the waits for memory overlap instead of following one another.
void FetchCandidatesAhead(const TSchemArrayAccess& arr, const std::vector<int>& order, std::size_t k, int& lines)
{
    constexpr std::size_t kAhead = 4;
    constexpr std::size_t kObjectBytes = 384;
    if (k + 2 * kAhead < order.size()) {
        if (const char* obj = reinterpret_cast<const char*>(arr.ObjectAt(order[k + 2 * kAhead]))) {
            for (std::size_t off = 0; off < kObjectBytes; off += 64)
                __builtin_prefetch(obj + off);
        }
    }
    if (k + kAhead >= order.size())
        return;
    const TSchemObject* ahead = arr.ObjectAt(order[k + kAhead]);
    if (!ahead)
        return;
    if (lines < 0)
        lines = dynamic_cast<const TPolyPixObject*>(ahead) ? 1 : 0;
    if (lines == 1 && static_cast<const TPolyPixObject*>(ahead)->Pix().IsOnHeap())
        __builtin_prefetch(static_cast<const TPolyPixObject*>(ahead)->Pix().constData());
}

} // namespace

bool KindShownNow(TObjType kind)
{
    return Shown(ObjKind(kind).Shown, false);
}

void DispatchToObjects(ISchemWindow* Window, TObjMessage& Message)
{
    const TEditModes modes = EditorState.ModeFlags();
    const bool info = modes.Contains(emInfo);
    const bool deleting = modes.Contains(emDelete);
    for (const TDispatchStep& step : DispatchSteps()) {
        if (Message.Result != 0)
            return;
        if (step.Kind == obKadastr)
            KadastrCapExtent = QSize();
        const TSchemArrayAccess* arr = RegisteredSchemArray(step.Kind);
        if (!arr)
            continue;
        const std::vector<int> order = DispatchCandidates(step.Kind, *arr, Window, Message);
        // An array holds objects of one class: whether they are lines is asked of the first.
        int lines = -1;
        for (std::size_t k = 0; k < order.size(); ++k) {
            if (Message.Result != 0)
                return;
            FetchCandidatesAhead(*arr, order, k, lines);
            const int i = order[k];
            TSchemObject* o = arr->ObjectAt(i);
            if (!o || !(o->IsLocked() || info))
                continue;
            // The handler may show a dialog or reach the arrays; the object outlives it.
            TObjRef keep(o);
            const bool handled = o->MessageHandler(Window, Message);
            if (handled && deleting && step.Removable && o->IsDeleted() && arr->ObjectAt(i) == o)
                arr->Del(i);
        }
    }
    // Last, the underlay objects, while the vector underlay's objects are shown.
    if (Message.Result == 0 && ParamSet.Bgnd.Vector)
        DispatchToUnderlayObjects(Window, Message);
}

void SelectInFrame(int X1, int Y1, int X2, int Y2)
{
    const TIntRect r {std::min(X1, X2), std::min(Y1, Y2), std::max(X1, X2), std::max(Y1, Y2)};
    for (const TSelObjects& row : SelObjects) {
        if (!row.IsSelected)
            continue;
        const TSchemArrayAccess* arr = RegisteredSchemArray(row.ObjType);
        if (!arr)
            continue;
        if (row.ObjType != obLine && row.ObjType != obTxt) {
            arr->SelectInRect(r);
            continue;
        }
        for (int i = 0; i < arr->Length(); ++i) {
            TSchemObject* o = arr->ObjectAt(i);
            if (o && o->InSelectionRect(r)) {
                o->SetIsSelected(true);
                o->ClearPlace(nullptr);
            }
        }
    }
    FillOpersAll();
}

void SelectFromDataset(TClientDataSet& DataSet)
{
    struct TRedraw
    {
        ~TRedraw()
        {
            if (ISchemWindows* windows = FindService<ISchemWindows>())
                windows->UpdateSchemWindows();
        }
    } redraw;
    DataSet.Open();
    DataSet.First();
    while (!DataSet.Eof()) {
        const int code = DataSet.FieldByName(QStringLiteral("Tip"))->AsInteger();
        const TObjType kind = KindOfCode(code, {1, 2, 3, 4, 5, 10, 11, 12, 13, 14, 15, 71, 72, 73, 74, 101, 102});
        if (kind != obNil && IsSchemArrayRegistered(kind)) {
            const int id = DataSet.FieldByName(QStringLiteral("Id"))->AsInteger();
            if (TSchemObject* o = SchemArrayFind(kind, id))
                o->SetIsSelected(true);
        }
        DataSet.Next();
    }
}

void UnSelectAll()
{
    ForEachArray(AllKinds(), [](TObjType, const TSchemArrayAccess& arr) { arr.UnSelect(-1); });
    RefreshSchemForms();
}

bool IsAnySelected()
{
    static const std::vector<TObjType> order = {
        obPotr,
        obKanal,
        obTruba,
        obTKam,
        obUsel,
        obZad,
        obSchetchik,
        obKotel,
        obCTP,
        obPNS,
        obReservuar,
        obRegul,
        obShaiba,
        obPeremuchka,
        obPipeLab,
        obUchLab,
        obLine,
        obTxt,
        obPozhGidr,
        obDrKolodec,
        obDrClear,
        obGeoLab,
        obKadastr,
    };
    for (TObjType kind : order) {
        const TSchemArrayAccess* arr = RegisteredSchemArray(kind);
        if (arr && arr->IsSelected(-1))
            return true;
    }
    return false;
}

bool IsObjectSelected(int Id, int Code)
{
    const TObjType kind = KindOfCode(Code, {1, 2, 3, 4, 11, 71, 72, 73, 74, 101, 102});
    const TSchemArrayAccess* arr = kind != obNil ? RegisteredSchemArray(kind) : nullptr;
    return arr && arr->IsSelected(Id);
}

void ClearAll()
{
    ForEachArray(AllKinds(), [](TObjType, const TSchemArrayAccess& arr) { arr.Clear(); });
    InvalidateSpatialIndex();
}

void ClearOpersAll()
{
    ForEachArray(AllKinds(), [](TObjType, const TSchemArrayAccess& arr) { arr.ClearOper(); });
    ClearUnderlayOperLists();
}

void FillOpersAll()
{
    ClearOpersAll();
    ForEachArray(AllKinds(), [](TObjType, const TSchemArrayAccess& arr) { arr.FillOpers(); });
}

void SortAll()
{
    ForEachArray(AllKinds(), [](TObjType, const TSchemArrayAccess& arr) { arr.Sort(); });
    InvalidateSpatialIndex();
}

void OffsetAll(float dX, float dY)
{
    static const std::vector<TObjType> order = {
        obTruba,
        obKanal,
        obKotel,
        obCTP,
        obPNS,
        obReservuar,
        obPotr,
        obTKam,
        obUsel,
        obPipeLab,
        obUchLab,
        obLine,
        obTxt,
        obZad,
        obSchetchik,
        obRegul,
        obPeremuchka,
        obShaiba,
        obPozhGidr,
        obDrKolodec,
        obDrClear,
        obGeoLab,
        obKadastr,
    };
    // Each element moved notes itself (OffsetObj): the spatial index refiles them one by one.
    ForEachArray(order, [&](TObjType, const TSchemArrayAccess& arr) { arr.OffsetOpers(dX, dY); });
}

void GetMinOperPoint(TRealPoint& P)
{
    static const std::vector<TObjType> order = {
        obPotr,
        obKotel,
        obCTP,
        obPNS,
        obReservuar,
        obKanal,
        obTruba,
        obTKam,
        obUsel,
        obPipeLab,
        obUchLab,
        obLine,
        obTxt,
        obZad,
        obSchetchik,
        obRegul,
        obShaiba,
        obPeremuchka,
        obPozhGidr,
        obDrKolodec,
        obDrClear,
        obGeoLab,
        obKadastr,
    };
    constexpr float kStart = 3.4e38f;
    P = TRealPoint {kStart, kStart};
    ForEachArray(order, [&](TObjType, const TSchemArrayAccess& arr) { P = arr.SetMinOperPoint(P); });
    if (P.X == kStart)
        P.X = -1;
    if (P.Y == kStart)
        P.Y = -1;
}

void RefreshSchemForms()
{
    ISchemWindows* windows = FindService<ISchemWindows>();
    if (!windows)
        return;
    for (ISchemWindow* w : windows->OpenWindows()) {
        w->Invalidate(w->ClipR(), true);
        w->UpdateNow();
    }
}

void FindUselAt(int X, int Y, int NetworkId, int& Code, QString& IdText, int& Index)
{
    IdText.clear();
    Index = -1;
    enum class TTest { Network, None, Visible };
    struct TStep
    {
        TObjType Kind;
        TTest Test;
        bool Takes;
    };
    const TStep steps[] = {
        {obUsel, TTest::Network, true},
        {obTKam, TTest::None, true},
        {obZad, TTest::Network, true},
        {obSchetchik, TTest::Network, true},
        {obRegul, TTest::Network, true},
        {obShaiba, TTest::Network, true},
        {obPeremuchka, TTest::Network, true},
        {obPozhGidr, TTest::Network, true},
        {obDrKolodec, TTest::Network, true},
        {obDrClear, TTest::Network, true},
        {obKotel, TTest::Visible, BaseBelow2()},
        {obCTP, TTest::Visible, BaseBelow2()},
        {obPNS, TTest::Visible, BaseIn0To2()},
        {obReservuar, TTest::Visible, BaseIs(2)},
        {obPotr, TTest::Network, true},
    };
    for (const TStep& step : steps) {
        const TSchemArrayAccess* arr = step.Takes ? RegisteredSchemArray(step.Kind) : nullptr;
        if (!arr)
            continue;
        std::vector<int> order = PointCandidates(step.Kind, *arr, X, Y);
        // The consumers are asked from the top of the drawing order down.
        if (step.Kind == obPotr)
            std::reverse(order.begin(), order.end());
        for (int i : order) {
            TSchemObject* o = arr->ObjectAt(i);
            if (!o)
                continue;
            if (step.Test == TTest::Network && o->IdNetwork() != NetworkId)
                continue;
            if (step.Test == TTest::Visible && !o->IsVisible())
                continue;
            if (!o->HitTest(X, Y, 100))
                continue;
            Code = ObjKind(step.Kind).Tip;
            IdText = QString::number(o->Id());
            Index = o->ArrayId();
            return;
        }
    }
}

namespace {

// The first vertex within 5 units among the underlay objects of list n whose origin is within
// reach units.
bool NearUnderlayVertex(int n, float reach, float X, float Y, float& NX, float& NY)
{
    EnsureUnderlayLists();
    for (const TBgndObj* o : BgndObjs[size_t(n)]) {
        if (!o || !Within(o->Xo(), o->Yo(), X, Y, reach))
            continue;
        for (int v = 0; v < o->PixCount(); ++v) {
            const TRealPoint p = o->GetRVertex(v);
            if (Within(o->Xo() + p.X, o->Yo() + p.Y, X, Y, 5)) {
                NX = o->Xo() + p.X;
                NY = o->Yo() + p.Y;
                return true;
            }
        }
    }
    return false;
}

} // namespace

bool FindNearObject(TObjType Kind, int Exclude, float X, float Y, float& NX, float& NY)
{
    switch (Kind) {
    case obPotr:
        return NearVertex(obPotr, Exclude, X, Y, NX, NY) || NearUnderlayVertex(kBgndBuildings, 1000, X, Y, NX, NY);
    case obTruba:
    case obKanal:
        return NearOrigin(obTKam, 5.0f, X, Y, NX, NY) || NearOrigin(obUsel, 3.5f, X, Y, NX, NY) ||
            NearUnderlayVertex(kBgndSections, 3000, X, Y, NX, NY);
    case obLine:
        return NearVertex(obLine, Exclude, X, Y, NX, NY);
    default:
        return false;
    }
}

void TextOutAngle(QPainter& Canvas, int X, int Y, const QString& Text, double Angle)
{
    Canvas.setBackgroundMode(Qt::TransparentMode);
    if (Angle == 0) {
        // The point is the top left corner of the text's cell.
        const QFontMetrics fm(Canvas.font());
        Canvas.drawText(X, Y + fm.ascent(), Text);
        return;
    }
    // The escapement in tenths of a degree, as the font keeps it.
    const double angle = RoundHalfEven(Angle * 10) / 10.0;
    QFont f = Canvas.font();
    f.setFixedPitch(true);
    f.setStyleStrategy(QFont::PreferQuality);
    Canvas.setFont(f);
    const QFontMetrics fm(f);
    const QSize s(fm.horizontalAdvance(Text), fm.height());
    const double r = Angle * std::numbers::pi / 180.0;
    int x = X;
    int y = Y;
    if (Angle >= 0)
        y = Y + RoundHalfEven(std::sin(r) * s.width());
    else
        x = X + RoundHalfEven(std::sin(r) * -s.height());
    Canvas.save();
    Canvas.translate(x, y);
    // Counter-clockwise on the screen, whose y axis points down.
    Canvas.rotate(-angle);
    Canvas.drawText(0, fm.ascent(), Text);
    Canvas.restore();
}
