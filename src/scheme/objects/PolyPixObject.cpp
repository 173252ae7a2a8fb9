#include "scheme/objects/PolyPixObject.h"

#include "platform/core/Rounding.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "schemdefs/EditorState.h"
#include "scheme/objects/SchemRow.h"
#include "shell/ParamSet.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPolygon>
#include <QRegion>
#include <QVarLengthArray>
#include <QtDebug>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>
#include <numbers>
#include <optional>
#include <utility>

namespace {

const QString kMin3Points = QStringLiteral("Объект должен содержать не менее 3-х точек!");
const QString kMin2Points = QStringLiteral("Объект должен содержать не менее 2-х точек!");
const QString kDelVertexMin = QStringLiteral("Объект должен состоять как минимум из 2-х точек!");
const QString kOtherTypePaste = QStringLiteral("Нельзя скопировать информацию из объекта другого типа!");

double Dist(double ax, double ay, double bx, double by)
{
    return std::hypot(ax - bx, ay - by);
}

// Distance from P to the edge AB: the perpendicular distance when P projects inside the edge,
// else the distance to the nearer end. An edge without length measures the distance to its
// point.
double EdgeDistance(const TRealPoint& P, const TRealPoint& A, const TRealPoint& B)
{
    const double px = P.X, py = P.Y, ax = A.X, ay = A.Y, bx = B.X, by = B.Y;
    const double len = Dist(ax, ay, bx, by);
    if (len == 0)
        return Dist(px, py, ax, ay);
    const bool inside =
        (px - ax) * (bx - ax) + (py - ay) * (by - ay) >= 0 && (px - bx) * (ax - bx) + (py - by) * (ay - by) >= 0;
    if (inside)
        return std::abs((px - ax) * (by - ay) - (py - ay) * (bx - ax)) / len;
    return std::min(Dist(px, py, ax, ay), Dist(px, py, bx, by));
}

// The smallest X and the smallest Y of a non-empty list.
TRealPoint MinXY(std::span<const TRealPoint> pts)
{
    TRealPoint m = pts.front();
    for (const TRealPoint& p : pts) {
        m.X = std::min(m.X, p.X);
        m.Y = std::min(m.Y, p.Y);
    }
    return m;
}

QPolygon ToPolygon(const QPolygonF& poly)
{
    QPolygon out;
    out.reserve(poly.size());
    for (const QPointF& p : poly)
        out << QPoint(RoundHalfEven(p.x()), RoundHalfEven(p.y()));
    return out;
}

} // namespace

struct TPolyPixObject::TReshape
{
    std::optional<TPixList> PixTemp;
    double HSize = 100;
    double VSize = 100;
};

TPolyPixObject::TPolyPixObject() = default;

TPolyPixObject::~TPolyPixObject()
{
    if (fHasReshape)
        TReshapeTable::Drop(this);
}

// ---------------------------------------------------------------------------------------
// Properties

void TPolyPixObject::EraseIfReady()
{
    if (fIsReady)
        Erase();
}

void TPolyPixObject::RepaintIfReady()
{
    if (fIsReady)
        Repaint();
}

void TPolyPixObject::SetIsPolygon(bool Value)
{
    if (Value == fIsPolygon)
        return;
    EraseIfReady();
    fIsPolygon = Value;
    RepaintIfReady();
}

namespace {
std::atomic<int> gLargestTol {1};
} // namespace

int TPolyPixObject::LargestTol()
{
    return gLargestTol.load(std::memory_order_relaxed);
}

void TPolyPixObject::NoteTol(int tol)
{
    int largest = gLargestTol.load(std::memory_order_relaxed);
    while (tol > largest && !gLargestTol.compare_exchange_weak(largest, tol, std::memory_order_relaxed)) {}
}

void TPolyPixObject::SetTol(int Value)
{
    NoteTol(Value);
    ChangeShape(fTol, Value);
}

void TPolyPixObject::SetPixCount(int Value)
{
    fPix.resize(std::max(0, Value));
}

// ---------------------------------------------------------------------------------------
// Vertices

QPoint TPolyPixObject::GetVertex(int i) const
{
    if (i < 0 || i >= fPix.size())
        return {};
    return {RoundHalfEven(fPix[i].X), RoundHalfEven(fPix[i].Y)};
}

TRealPoint TPolyPixObject::GetRVertex(int i) const
{
    if (i < 0 || i >= fPix.size())
        return {};
    return fPix[i];
}

void TPolyPixObject::UpdateVertex(int Ind, TRealPoint newP)
{
    if (Ind >= 0 && Ind < fPix.size())
        fPix[Ind] = newP;
}

void TPolyPixObject::SetVertexArray(TPixList pts)
{
    fPix = std::move(pts);
}

void TPolyPixObject::ConvertPix()
{
    std::reverse(fPix.begin(), fPix.end());
}

TPolyPixObject::TReshape& TPolyPixObject::Reshape()
{
    if (!fHasReshape) {
        fHasReshape = true;
        return TReshapeTable::Make(this);
    }
    return TReshapeTable::Of(this);
}

