/*
 * Lays out, draws and edits the labels of pipes and sections: a small table of captions joined by
 * a leader to the element described. TLabObject does the common work, while TPipeLab and TUchLab
 * supply the captions and their rows. The last vertex of the leader decides the link: FindUch
 * looks for an element there, FillParams fetches its values, and the table is laid out again.
 * fLabRect is in pixels of the latest layout, whereas the origin and the leader are in scheme
 * units. The cached font metrics and largest table sizes are statics shared by all labels.
 */
#include "scheme/objects/Labels.h"

#include "platform/core/Rounding.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/SocketConnection.h"
#include "schemdefs/EditorState.h"
#include "schemdefs/PassportServices.h"
#include "schemdefs/SchemColors.h"
#include "scheme/objects/RowGateway.h"
#include "scheme/objects/SchemAppearance.h"
#include "scheme/objects/SchemCalls.h"
#include "scheme/objects/SchemRow.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QPolygon>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

const QString kElement = ColElementCaption(obPipeLab);
const QString kCommon = ColElementCaption(ceCommon);

// Virtual-key codes of the keys that move an object.
enum : quint16 { VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40, VK_A = 65, VK_D = 68, VK_S = 83, VK_W = 87 };

constexpr int kLeader = 15; // length of a new leader, scheme units

// The label font at a pixel height; none for a height of 0 or less (no font registered).
std::optional<QFont> LabFont(int pixels)
{
    if (pixels <= 0)
        return std::nullopt;
    QFont f(LabelFont(obPipeLab).fName);
    f.setPixelSize(pixels);
    return f;
}

// The label font's pixel height at a zoom; the screen keeps it to the maximum size.
int LabFontHeight(double scale, bool limitToMax)
{
    const TObjFont f = LabelFont(obPipeLab);
    // With a font size of 10 and a maximum of 12, zoom 1.5 gives 15, which is cut to 12 when the
    // limit applies and stays 15 otherwise.
    int h = RoundHalfEven(f.fSize * scale);
    if (limitToMax && h > f.fMaxSize)
        h = f.fMaxSize;
    return h;
}

int LongestChars(const QStringList& caps)
{
    qsizetype n = 0;
    for (const QString& c : caps)
        n = std::max(n, c.size());
    return int(n);
}

QSize& LargestTable()
{
    // Largest table laid out so far, in pixels. It grows through expandedTo and is not reduced
    // when labels shrink or the zoom drops.
    static QSize largest;
    return largest;
}

QSize& LargestCellsRef()
{
    // The same kind of running maximum, but in characters and rows, so it does not depend on the
    // zoom.
    static QSize largest;
    return largest;
}

double FormScale()
{
    ISchemWindows* windows = FindService<ISchemWindows>();
    ISchemWindow* form = windows ? windows->SchemForm() : nullptr;
    // Without a scheme window the layout falls back to zoom 1.
    return form ? form->dScale() : 1.0;
}

// The diameter fields of the chosen kind (inner, nominal, outer).
std::pair<QString, QString> DiamFields()
{
    // Any value other than 1 and 2 takes the DiamV fields, so a usable pair of names is returned
    // in every case.
    switch (ParamSet.Tables.IspDiam) {
    case 1:
        return {QStringLiteral("DiamU_P"), QStringLiteral("DiamU_O")};
    case 2:
        return {QStringLiteral("DiamN_P"), QStringLiteral("DiamN_O")};
    default:
        return {QStringLiteral("DiamV_P"), QStringLiteral("DiamV_O")};
    }
}

double FieldFloat(TClientDataSet& ds, const QString& name)
{
    const TField* f = ds.FindField(name);
    // An absent column and a null value both count as 0.0, so captions can be formatted without
    // further checks.
    return f && !f->IsNull() ? f->AsFloat() : 0.0;
}

bool IsMoveKey(quint16 k)
{
    return k == VK_LEFT || k == VK_UP || k == VK_RIGHT || k == VK_DOWN || k == VK_A || k == VK_D || k == VK_S ||
        k == VK_W;
}

} // namespace

// =======================================================================================
// TLabObject

TLabObject::TLabObject()
{
    fTol = 1;
    fIsPolygon = false;
    UpdateColors(SchemElementColor(kElement, rowMain), -1, SchemElementColor(kElement, rowEdit), -1);
}

TLabObject::~TLabObject() = default;