TPixList* TPolyPixObject::PixTemp() const
{
    if (!fHasReshape)
        return nullptr;
    TReshape& r = TReshapeTable::Of(this);
    return r.PixTemp ? &*r.PixTemp : nullptr;
}

double TPolyPixObject::HSize() const
{
    return fHasReshape ? TReshapeTable::Of(this).HSize : 100;
}

double TPolyPixObject::VSize() const
{
    return fHasReshape ? TReshapeTable::Of(this).VSize : 100;
}

void TPolyPixObject::SetHSize(double Value)
{
    Reshape().HSize = Value;
}

void TPolyPixObject::SetVSize(double Value)
{
    Reshape().VSize = Value;
}

void TPolyPixObject::SavePixTemp()
{
    Reshape().PixTemp = fPix;
}

void TPolyPixObject::ApplySize()
{
    // Without a saved shape of the same length the current one is the base, so that a size
    // applied outside the size mode never wipes the vertices.
    const TPixList* temp = PixTemp();
    if (!temp || temp->size() != fPix.size())
        SavePixTemp();
    const TReshape& r = TReshapeTable::Of(this);
    for (qsizetype i = 0; i < fPix.size(); ++i)
        fPix[i] = {float((*r.PixTemp)[i].X * r.HSize / 100), float((*r.PixTemp)[i].Y * r.VSize / 100)};
}

void TPolyPixObject::NormalizeOrigin()
{
    if (fPix.isEmpty())
        return;
    const TRealPoint m = RebaseOrigin(fXo, fYo, fPix);
    if (m.X == 0 && m.Y == 0)
        return;
    if (auto* cap = dynamic_cast<ICapObject*>(this)) {
        cap->SetxCap(cap->GetxCap() - m.X);
        cap->SetyCap(cap->GetyCap() - m.Y);
    }
}

void TPolyPixObject::DelVertex(int index)
{
    if (fPix.size() <= 2) {
        ShowMessageBox(kDelVertexMin);
        return;
    }
    if (index < 0 || index >= fPix.size())
        return;
    fPix.removeAt(index);
    CurVertex = -1;
}

void TPolyPixObject::MoveVertexBy(int index, double dX, double dY)
{
    if (index < 0 || index >= fPix.size())
        return;
    fPix[index].X = float(fPix[index].X + dX);
    fPix[index].Y = float(fPix[index].Y + dY);
}

void TPolyPixObject::MoveVertexTo(int index, int X, int Y, float k)
{
    if (index < 0 || index >= fPix.size())
        return;
    TRealPoint& p = fPix[index];
    if (X != 0)
        p.X = X * k - fXo;
    if (Y != 0)
        p.Y = Y * k - fYo;
    if (!ParamSet.Privyazka)
        return;
    ISchemArrays* arrays = FindService<ISchemArrays>();
    float nx = 0;
    float ny = 0;
    if (arrays && arrays->FindNearObject(fObjType, ArrayId(), nx, ny, fXo + p.X, fYo + p.Y)) {
        p.X = nx - fXo;
        p.Y = ny - fYo;
    }
}

void TPolyPixObject::AddPenPoint(float X, float Y)
{
    if (fPix.isEmpty()) {
        fXo = X;
        fYo = Y;
        fPix = {TRealPoint {0, 0}};
        return;
    }
    const TRealPoint P {X - fXo, Y - fYo};
    TRealPoint& L = fPix.last();
    const float ax = std::abs(L.X - P.X);
    const float ay = std::abs(L.Y - P.Y);
    if (ax <= 5 && ay <= 5)
        return; // too close to the last vertex
    if (ax < 2 && fPix.size() >= 2)
        L.Y = P.Y; // a vertical run is extended
    else if (ay < 2 && fPix.size() >= 2)
        L.X = P.X; // a horizontal run is extended
    else
        fPix.append(P);
}

void TPolyPixObject::LoadXY(TClientDataSet& ds, bool IsInteger)
{
    fPix = ReadVertexFields(ds, IsInteger);
}

bool TPolyPixObject::SaveXY(TClientDataSet& ds)
{
    try {
        if (fObjType != obPipeLab && fObjType != obUchLab && NeedsRebase(fPix))
            NormalizeOrigin();
        WriteVertexFields(ds, fPix);
        return true;
    } catch (const std::exception& e) {
        qWarning("Writing the vertices of object %d failed: %s", fId, e.what());
        return false;
    }
}

// ---------------------------------------------------------------------------------------
// Adding vertices

TRealPoint TPolyPixObject::PressPoint(ISchemWindow* Sender, float X, float Y) const
{
    const double s = Sender ? Sender->Scale() : 100;
    const double h = Sender ? Sender->HorzPos() : 0;
    const double v = Sender ? Sender->VertPos() : 0;
    return {float((X + h) / s * 100 - fXo), float((Y + v) / s * 100 - fYo)};
}

void TPolyPixObject::AfterVertexAdded(bool repaint)
{
    if (!fPix.isEmpty() && (fPix.first().X != 0 || fPix.first().Y != 0))
        NormalizeOrigin();
    if (!fPix.isEmpty())
        fIsReady = false; // the object is being drawn
    if (!repaint)
        return;
    fCanPaint = true;
    PaintAllWindows(nullptr);
    ClearPlace(nullptr);
    PaintAllWindows(nullptr);
}

void TPolyPixObject::AddVertex(ISchemWindow* Sender, float X, float Y, quint8 Tip)
{
    const TOper op = EditorState.Operation();
    if (op == opAddPointEdge) {
        AddVertexInEdge(Sender, X, Y, AddFree);
        return;
    }
    if (op != opAddPointE && op != opAddPointB)
        return;
    quint8 constraint;
    if (Tip == MK_LBUTTON)
        constraint = AddFree;
    else if (Tip == (MK_LBUTTON | MK_SHIFT))
        constraint = AddHorizontal;
    else if (Tip == (MK_LBUTTON | MK_CONTROL))
        constraint = AddVertical;
    else
        return;
    if (op == opAddPointE)
        AddVertexToEnd(Sender, X, Y, constraint);
    else
        AddVertexToBegin(Sender, X, Y, constraint);
}

void TPolyPixObject::AddVertexToEnd(ISchemWindow* Sender, float X, float Y, quint8 Tip)
{
    if (InVertex(Sender, RoundHalfEven(X), RoundHalfEven(Y)) >= 0)
        return;
    Erase();
    fPix.append(NextVertexPoint(Sender, X, Y, Tip));
    AfterVertexAdded(true);
}

TRealPoint TPolyPixObject::NextVertexPoint(ISchemWindow* Sender, float X, float Y, quint8 Tip) const
{
    TRealPoint p = PressPoint(Sender, X, Y);
    if (!fPix.isEmpty()) {
        if (Tip == AddHorizontal)
            p.Y = fPix.last().Y;
        else if (Tip == AddVertical)
            p.X = fPix.last().X;
    }
    return p;
}

void TPolyPixObject::AddVertexToBegin(ISchemWindow* Sender, float X, float Y, quint8)
{
    Erase();
    fPix.prepend(PressPoint(Sender, X, Y));
    AfterVertexAdded(true);
}

void TPolyPixObject::AddVertexInEdge(ISchemWindow* Sender, float X, float Y, quint8)
{
    if (InVertex(Sender, RoundHalfEven(X), RoundHalfEven(Y)) >= 0)
        return;
    const TRealPoint P = PressPoint(Sender, X, Y);
    const qsizetype n = fPix.size();
    if (n < 2) {
        fPix.append(P);
        AfterVertexAdded(false);
        return;
    }
    // Edges in the order 0-1, the closing edge of a polygon, then 1-2, 2-3, ...; a later
    // edge wins only when strictly nearer. insertAt is the index the new vertex takes.
    double best = EdgeDistance(P, fPix[0], fPix[1]);
    qsizetype insertAt = 1;
    if (fIsPolygon && n >= 3) {
        const double d = EdgeDistance(P, fPix[n - 1], fPix[0]);
        if (d < best) {
            best = d;
            insertAt = n;
        }
    }
    for (qsizetype i = 1; i + 1 < n; ++i) {
        const double d = EdgeDistance(P, fPix[i], fPix[i + 1]);
        if (d < best) {
            best = d;
            insertAt = i + 1;
        }
    }
    Erase();
    fPix.insert(insertAt, P);
    AfterVertexAdded(true);
}

int TPolyPixObject::InVertex(ISchemWindow* Sender, int X, int Y)
{
    if (!Sender)
        return -1;
    const double s = Sender->dScale();
    const double h = Sender->HorzPos();
    const double v = Sender->VertPos();
    const float t = float(std::min(2 * s, 2.0));
    const TRealPoint pt {float(X), float(Y)};
    for (qsizetype i = 0; i < fPix.size(); ++i) {
        const float cx = float((fXo + fPix[i].X) * s - h);
        const float cy = float((fYo + fPix[i].Y) * s - v);
        if (PtInRealRect(TRealRect {cx - t, cx + t, cy - t, cy + t}, pt))
            return int(i);
    }
    return -1;
}

// ---------------------------------------------------------------------------------------
// Modes and mouse

void TPolyPixObject::SetAngle(double Value)
{
    fCanPaint = false;
    ClearPlace(nullptr);
    if (ISchemEditorTools* tools = FindService<ISchemEditorTools>())
        tools->SetStatusPanel2(QString::number(Value));
    fAngle = WrappedAngle(Value);
    if (!fPix.isEmpty()) {
        // The angle is absolute: the shape saved when the rotate mode began is rotated. Without
        // a saved shape of the same length the current one is taken, so that a rotation set
        // outside the rotate mode never loses vertices.
        const TPixList* saved = PixTemp();
        if (!saved || saved->size() != fPix.size())
            SavePixTemp();
        const TPixList& temp = *PixTemp();
        const TRealPoint m0 = MinXY(fPix);
        const double a = Value * std::numbers::pi / 180;
        const double c = std::cos(a);
        const double s = std::sin(a);
        for (qsizetype i = 0; i < fPix.size(); ++i) {
            const double tx = temp[i].X;
            const double ty = temp[i].Y;
            fPix[i] = {float(c * tx - s * ty), float(s * tx + c * ty)};
        }
        const TRealPoint m1 = MinXY(fPix);
        for (TRealPoint& p : fPix) {
            p.X = p.X - m1.X + m0.X;
            p.Y = p.Y - m1.Y + m0.Y;
        }
    }
    Repaint();
}