namespace {

// The label font's advance of a digit and its line height at a pixel height. A repaint lays out
// every label it meets at one height: the font is looked up and measured once for them all.
struct TLabMetrics
{
    QString Name;
    int Pixels = 0;
    int DigitW = 0;
    int LineH = 0;
};

const TLabMetrics& LabMetrics(int pixels)
{
    // There is one cached entry, refilled when the height or the font name changes. The returned
    // reference therefore shows other numbers after a call with another height, and callers should
    // take their values at once. A height of 0 or less leaves both measures at 0.
    static TLabMetrics m;
    const QString& name = LabelFont(obPipeLab).fName;
    if (m.Pixels != pixels || m.Name != name) {
        m = TLabMetrics {name, pixels, 0, 0};
        if (const std::optional<QFont> font = LabFont(pixels)) {
            const QFontMetrics fm(*font);
            m.DigitW = fm.horizontalAdvance(QLatin1Char('0'));
            m.LineH = fm.height();
        }
    }
    return m;
}

} // namespace

void TLabObject::CalcLabRect(bool print, double scale)
{
    const TLabMetrics& metrics = LabMetrics(LabFontHeight(scale, !print));
    const int w = metrics.DigitW;
    const int h = metrics.LineH;
    const QSize cells = TableCells();
    LargestCellsRef() = LargestCellsRef().expandedTo(cells);
    // Every character gets the width of a digit, and rows are one pixel closer than the line
    // height. Two rows of 7 characters, with a 6 pixel digit and a 15 pixel line, give 42 by 28.
    // Without a font the height would come out negative, so it is held at 0.
    SetLabRect({0, 0, cells.width() * w, std::max(0, (h - 1) * cells.height())});
}

QSize TLabObject::TableCells() const
{
    return QSize(LongestChars(ShownCaps()), Lines());
}

QSize TLabObject::LargestCells()
{
    return LargestCellsRef();
}

QSize TLabObject::TableReach()
{
    // kStartTable is the lower bound, so the reach is usable before a label has been laid out.
    return LargestTable().expandedTo(QSize(kStartTable, kStartTable));
}

void TLabObject::SetLabRect(const TIntRect& r)
{
    fLabRect = r;
    LargestTable() = LargestTable().expandedTo(QSize(r.Right, r.Bottom));
}

void TLabObject::LayoutOnForm()
{
    CalcLabRect(false, FormScale());
}

TIntRect TLabObject::GetLabRect()
{
    // Measured at the font's own size, so this rectangle does not depend on the zoom as fLabRect
    // does.
    const std::optional<QFont> font = LabFont(LabelFont(obPipeLab).fSize);
    if (!font)
        return {};
    const QFontMetrics fm(*font);
    return {0, 0, LongestChars(ShownCaps()) * fm.horizontalAdvance(QLatin1Char('0')),
        std::max(0, (fm.height() - 1) * Lines())};
}

void TLabObject::SetTip(int Value)
{
    fTip = Value;
    double W = 0;
    double H = 0;
    // Without a usable font both sizes stay 0 and the leader starts at the label's origin.
    if (const std::optional<QFont> font = LabFont(LabelFont(obPipeLab).fSize)) {
        const QFontMetrics fm(*font);
        QString longest;
        for (const QString& c : TipCaps())
            if (c.size() > longest.size())
                longest = c;
        W = fm.horizontalAdvance(longest);
        H = double(fm.height() - 1) * Lines();
    }
    LayoutOnForm();
    const float w = float(W);
    const float h = float(H);
    const float l = kLeader;
    // The positions run clockwise around the table: 1 and 2 go down from the bottom right and
    // bottom left corners, 3 and 4 go left from the bottom left and top left, 5 goes up from the
    // top left, 6 goes up and 7 right from the top right, and 8 goes right from the bottom right.
    // In 6 and 7 the leader first follows the top edge, which gives them a third vertex.
    switch (Value) {
    case 1:
        fPix = {{w, h}, {w, h + l}};
        break;
    case 2:
        fPix = {{0, h}, {0, h + l}};
        break;
    case 3:
        fPix = {{0, h}, {-l, h}};
        break;
    case 4:
        fPix = {{0, 0}, {-l, 0}};
        break;
    case 5:
        fPix = {{0, 0}, {0, -l}};
        break;
    case 6:
        fPix = {{0, 0}, {w, 0}, {w, -l}};
        break;
    case 7:
        fPix = {{0, 0}, {w, 0}, {w + l, 0}};
        break;
    case 8:
        fPix = {{w, h}, {w + l, h}};
        break;
    default:
        break;
    }
}

int TLabObject::FindUch()
{
    ISchemArrays* arrays = FindService<ISchemArrays>();
    if (!arrays || fPix.isEmpty())
        return -1;
    // The end of the leader is tested, not the table, in whole scheme units.
    const int x = RoundHalfEven(fXo + fPix.last().X);
    const int y = RoundHalfEven(fYo + fPix.last().Y);
    for (int i = 0;; ++i) {
        // A null answer marks the end of the array, so no count is needed.
        TSchemObject* o = arrays->ObjectAt(LinkType(), i);
        if (!o)
            break;
        // A deleted element stays in its array until the array drops it: never a link.
        if (o->IsDeleted() || o->IdNetwork() != ActiveNetwork.Id)
            continue;
        // 100 is the scale in percent, which leaves the coordinates in scheme units. The first
        // element hit in array order wins, even if a later one lies closer.
        if (o->HitTest(x, y, 100))
            return o->Id();
    }
    return -1;
}