void TPolyPixObject::SetInEdit(bool Value)
{
    TSchemObject::SetInEdit(Value);
    CurVertex = -1;
    if (!Value)
        fIsVisibleVertex = false;
}

void TPolyPixObject::SetObjMode(TObjMode Value)
{
    if (Value == fObjMode)
        return;
    fObjMode = Value;
    CurVertex = -1;
    switch (Value) {
    case omRotate:
        fAngle = 0;
        SavePixTemp();
        break;
    case omSize:
        Reshape().HSize = 100;
        Reshape().VSize = 100;
        SavePixTemp();
        break;
    case omVertex:
        fIsVisibleVertex = true;
        if (fIsReady)
            UpdateAllWindows(nullptr);
        return;
    case omDevide:
        return;
    case omMove:
        break;
    }
    Erase();
    fIsVisibleVertex = false;
    Repaint();
}

void TPolyPixObject::DoLButtonDown(ISchemWindow* Sender, TObjMessage Message)
{
    if (EditorState.Operation() == opDelPoint && CurVertex >= 0) {
        if (fIsPolygon && fPix.size() <= 3) {
            ShowMessageBox(kMin3Points);
            return;
        }
        if (!fIsPolygon && fPix.size() <= 2) {
            ShowMessageBox(kMin2Points);
            return;
        }
        Erase();
        DelVertex(CurVertex);
        Repaint();
    }
    TSchemObject::DoLButtonDown(Sender, Message);
}

void TPolyPixObject::DoMouseMove(ISchemWindow* Sender, TObjMessage Message)
{
    const quint32 k = Message.WParam;
    const int x = Message.X;
    const int y = Message.Y;
    if (k == 0) {
        if (fIsVisibleVertex && EditorState.ObjType() != obTxt && Sender)
            Sender->SetCursor(InVertex(Sender, x, y) >= 0 ? Qt::CrossCursor : Qt::ArrowCursor);
        return;
    }
    const bool left = k == MK_LBUTTON;
    const bool shift = k == (MK_LBUTTON | MK_SHIFT);
    const bool ctrl = k == (MK_LBUTTON | MK_CONTROL);
    if (!left && !shift && !ctrl)
        return;
    const double dx = x - LastMouseX;
    const double dy = y - LastMouseY;
    const double s = Sender ? Sender->Scale() : 100;
    const int h = Sender ? Sender->HorzPos() : 0;
    const int v = Sender ? Sender->VertPos() : 0;
    const float kScale = float(100 / s);

    if (left && EditorState.Operation() == opPenVertext) {
        PaintOnWindow(Sender); // XOR: off
        if (CurVertex < 0)
            AddPenPoint(float((x + h) / s * 100), float((y + v) / s * 100));
        else
            MoveVertexTo(CurVertex, x + h, y + v, kScale);
        PaintOnWindow(Sender); // XOR: on
    } else if (fObjMode == omMove || fObjMode == omVertex) {
        PaintOnWindow(Sender);
        if (CurVertex < 0) {
            DragWithDepends(dx, dy, s, left, shift);
        } else {
            MoveVertexTo(CurVertex, ctrl ? 0 : x + h, shift ? 0 : y + v, kScale);
        }
        PaintOnWindow(Sender);
    } else if (fObjMode == omRotate) {
        SetAngle(fAngle + (left ? dy : shift ? dy / 10 : dy / 2));
        if (ISchemEditorTools* tools = FindService<ISchemEditorTools>())
            tools->PaletteShowAngle(fAngle);
    } else if (fObjMode == omSize) {
        PaintOnWindow(Sender);
        TReshape& r = Reshape();
        if (left) {
            if (r.HSize + dy > 3 && r.VSize + dy > 3) {
                r.HSize += dy;
                r.VSize += dy;
            }
        } else if (shift) {
            if (r.HSize + dx > 3)
                r.HSize += dx;
        } else if (r.VSize + dy > 3) {
            r.VSize += dy;
        }
        ApplySize();
        PaintOnWindow(Sender);
    } else if (fObjMode == omDevide && left && EditorState.ObjType() == obPotr && Sender) {
        ISchemWindow::TDevideLine& line = Sender->DevideLine();
        Sender->DrawDevideLine(line.fXpos, line.fYpos, line.fXposOld, line.fYposOld);
        Sender->DrawDevideLine(line.fXpos, line.fYpos, x, y);
        line.fXposOld = x;
        line.fYposOld = y;
    }
    LastMouseX = x;
    LastMouseY = y;
}

// ---------------------------------------------------------------------------------------
// Geometry

void TPolyPixObject::ScaleObjLeftPoint(float sX, float sY, TRealPoint LeftPoint)
{
    TSchemObject::ScaleObjLeftPoint(sX, sY, LeftPoint);
    if (fObjType == obZad) {
        // A valve keeps its size: its origin moves by half the size change.
        const TRealPoint p0 = GetRVertex(0);
        fXo -= (GetRVertex(2).X - p0.X) * (1 - sX) / 2;
        fYo -= (GetRVertex(1).Y - p0.Y) * (1 - sY) / 2;
        return;
    }
    for (TRealPoint& p : fPix) {
        p.X *= sX;
        p.Y *= sY;
    }
}

TRealPoint TPolyPixObject::LeftPoint()
{
    if (fPix.isEmpty())
        return {fXo, fYo};
    const TRealPoint m = MinXY(fPix);
    return {std::min(fXo, fXo + m.X), std::min(fYo, fYo + m.Y)};
}

TIntRect TPolyPixObject::GetRect()
{
    if (fPix.size() < 2)
        return {};
    double minX = std::numeric_limits<double>::max();
    double minY = minX;
    double maxX = std::numeric_limits<double>::lowest();
    double maxY = maxX;
    for (const TRealPoint& p : std::as_const(fPix)) {
        minX = std::min(minX, double(p.X));
        minY = std::min(minY, double(p.Y));
        maxX = std::max(maxX, double(p.X));
        maxY = std::max(maxY, double(p.Y));
    }
    TIntRect r;
    RoundHalfEvenPair(minX + fXo, minY + fYo, r.Left, r.Top);
    RoundHalfEvenPair(maxX + fXo, maxY + fYo, r.Right, r.Bottom);
    if (!fIsPolygon) {
        // A straight horizontal or vertical line would have no area to hit or invalidate.
        const int g = std::max(fTol / 2, 2);
        if (std::abs(r.Right - r.Left) <= 1) {
            r.Left -= g;
            r.Right += g;
        }
        if (std::abs(r.Bottom - r.Top) <= 1) {
            r.Top -= g;
            r.Bottom += g;
        }
    }
    return r;
}

QPolygon TPolyPixObject::RegionPoints(double sc) const
{
    QPolygon pts;
    pts.reserve(fPix.size());
    for (const TRealPoint& p : fPix)
        pts << QPoint(RoundHalfEven((p.X + fXo) * sc), RoundHalfEven((p.Y + fYo) * sc));
    return pts;
}

int TPolyPixObject::BandWidth(double sc) const
{
    return std::max(RoundHalfEven(sc * fTol), 2);
}

QRegion TPolyPixObject::GetRegion(double sc)
{
    if (fPix.isEmpty())
        return {};
    if (fIsPolygon)
        return QRegion(RegionPoints(sc), Qt::OddEvenFill);
    QRegion region;
    for (const QPolygonF& poly : BandPolygons(sc))
        region += QRegion(ToPolygon(poly), Qt::WindingFill);
    return region;
}

QList<QPolygonF> TPolyPixObject::BandPolygons(double sc) const
{
    // A polyline: its path widened by the drawn width, at least 2 pixels.
    QPainterPath path;
    bool first = true;
    for (const TRealPoint& p : fPix) {
        const QPoint at(RoundHalfEven((p.X + fXo) * sc), RoundHalfEven((p.Y + fYo) * sc));
        if (first)
            path.moveTo(at);
        else
            path.lineTo(at);
        first = false;
    }
    QPainterPathStroker stroker;
    stroker.setWidth(BandWidth(sc));
    stroker.setJoinStyle(Qt::MiterJoin);
    stroker.setCapStyle(Qt::SquareCap);
    return stroker.createStroke(path).toFillPolygons();
}