// ---------------------------------------------------------------------------------------
// Geometry

TIntRect TLabObject::GetRect()
{
    // The result covers the leader alone and is relative to the label's origin; callers add the
    // table and the origin themselves.
    if (fPix.isEmpty())
        return {};
    float minX = std::numeric_limits<float>::max();
    float minY = minX;
    // lowest() and not min(), which for a float is the smallest positive number and would beat
    // negative coordinates.
    float maxX = std::numeric_limits<float>::lowest();
    float maxY = maxX;
    for (const TRealPoint& p : fPix) {
        minX = std::min(minX, p.X);
        minY = std::min(minY, p.Y);
        maxX = std::max(maxX, p.X);
        maxY = std::max(maxY, p.Y);
    }
    const int t = fTol + 2;
    return {RoundHalfEven(minX) - t, RoundHalfEven(minY) - t, RoundHalfEven(maxX) + fTol - 2,
        RoundHalfEven(maxY) + fTol - 2};
}

bool TLabObject::InSelectionRect(const TIntRect& R)
{
    const TIntRect g = GetRect();
    const int ox = RoundHalfEven(fXo);
    const int oy = RoundHalfEven(fYo);
    const TIntRect u {std::min(g.Left, fLabRect.Left) + ox, std::min(g.Top, fLabRect.Top) + oy,
        std::max(g.Right, fLabRect.Right) + ox, std::max(g.Bottom, fLabRect.Bottom) + oy};
    // The table and the leader must both lie wholly inside R, edges included; overlapping it is
    // not enough.
    return R.Left <= u.Left && u.Right <= R.Right && R.Top <= u.Top && u.Bottom <= R.Bottom;
}

bool TLabObject::HitTest(int X, int Y, int Scale)
{
    // The origin is scaled, but fLabRect already holds pixels. With fXo 200 and Scale 50 the left
    // edge is 100, and a table 42 wide is hit from X 100 to 141. The leader does not count as a
    // hit.
    const int l = RoundHalfEven(fXo * Scale / 100.0);
    const int t = RoundHalfEven(fYo * Scale / 100.0);
    return X >= l && X < l + fLabRect.Right && Y >= t && Y < t + fLabRect.Bottom;
}

QList<QPoint> TLabObject::AttachPoints() const
{
    // These corners, in pixels, stand in for the first vertices of fPix when the label is drawn,
    // because the table's size follows the font and not exactly the zoom. The number of points
    // returned is the number of vertices replaced: two for positions 6 and 7, whose leader runs
    // along the top edge, otherwise one.
    const int w = fLabRect.Right;
    const int h = fLabRect.Bottom;
    switch (fTip) {
    case 1:
    case 8:
        return {QPoint(w, h)};
    case 2:
    case 3:
        return {QPoint(0, h)};
    case 4:
    case 5:
        return {QPoint(0, 0)};
    case 6:
    case 7:
        return {QPoint(0, 0), QPoint(w, 0)};
    default:
        return {QPoint(0, 0)};
    }
}

bool TLabObject::IsInView(int HorzPos, int VertPos, const TIntRect& ClipR, float Scale)
{
    // Three tests follow, each enough on its own: the inherited one, the table in pixels, and the
    // leader as it is really drawn.
    if (TSchemObject::IsInView(HorzPos, VertPos, ClipR, Scale))
        return true;
    const int x0 = RoundHalfEven(fXo * Scale) - HorzPos;
    const int y0 = RoundHalfEven(fYo * Scale) - VertPos;
    if (RectsOverlap({x0, y0, x0 + fLabRect.Right, y0 + fLabRect.Bottom}, ClipR))
        return true;
    QList<QPoint> pts = AttachPoints();
    // Vertices already represented by the corners are skipped, the rest are scaled with the zoom.
    for (qsizetype i = pts.size() == 2 ? 2 : 1; i < fPix.size(); ++i)
        pts << QPoint(RoundHalfEven(fPix[i].X * Scale), RoundHalfEven(fPix[i].Y * Scale));
    TIntRect b {pts.first().x(), pts.first().y(), pts.first().x(), pts.first().y()};
    for (const QPoint& p : pts) {
        b.Left = std::min(b.Left, p.x());
        b.Top = std::min(b.Top, p.y());
        b.Right = std::max(b.Right, p.x());
        b.Bottom = std::max(b.Bottom, p.y());
    }
    return RectsOverlap({x0 + b.Left - 2, y0 + b.Top - 2, x0 + b.Right + 2, y0 + b.Bottom + 2}, ClipR);
}

void TLabObject::InvalidateOnForm(ISchemWindow* Form)
{
    if (!Form)
        return;
    const double s = Form->dScale();
    const int h = Form->HorzPos();
    const int v = Form->VertPos();
    auto invalidate = [&](const TIntRect& r) {
        // The margin of 3 is added before scaling, so it is in scheme units and widens with the
        // zoom.
        Form->Invalidate({RoundHalfEven((r.Left - 3 + fXo) * s) - h, RoundHalfEven((r.Top - 3 + fYo) * s) - v,
                             RoundHalfEven((r.Right + 3 + fXo) * s) - h, RoundHalfEven((r.Bottom + 3 + fYo) * s) - v},
            true);
    };
    invalidate(fLabRect);
    invalidate(GetRect());
    if (fIsVisibleVertex) {
        // The marks reach 1 pixel from the vertex at zoom 0.5 and 2 pixels at zoom 1; the clamp
        // keeps that range at other zooms. Vertex 0 is the attach point and has no mark, so the
        // loop starts at 1.
        const int d = std::clamp(RoundHalfEven(2 * s), 1, 2);
        for (qsizetype i = 1; i < fPix.size(); ++i) {
            const int x = RoundHalfEven((fXo + fPix[i].X) * s) - h;
            const int y = RoundHalfEven((fYo + fPix[i].Y) * s) - v;
            Form->Invalidate({x - d, y - d, x + d, y + d}, true);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Painting

bool TLabObject::Paint(
    QPainter& Cnv, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR, TObjPaintMode ObjPaintMode)
{
    // Below zoom 0.65 the label is neither drawn nor laid out here, so fLabRect keeps the size of
    // the previous layout.
    if (!fCanPaint || !IsVisible() || Scale < 0.65f)
        return false;
    const bool print = ObjPaintMode == opmPrint || ObjPaintMode == opmPrintBW;
    // Has to precede the view test, which relies on fLabRect matching this zoom.
    CalcLabRect(print, Scale);
    if (!fXorPaint && !IsInView(HorzPos, VertPos, ClipR, Scale))
        return false;

    QColor pen;
    QBrush brush(Qt::NoBrush);
    // The first match wins: black and white print overrides editing, editing overrides selection,
    // and selection overrides the colours by contour. The white brush is set for black and white
    // print alone.
    if (ObjPaintMode == opmPrintBW) {
        brush = QBrush(Qt::white);
        pen = ColorToQColor(SchemElementColor(kElement, rowBW));
    } else if (fInEdit) {
        pen = fXorPaint ? QColor(Qt::yellow) : ColorToQColor(fColEditBorder);
    } else if (ShowsSelection(ObjPaintMode)) {
        pen = ColorToQColor(SchemElementColor(kCommon, rowSelBorder));
    } else if (fIdKontur == ActiveKontur.Id || ParamSet.ViewAllKonturs) {
        pen = ColorToQColor(fColBorder);
    } else {
        pen = ColorToQColor(SchemElementColor(kCommon, rowOutBorder));
    }

    const int x0 = RoundHalfEven(fXo * Scale) - HorzPos;
    const int y0 = RoundHalfEven(fYo * Scale) - VertPos;
    const int x1 = x0 + fLabRect.Right;
    const int y1 = y0 + fLabRect.Bottom;

    // The leader from the table corner of its position.
    const QList<QPoint> attach = AttachPoints();
    QPolygon leader;
    leader << QPoint(x0 + attach[0].x() - 1, y0 + attach[0].y());
    for (qsizetype i = 1; i < attach.size(); ++i)
        leader << QPoint(x0 + attach[i].x(), y0 + attach[i].y());
    // Starts after the vertices that the corners replace, so the leader stays joined to the table
    // whatever size the font gives it.
    for (qsizetype i = attach.size(); i < fPix.size(); ++i)
        leader << QPoint(x0 + RoundHalfEven(fPix[i].X * Scale), y0 + RoundHalfEven(fPix[i].Y * Scale));

    // A closer test than IsInView: if neither table nor leader can reach the clip rectangle, the
    // vertex marks alone are painted and the label still counts as drawn. XOR drawing is not cut
    // short, as its second pass must repeat the first.
    if (!fXorPaint && BeyondClip(leader, x0, y0, ClipR)) {
        PaintVertices(Cnv, x0, y0, Scale);
        return true;
    }

    const int L = Lines();
    // Row height in pixels: a table 28 high with 2 lines gives 14. With 0 the separators fall on
    // the top edge and all captions share the first row; the check on L also prevents a division
    // by zero.
    const int r = FlatRows() || L <= 0 ? 0 : RoundHalfEven(double(y1 - y0) / L);

    Cnv.save();
    Cnv.setRenderHint(QPainter::Antialiasing, false);
    Cnv.setCompositionMode(fXorPaint ? QPainter::RasterOp_SourceXorDestination : QPainter::CompositionMode_SourceOver);
    Cnv.setPen(QPen(pen, 1, Qt::SolidLine));
    Cnv.setBrush(brush);
    // The table: left and bottom edges and the row separators.
    Cnv.drawLine(x0, y0, x0, y1);
    Cnv.drawLine(x0, y1, x1, y1);
    for (int k = 1; k < L; ++k)
        Cnv.drawLine(x0, y0 + k * r, x1, y0 + k * r);

    if (leader.size() >= 2)
        Cnv.drawPolyline(leader);

    // XOR drawing consists of the table lines and the leader, without text.
    if (!fXorPaint) {
        const bool screen = ObjPaintMode == opmScreen || ObjPaintMode == opmNavigation;
        if (const std::optional<QFont> font = LabFont(LabFontHeight(Scale, screen))) {
            const QFontMetrics fm(*font);
            Cnv.setFont(*font);
            Cnv.setPen(QColor(Qt::black));
            const QStringList caps = ShownCaps();
            const QList<int> rows = CapRows();
            // drawText takes the baseline, hence the ascent added to the top of the row. The loop
            // ends with the shorter of the two lists, so their lengths may differ.
            for (qsizetype i = 0; i < caps.size() && i < rows.size(); ++i)
                Cnv.drawText(QPoint(x0 + 2, y0 + rows[i] * r + fm.ascent()), caps[i]);
        }
    }
    Cnv.restore();
    // Comes after restore, since the marks set their own pen, brush and XOR mode.
    PaintVertices(Cnv, x0, y0, Scale);
    return true;
}

bool TLabObject::BeyondClip(const QPolygon& leader, int x0, int y0, const TIntRect& ClipR)
{
    // The table and its captions stand right of and below the label's origin pixel; a glyph
    // may reach a few pixels left of its pen position or above its ascent.
    constexpr int kTextMargin = 16;
    // The table is ruled out by its left and top edges alone, because text may run wider than the
    // digit-based width. With ClipR.Right at 100, x0 of 120 is beyond it (104 > 100), while 116 is
    // not.
    if (x0 - kTextMargin <= ClipR.Right && y0 - kTextMargin <= ClipR.Bottom)
        return false;
    // The leader, one pixel wide, with a pixel to spare.
    const QRect b = leader.boundingRect().adjusted(-2, -2, 2, 2);
    return b.right() < ClipR.Left || b.left() > ClipR.Right || b.bottom() < ClipR.Top || b.top() > ClipR.Bottom;
}

void TLabObject::PaintVertices(QPainter& Cnv, int x0, int y0, float Scale)
{
    if (fIsVisibleVertex) {
        // A one-pixel pen draws a rectangle one pixel larger than its size, so g of 2 covers 4 by
        // 4 pixels and g of 1 covers 2 by 2.
        const int g = Scale >= 0.75f ? 2 : 1;
        Cnv.save();
        Cnv.setRenderHint(QPainter::Antialiasing, false);
        Cnv.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        Cnv.setPen(QPen(QColor(Qt::yellow), 1));
        Cnv.setBrush(QColor(0, 128, 0));
        for (qsizetype i = 1; i < fPix.size(); ++i) {
            const int x = x0 + RoundHalfEven(fPix[i].X * Scale);
            const int y = y0 + RoundHalfEven(fPix[i].Y * Scale);
            Cnv.drawRect(QRect(x - g, y - g, 2 * g - 1, 2 * g - 1));
        }
        Cnv.restore();
    }
}

// ---------------------------------------------------------------------------------------
// Mouse and keys

void TLabObject::SetInEdit(bool Value)
{
    TPolyPixObject::SetInEdit(Value);
    // Set after the inherited call and for either Value, so a label ends up in vertex mode both on
    // entering and on leaving editing.
    SetObjMode(omVertex);
}

void TLabObject::DoRButtonDown(ISchemWindow* Sender, TObjMessage& Message)
{
    // The comparison is exact: the right button with Ctrl and nothing else held goes to the
    // inherited handler.
    if (EditorState.ModeFlags().Contains(emSelect) && Message.WParam == (MK_RBUTTON | MK_CONTROL)) {
        TPolyPixObject::DoRButtonDown(Sender, Message);
        return;
    }
    Message.Result = 1;
    if (!fInEdit)
        return;
    // The old picture is erased while the old geometry still stands, before SetTip replaces it.
    Erase();
    int tip = fTip;
    // Shift steps back, from 1 round to 8; without it the step is forward, from 8 round to 1.
    if (Message.WParam & MK_SHIFT)
        tip = tip <= 1 ? 8 : tip - 1;
    else
        tip = tip >= 8 ? 1 : tip + 1;
    // Rebuilds the leader from scratch, so vertices added by hand are dropped along with the old
    // position.
    SetTip(tip);
    fCanPaint = true;
    PaintOnWindow(Sender);
}

void TLabObject::DoMouseMove(ISchemWindow* Sender, TObjMessage Message)
{
    TPolyPixObject::DoMouseMove(Sender, Message);
    // An exact comparison again: moving with Shift or Ctrl held as well leaves the save button as
    // it was.
    if (Message.WParam != MK_LBUTTON)
        return;
    // Saving is offered while the end of the leader lies on an element of the active network,
    // since a label without a link has nothing to describe.
    if (ISchemEditorTools* tools = FindService<ISchemEditorTools>())
        tools->PaletteSetSaveObjEnabled(FindUch() > 0);
}

void TLabObject::KeyPress(ISchemWindow* Sender, quint16 Key, float Param)
{
    TPolyPixObject::KeyPress(Sender, Key, Param);
    if (!IsMoveKey(Key))
        return;
    if (ISchemEditorTools* tools = FindService<ISchemEditorTools>())
        tools->PaletteSetSaveObjEnabled(FindUch() > 0);
}

void TLabObject::DoLButtonUp(ISchemWindow* Sender)
{
    fIsReady = false;
    // The link is replaced even when nothing is hit: it becomes -1 then, and the captions keep
    // their former values.
    fLinkId = FindUch();
    if (fLinkId > 0) {
        // Erased before FillParams, because new captions may change the size of the table.
        Erase();
        FillParams();
        fCanPaint = true;
    }
    TPolyPixObject::DoLButtonUp(Sender);
}

void TLabObject::AddVertexToEnd(ISchemWindow* Sender, float X, float Y, quint8 Tip)
{
    // A point that is a vertex already, the attach point included, adds nothing.
    if (TPolyPixObject::InVertex(Sender, RoundHalfEven(X), RoundHalfEven(Y)) >= 0)
        return;
    fPix.append(NextVertexPoint(Sender, X, Y, Tip));
    Erase();
    fIsReady = false;
}

void TLabObject::AddVertexToBegin(ISchemWindow* Sender, float X, float Y, quint8 Tip)
{
    // The first vertex is tied to the table, so a vertex asked for at the beginning, or within an
    // edge, is appended at the end instead.
    AddVertexToEnd(Sender, X, Y, Tip);
}

void TLabObject::AddVertexInEdge(ISchemWindow* Sender, float X, float Y, quint8 Tip)
{
    AddVertexToEnd(Sender, X, Y, Tip);
}

int TLabObject::InVertex(ISchemWindow* Sender, int X, int Y)
{
    // Vertex 0 is reported as no vertex, so that the attach point cannot be picked up.
    // AddVertexToEnd calls the inherited method by name because it does need to see that point.
    const int i = TPolyPixObject::InVertex(Sender, X, Y);
    return i == 0 ? -1 : i;
}

// ---------------------------------------------------------------------------------------
// Server

void TLabObject::Cancel()
{
    TObjRef self(this);
    TPolyPixObject::Cancel();
    // A label with a negative id has not been saved, so no link is looked up for it.
    if (fId < 0)
        return;
    // The link is found anew from the leader's end after the reload. If nothing lies there, the
    // captions stay as the reload left them.
    fLinkId = FindUch();
    if (fLinkId > 0)
        FillParams();
    Erase();
    Repaint();
}

// =======================================================================================
// TPipeLab

TPipeLab::TPipeLab()
{
    fObjType = obPipeLab;
    // A new label shows zeros as a loaded one without data does.
    fCapDiam = QStringLiteral("0.0");
    fCapDlina = QStringLiteral("0.0");
    fCapRashod = QStringLiteral("0.0");
    fCapDateRem = QStringLiteral("-");
    // Called here and not in TLabObject, because SetTip relies on TipCaps and Lines, which reach
    // this class's versions once its own constructor runs. The captions are set first since they
    // are measured.
    SetTip(1);
}

TPipeLab::~TPipeLab() = default;

QString TPipeLab::FormatGeneral(double v)
{
    // Up to 15 significant digits without trailing zeros: 100.0 gives "100" and 57.5 gives "57.5".
    return QString::number(v, 'g', 15);
}

QString TPipeLab::FormatFixed(double v, int decimals)
{
    return QString::number(v, 'f', decimals);
}

QString TPipeLab::PairCaption(const QString& supply, const QString& ret, const QString& separator)
{
    // Compares the finished texts: "100" and "80" with " / " give "100 / 80", while two equal
    // texts are shown once.
    return supply == ret ? supply : supply + separator + ret;
}

QStringList TPipeLab::ShownCaps() const
{
    const TViewObj& v = ParamSet.ViewObj;
    QStringList caps;
    if (v.MDiam)
        caps << fCapDiam;
    if (v.MDlina)
        caps << fCapDlina;
    // These two share one row and MRashod takes precedence, so at most three captions are shown.
    if (v.MRashod)
        caps << fCapRashod;
    else if (v.MDateRem)
        caps << fCapDateRem;
    return caps;
}

QStringList TPipeLab::TipCaps() const
{
    // These two alone set the width from which SetTip starts the leader, whatever ViewObj
    // currently shows.
    return {fCapDiam, fCapDlina};
}

int TPipeLab::Lines() const
{
    // The row count comes from the settings and not from ShownCaps, so the table can have more
    // rows than captions.
    return ParamSet.ViewObj.MNumCaps;
}

QList<int> TPipeLab::CapRows() const
{
    QList<int> rows;
    for (qsizetype i = 0; i < ShownCaps().size(); ++i)
        rows << int(i);
    return rows;
}

void TPipeLab::SetCapDiam(const QString& Value)
{
    fCapDiam = Value;
    // The table's width follows the longest caption, so the setters lay it out again.
    LayoutOnForm();
}

void TPipeLab::SetCapDlina(const QString& Value)
{
    fCapDlina = Value;
    LayoutOnForm();
}

void TPipeLab::SetCapRashod(const QString& Value)
{
    fCapRashod = Value;
    LayoutOnForm();
}

void TPipeLab::SetCapDateRem(const QString& Value)
{
    fCapDateRem = Value.isEmpty() ? QStringLiteral("-") : Value;
    LayoutOnForm();
}

void TPipeLab::UpdateLine()
{
    LayoutOnForm();
    // A first vertex right of 0 means the leader starts at the right side of the table, as in
    // positions 1 and 8, and has to follow the new width. A start at 0 stays put.
    if (!fPix.isEmpty() && fPix.first().X > 0)
        fPix.first().X = float(fLabRect.Right);
}

void TPipeLab::FillParams()
{
    // Local copies are passed, so the label's own link and network stay unchanged whatever the
    // call does with its arguments.
    int link = fLinkId;
    int network = fIdNetwork;
    double diamP = 0, diamO = 0, dlinaP = 0, dlinaO = 0, rashodP = 0, rashodO = 0;
    QString dateRem;
    SchemCalls::PipeParams(
        link, network, diamP, diamO, dlinaP, dlinaO, rashodP, rashodO, dateRem, 10 + ParamSet.Tables.IspDiam);
    const int dl = ParamSet.ViewObj.UDlinaZnak;
    const int rs = ParamSet.ViewObj.URashodZnak;
    fCapDiam =
        diamP == diamO ? FormatGeneral(diamP) : FormatGeneral(diamP) + QStringLiteral(" / ") + FormatGeneral(diamO);
    fCapDlina = dlinaP == dlinaO ? FormatFixed(dlinaP, dl)
                                 : FormatFixed(dlinaP, dl) + QLatin1Char('/') + FormatFixed(dlinaO, dl);
    // Compared after rounding, unlike the two captions above, which compare the numbers. With one
    // decimal, 10.01 and 10.02 give a single "10.0" here but "10.0/10.0" for fCapDlina.
    fCapRashod = PairCaption(FormatFixed(rashodP, rs), FormatFixed(rashodO, rs), QStringLiteral("/"));
    fCapDateRem = dateRem.isEmpty() ? QStringLiteral("-") : dateRem;
    // Must come last, as it measures the captions just set.
    UpdateLine();
}

void TPipeLab::LoadKindFields(TClientDataSet& ds, bool fresh, const QString& cod)
{
    // Without the column the network stays as it was; a negative value becomes 0.
    if (const TField* f = ds.FindField(QStringLiteral("IdNetwork")))
        fIdNetwork = std::max(0, f->AsInteger());
    // Unless the load is fresh, the captions already in the label are kept.
    if (!fresh)
        return;
    if (!cod.isEmpty()) {
        const auto [pField, oField] = DiamFields();
        const QString p = FieldText(ds, pField);
        const QString o = FieldText(ds, oField);
        const int dl = ParamSet.ViewObj.UDlinaZnak;
        const int rs = ParamSet.ViewObj.URashodZnak;
        const double dlinaP = FieldFloat(ds, QStringLiteral("DlinaP"));
        const double dlinaO = FieldFloat(ds, QStringLiteral("DlinaO"));
        const double rashodP = FieldFloat(ds, QStringLiteral("RashodP"));
        const double rashodO = FieldFloat(ds, QStringLiteral("RashodO"));
        // Bases 2 and 3 show the first value of each pair alone, bases 0 and 1 show both values
        // where they differ.
        switch (ActiveNetwork.Base) {
        case 2:
        case 3:
            fCapDiam = p;
            fCapDlina = FormatFixed(dlinaP, dl);
            fCapRashod = FormatFixed(rashodP, rs);
            break;
        case 0:
        case 1:
            fCapDiam = PairCaption(p, o, QStringLiteral(" / "));
            fCapDlina = dlinaP == dlinaO ? FormatFixed(dlinaP, dl)
                                         : FormatFixed(dlinaP, dl) + QLatin1Char('/') + FormatFixed(dlinaO, dl);
            fCapRashod = PairCaption(FormatFixed(rashodP, rs), FormatFixed(rashodO, rs), QStringLiteral("/"));
            break;
        default:
            // All networks shown: no captions of one network.
            fCapDiam.clear();
            fCapDlina.clear();
            fCapRashod.clear();
            break;
        }
    } else {
        fCapDiam.clear();
        fCapDlina.clear();
        fCapRashod.clear();
    }
    fCapDateRem = FieldText(ds, QStringLiteral("DataRem"));
    // Catches empty captions from every branch above, including an empty cod, so the label shows
    // the same zeros as a new one.
    for (QString* c : {&fCapDiam, &fCapDlina, &fCapRashod})
        if (c->isEmpty())
            *c = QStringLiteral("0.0");
    if (fCapDateRem.isEmpty())
        fCapDateRem = QStringLiteral("-");
}

// =======================================================================================
// TUchLab

TUchLab::TUchLab()
{
    fObjType = obUchLab;
    fIdNetwork = 0;
    fUchLeng = QStringLiteral("L: 0");
    // Diams is still empty at this point, so the leader is placed for a table of one row holding
    // the length.
    SetTip(1);
}

TUchLab::~TUchLab() = default;

QStringList TUchLab::ShownCaps() const
{
    QStringList caps;
    for (const TNetUchLabData& n : Diams)
        caps << n.Cap;
    caps << fUchLeng;
    return caps;
}

QStringList TUchLab::TipCaps() const
{
    return ShownCaps();
}

int TUchLab::Lines() const
{
    // One row for each network and a last one for the length. ShownCaps and CapRows must keep to
    // the same count and order.
    return int(Diams.size()) + 1;
}

QList<int> TUchLab::CapRows() const
{
    QList<int> rows;
    for (int j = 0; j <= Diams.size(); ++j)
        rows << j;
    return rows;
}

void TUchLab::UpdateCaps()
{
    for (TNetUchLabData& n : Diams) {
        // A network with the sign "T" and pipes 100/80 and 50/50 gives "T:100/80;50/50;". Equal
        // diameters are not merged here.
        n.Cap = n.cSign + QLatin1Char(':');
        for (const TUchLabData& p : n.Pipes)
            n.Cap += p.DiamP + QLatin1Char('/') + p.DiamO + QLatin1Char(';');
    }
    LayoutOnForm();
}

void TUchLab::FillParams()
{
    // Cleared before the request, so a section without pipes ends up with "L: 0" and no network
    // rows.
    Diams.clear();
    fUchLeng = QStringLiteral("L: 0");
    TDm* dm = RequireDataModule();
    TClientDataSet& ds = *dm->cdsPotrSystem;
    ds.Close();
    int link = fLinkId;
    SchemCalls::SectionPipes(link);
    ds.Open();
    const auto [pField, oField] = DiamFields();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        // Overwritten by every row, so the length in the last one stands.
        fUchLeng = QStringLiteral("L: ") + FieldText(ds, QStringLiteral("Dlina"));
        const int net = ds.FieldByName(QStringLiteral("IdNetwork"))->AsInteger();
        const TUchLabData pipe {
            ds.FieldByName(QStringLiteral("PipeId"))->AsInteger(), FieldText(ds, pField), FieldText(ds, oField)};
        // Networks are grouped in the order in which they first appear in the rows, which is also
        // their order in the label.
        auto n = std::find_if(Diams.begin(), Diams.end(), [net](const TNetUchLabData& d) { return d.Id == net; });
        if (n == Diams.end()) {
            // The caption is left empty until UpdateCaps builds it. Appending may move the list's
            // storage, so n must not be used afterwards, and the continue sees to that.
            Diams.append({net, FieldText(ds, QStringLiteral("cSign")), {pipe}, QString()});
            continue;
        }
        auto p =
            std::find_if(n->Pipes.begin(), n->Pipes.end(), [&pipe](const TUchLabData& d) { return d.Id == pipe.Id; });
        // A pipe listed again replaces its diameters instead of being added twice.
        if (p != n->Pipes.end()) {
            p->DiamP = pipe.DiamP;
            p->DiamO = pipe.DiamO;
        } else {
            n->Pipes.append(pipe);
        }
    }
    ds.Close();
    UpdateCaps();
}

void TUchLab::LoadKindFields(TClientDataSet& ds, bool fresh, const QString& cod)
{
    // The label covers all networks of its section, so it is reset to network 0 on every load,
    // fresh or not.
    fIdNetwork = 0;
    // This row supplies the length alone; the network rows in Diams are filled by FillParams.
    if (fresh && !cod.isEmpty())
        fUchLeng = QStringLiteral("L: ") + FieldText(ds, QStringLiteral("Dlina"));
}