namespace {

// Squared distance from p to the segment [a, b].
double SegmentDistance2(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax;
    const double dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = ax + t * dx - px;
    const double ey = ay + t * dy - py;
    return ex * ex + ey * ey;
}

// The pixel (X, Y) in a polygon of whole-pixel vertices, filled even-odd, as a region of that
// polygon holds it: the pixel stands for the point (X, Y) itself; an edge counts on the rows
// from its upper end up to, not including, its lower end, and a point on an edge belongs to
// the side on its right.
// The edges of the polygon that cross row Y at or left of X, by their direction: the sum of
// +1 for each going down and -1 for each going up (winding), and their count's parity.
struct TCrossings
{
    int Winding = 0;
    bool Odd = false;
};
TCrossings CrossingsLeftOf(const QPoint* pts, qsizetype n, int X, int Y)
{
    TCrossings c;
    for (qsizetype i = 0, j = n - 1; i < n; j = i++) {
        const QPoint a = pts[j];
        const QPoint b = pts[i];
        if ((a.y() <= Y) == (b.y() <= Y))
            continue;
        // The edge crosses row Y at or left of X: (X - ax) / (Y - ay) against dx / dy, in
        // whole numbers.
        const qint64 dy = qint64(b.y()) - a.y();
        const qint64 lhs = (qint64(X) - a.x()) * dy;
        const qint64 rhs = (qint64(Y) - a.y()) * (qint64(b.x()) - a.x());
        if (dy > 0 ? lhs >= rhs : lhs <= rhs) {
            c.Winding += dy > 0 ? 1 : -1;
            c.Odd = !c.Odd;
        }
    }
    return c;
}

bool PolygonHoldsPixel(const QPoint* pts, qsizetype n, int X, int Y)
{
    return CrossingsLeftOf(pts, n, X, Y).Odd;
}

// The same for a polygon filled by the non-zero winding rule.
bool WindingPolygonHoldsPixel(const QPoint* pts, qsizetype n, int X, int Y)
{
    return CrossingsLeftOf(pts, n, X, Y).Winding != 0;
}

// The vertices of a line in pixels, on the stack for the lines of a scheme (a few vertices):
// a press tests hundreds of candidates, and none of them should cost an allocation.
using TPixelPoints = QVarLengthArray<QPoint, 32>;

// How far the whole-pixel outline of a line's region may stand from the exact band: its
// vertices are rounded to whole pixels (half a pixel each way), with a margin.
constexpr double kBandSlack = 1.0;

// How far rounding to whole pixels moves a vertex at most (half a pixel each way), with a margin.
constexpr double kRoundingReach = 0.75;

// Whether every point of the line (its vertices at zoom sc, not rounded) lies farther than
// reach from (X, Y): squared distances without a division, as a press asks this of hundreds
// of lines.
bool LineFartherThan(std::span<const TRealPoint> pix, float xo, float yo, double sc, int X, int Y, double reach)
{
    const double px = X;
    const double py = Y;
    const double r2 = reach * reach;
    double ax = double(pix[0].X + xo) * sc;
    double ay = double(pix[0].Y + yo) * sc;
    if ((px - ax) * (px - ax) + (py - ay) * (py - ay) <= r2)
        return false;
    for (std::size_t i = 1; i < pix.size(); ++i) {
        const double bx = double(pix[i].X + xo) * sc;
        const double by = double(pix[i].Y + yo) * sc;
        const double ex = px - bx;
        const double ey = py - by;
        if (ex * ex + ey * ey <= r2)
            return false;
        // Beside the segment between its ends: the distance from its line.
        const double dx = bx - ax;
        const double dy = by - ay;
        const double len2 = dx * dx + dy * dy;
        const double dot = (px - ax) * dx + (py - ay) * dy;
        if (dot > 0 && dot < len2) {
            const double cross = (px - ax) * dy - (py - ay) * dx;
            if (cross * cross <= r2 * len2)
                return false;
        }
        ax = bx;
        ay = by;
    }
    return true;
}

// Beyond the segments' rectangles only a cap or a join can still reach a point. A cap stands
// within h * sqrt(2) of its end. A miter reaches at most its limit of one width from its
// vertex; one longer is cut off two widths along each side's edge, that is within
// sqrt(4 + 1/4) widths. Nothing of the band (a segment's rectangle, a cap, a join) reaches
// farther from the line than the larger reach.
double CapReach(double w)
{
    return w / 2 * std::numbers::sqrt2 + kBandSlack;
}

double JoinReach(double w)
{
    return 2.1 * w + kBandSlack;
}

// A coordinate of the band's outline whose fraction is this close to a half may round either
// way, as the stroker's arithmetic and ours differ in the last bits.
constexpr double kTieMargin = 1e-6;

bool NearHalf(double v)
{
    return std::abs(v - std::floor(v) - 0.5) < kTieMargin;
}

enum class TSideAnswer : quint8 { Inside, Outside, Unsure };

// A pixel beside the middle of one segment of a line's band, far from the segment's ends and
// from every other part of the line. The band's outline passes it only along the segment's
// two sides: the outline runs from each end of the segment offset by half the width to the
// same offset of its other end, whatever the caps and joins add at the ends. Rounded to whole
// pixels, those two edges with the two across the ends make a quadrangle that holds the pixel
// exactly when the whole outline does: every other edge is too far from the pixel, and from
// the band's surroundings where neither holds anything, for its rounding to matter. Unsure
// where that does not hold or where an offset end could round either way.
TSideAnswer SideAlone(const QPoint* pts, qsizetype n, int X, int Y, double h, double far)
{
    const double px = X;
    const double py = Y;
    qsizetype near = -1;
    double nearest2 = std::numeric_limits<double>::max();
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const double d2 = SegmentDistance2(px, py, pts[i].x(), pts[i].y(), pts[i + 1].x(), pts[i + 1].y());
        if (d2 < nearest2) {
            nearest2 = d2;
            near = i;
        }
    }
    if (near < 0)
        return TSideAnswer::Unsure;
    // The pixel, and the way from it across the band's side to where the band holds nothing,
    // stay clear of every other segment's band with its caps and joins, and of the ends of
    // this one.
    const double clear = far + h + 4;
    for (qsizetype i = 0; i + 1 < n; ++i) {
        if (i != near &&
            SegmentDistance2(px, py, pts[i].x(), pts[i].y(), pts[i + 1].x(), pts[i + 1].y()) <= clear * clear)
            return TSideAnswer::Unsure;
    }
    const double ax = pts[near].x(), ay = pts[near].y();
    const double bx = pts[near + 1].x(), by = pts[near + 1].y();
    const double len = std::hypot(bx - ax, by - ay);
    const double along = ((px - ax) * (bx - ax) + (py - ay) * (by - ay)) / len;
    const double end = far + 2;
    if (along < end || along > len - end)
        return TSideAnswer::Unsure;
    const double nx = -(by - ay) / len * h;
    const double ny = (bx - ax) / len * h;
    const double corners[4][2] = {{ax + nx, ay + ny}, {bx + nx, by + ny}, {bx - nx, by - ny}, {ax - nx, ay - ny}};
    QPoint quad[4];
    for (int k = 0; k < 4; ++k) {
        if (NearHalf(corners[k][0]) || NearHalf(corners[k][1]))
            return TSideAnswer::Unsure;
        quad[k] = QPoint(RoundHalfEven(corners[k][0]), RoundHalfEven(corners[k][1]));
    }
    return WindingPolygonHoldsPixel(quad, 4, X, Y) ? TSideAnswer::Inside : TSideAnswer::Outside;
}

} // namespace

bool TPolyPixObject::FarFromBand(int X, int Y, double sc) const
{
    // Most candidates of a press lie well away from the point: the line as stored settles them
    // before its vertices are rounded, which moves each by at most 0.71 pixel.
    if (fIsPolygon || fPix.isEmpty())
        return false;
    const double w = BandWidth(sc);
    return LineFartherThan(fPix, fXo, fYo, sc, X, Y, std::max(CapReach(w), JoinReach(w)) + kRoundingReach);
}

TPolyPixObject::TShapeSide TPolyPixObject::ShapeSide(int X, int Y, double sc) const
{
    if (fPix.isEmpty())
        return TShapeSide::Outside;
    const double w = BandWidth(sc);
    const double h = w / 2;
    const double capReach = CapReach(w);
    const double joinReach = JoinReach(w);
    const double far = std::max(capReach, joinReach);
    if (FarFromBand(X, Y, sc))
        return TShapeSide::Outside;
    TPixelPoints pts;
    for (const TRealPoint& v : fPix) {
        const QPoint p(RoundHalfEven((v.X + fXo) * sc), RoundHalfEven((v.Y + fYo) * sc));
        // A polygon keeps every vertex; a line's segments without length draw nothing.
        if (fIsPolygon || pts.isEmpty() || pts.last() != p)
            pts.append(p);
    }
    if (fIsPolygon)
        return PolygonHoldsPixel(pts.data(), pts.size(), X, Y) ? TShapeSide::Inside : TShapeSide::Outside;

    // The band of a polyline: each segment's rectangle, half the width to either side,
    // lengthened by the square caps at the two ends of the line; the miter joins add wedges
    // at the inner vertices.
    if (pts.size() < 2)
        return TShapeSide::Edge;
    const double px = X;
    const double py = Y;
    const qsizetype last = pts.size() - 2;
    // The squared distances to the segments settle the rest of the far ones before any
    // square root.
    double nearest2 = std::numeric_limits<double>::max();
    for (qsizetype i = 0; i <= last; ++i)
        nearest2 = std::min(nearest2, SegmentDistance2(px, py, pts[i].x(), pts[i].y(), pts[i + 1].x(), pts[i + 1].y()));
    if (nearest2 > far * far)
        return TShapeSide::Outside;
    for (qsizetype i = 0; i <= last; ++i) {
        const double ax = pts[i].x(), ay = pts[i].y();
        const double bx = pts[i + 1].x(), by = pts[i + 1].y();
        const double len = std::hypot(bx - ax, by - ay);
        const double ux = (bx - ax) / len, uy = (by - ay) / len;
        const double along = (px - ax) * ux + (py - ay) * uy;
        const double across = std::abs((px - ax) * uy - (py - ay) * ux);
        const double from = i == 0 ? -h : 0;
        const double to = i == last ? len + h : len;
        if (across <= h - kBandSlack && along >= from + kBandSlack && along <= to - kBandSlack)
            return TShapeSide::Inside;
    }
    if (nearest2 <= (h + kBandSlack) * (h + kBandSlack)) {
        const TSideAnswer side = SideAlone(pts.data(), pts.size(), X, Y, h, far);
        if (side == TSideAnswer::Unsure)
            return TShapeSide::Edge;
        return side == TSideAnswer::Inside ? TShapeSide::Inside : TShapeSide::Outside;
    }
    for (qsizetype i = 0; i < pts.size(); ++i) {
        const double reach = i == 0 || i == pts.size() - 1 ? capReach : joinReach;
        const double dx = px - pts[i].x();
        const double dy = py - pts[i].y();
        if (dx * dx + dy * dy <= reach * reach)
            return TShapeSide::Edge;
    }
    return TShapeSide::Outside;
}

bool TPolyPixObject::HitTest(int X, int Y, int Scale)
{
    const double sc = Scale / 100.0;
    // The cheaper answer first: a line far from the point misses it, inside its rectangle or not.
    if (FarFromBand(X, Y, sc) || !TSchemObject::HitTest(X, Y, Scale))
        return false;
    switch (ShapeSide(X, Y, sc)) {
    case TShapeSide::Inside:
        return true;
    case TShapeSide::Outside:
        return false;
    case TShapeSide::Edge:
        break;
    }
    // Within a pixel of a line's band edge the drawn outline, rounded to whole pixels,
    // decides: the pixel as GetRegion holds it, without building the region.
    for (const QPolygonF& poly : BandPolygons(sc)) {
        TPixelPoints outline;
        for (const QPointF& p : poly)
            outline.append(QPoint(RoundHalfEven(p.x()), RoundHalfEven(p.y())));
        if (WindingPolygonHoldsPixel(outline.data(), outline.size(), X, Y))
            return true;
    }
    return false;
}

bool TPolyPixObject::Intersect(TSchemObject& aObj)
{
    try {
        return RectsOverlap(GetRect(), aObj.GetRect());
    } catch (...) {
        return false;
    }
}

bool TPolyPixObject::IntersectPoly(TSchemObject& aObj)
{
    ISchemWindows* windows = FindService<ISchemWindows>();
    ISchemWindow* form = windows ? windows->SchemForm() : nullptr;
    const double sc = form ? form->dScale() : 1.0;
    const QRegion area = aObj.GetRegion(sc);
    for (const TRealPoint& p : fPix)
        if (area.contains(QPoint(RoundHalfEven((p.X + fXo) * sc), RoundHalfEven((p.Y + fYo) * sc))))
            return true;
    return false;
}

double TPolyPixObject::GetPixAngle() const
{
    if (fPix.size() < 3)
        return 0;
    const double X0 = fPix[0].X, Y0 = fPix[0].Y;
    const double X1 = fPix[1].X, Y1 = fPix[1].Y;
    const double X2 = fPix[2].X, Y2 = fPix[2].Y;
    const double dY12 = Y2 - Y1;
    const double dY01 = Y0 - Y1;
    constexpr double deg = 180 / std::numbers::pi;
    if (dY12 >= 0 && dY01 > 0)
        return std::atan((X1 - X0) / (Y1 - Y0)) * deg + 90;
    if (dY12 < 0 && dY01 >= 0)
        return std::atan((X2 - X1) / dY12) * deg + 180;
    if (dY12 > 0 && dY01 <= 0)
        return std::atan((X2 - X1) / dY12) * deg;
    if (dY12 <= 0 && dY01 < 0)
        return std::atan((X1 - X0) / (Y1 - Y0)) * deg - 90;
    return 0;
}

// ---------------------------------------------------------------------------------------
// Painting, copying, loading

void TPolyPixObject::DrawVertices(QPainter& Cnv, int HorzPos, int VertPos, float Scale)
{
    Cnv.save();
    Cnv.setRenderHint(QPainter::Antialiasing, false);
    Cnv.setCompositionMode(fXorPaint ? QPainter::RasterOp_SourceXorDestination : QPainter::CompositionMode_SourceOver);
    Cnv.setBrush(fXorPaint ? QColor(0, 128, 0) : QColor(0, 0, 255));
    const int g = Scale >= 0.75f ? 2 : 1;
    for (qsizetype i = 0; i < fPix.size(); ++i) {
        const int x = RoundHalfEven((fXo + fPix[i].X) * Scale - HorzPos);
        const int y = RoundHalfEven((fYo + fPix[i].Y) * Scale - VertPos);
        QColor pen;
        if (i == 0)
            pen = fXorPaint ? QColor(0, 255, 0) : QColor(255, 0, 0);
        else
            pen = fXorPaint ? QColor(255, 255, 0) : QColor(0, 0, 128);
        Cnv.setPen(QPen(pen, 1, Qt::SolidLine));
        // A square of 2g pixels from (x - g, y - g), right and bottom edges excluded.
        Cnv.drawRect(QRect(x - g, y - g, 2 * g - 1, 2 * g - 1));
    }
    Cnv.restore();
}

void TPolyPixObject::CopyObject()
{
    ObjClipBoard.ObjType = EditorState.ObjType();
    ObjClipBoard.Pix = fPix;
}

void TPolyPixObject::PastObject()
{
    if (ObjClipBoard.ObjType != EditorState.ObjType()) {
        ShowMessageBox(kOtherTypePaste);
        return;
    }
    Erase();
    fPix = ObjClipBoard.Pix;
    Repaint();
}

void TPolyPixObject::Cancel()
{
    TObjRef self(this);
    TSchemObject::Cancel();
    if (fId < 0)
        return;
    fIsVisibleVertex = false;
    fCanPaint = true;
    if (ISchemArrays* arrays = FindService<ISchemArrays>())
        arrays->RefreshSchemForms();
}

QPolygon PixScreenPoints(std::span<const TRealPoint> pix, double s, double xo, double yo, int h, int v)
{
    QPolygon poly;
    poly.reserve(qsizetype(pix.size()));
    for (const TRealPoint& p : pix)
        poly << QPoint(RoundHalfEven((p.X + xo) * s) - h, RoundHalfEven((p.Y + yo) * s) - v);
    return poly;
}

QRegion PathRegion(const QPainterPath& path)
{
    QRegion r;
    for (const QPolygonF& poly : path.toFillPolygons())
        r += QRegion(poly.toPolygon(), path.fillRule());
    return r;
}

void InvalidateRegionOn(ISchemWindow* Form, const QRegion& r)
{
    for (const QRect& rect : r)
        Form->Invalidate(TIntRect::FromQRect(rect), true);
}
