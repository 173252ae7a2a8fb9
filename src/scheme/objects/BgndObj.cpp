/*
 * Gives an underlay object its look, draws it and answers a left click on it. SetTip turns the
 * kind into shape, width and colours, LoadArray supplies vertices relative to the origin, and
 * Paint scales both into a filled area, a stroked line or a turned caption. A click in the MUID
 * mode hands the external identifier to the editor's current object; in the editor mode it can
 * copy the outline into a new scheme object. Both actions hold references to the objects they work
 * on, because questions and saving come in between.
 */
#include "scheme/objects/BgndObj.h"

#include "platform/core/Rounding.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "schemdefs/EditorState.h"
#include "schemdefs/SchemColors.h"
#include "scheme/objects/RowGateway.h"
#include "scheme/objects/SchemAppearance.h"
#include "scheme/objects/SchemRow.h"
#include "shell/ParamSet.h"
#include "shell/RequestForm.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPolygonF>

#include <cmath>
#include <numbers>

namespace {

const QString kElement = ColElementCaption(ceUnderlay);

const QString kWrongKind = QStringLiteral("Выбран элемент подложки не соответствующего типа!");

struct TKindLook
{
    bool Polygon = false;
    int Width = 1;
    TColor Color = 0;
};

// Colours are looked up at the time of the call. SetTip copies them into the object and Paint uses
// the copies, so a changed colour setting shows only after SetTip runs again.
TKindLook LookOf(quint8 tip)
{
    switch (tip) {
    case TBgndObj::bkBuilding:
        return {true, 1, SchemElementColor(kElement, rowBuilding)};
    case TBgndObj::bkSection:
        return {false, 3, SchemElementColor(kElement, rowSection)};
    case TBgndObj::bkWater:
        return {true, 1, SchemElementColor(kElement, rowWater)};
    case TBgndObj::bkBlock:
        return {true, 1, SchemElementColor(kElement, rowBlock)};
    case TBgndObj::bkRoad:
        return {true, 1, SchemElementColor(kElement, rowRoad)};
    case TBgndObj::bkGreen:
        return {false, 2, SchemElementColor(kElement, rowGreen)};
    case TBgndObj::bkTeal:
        return {false, 1, RGBToColor(0, 128, 128)};
    case TBgndObj::bkGreenLine:
        return {false, 1, RGBToColor(0, 128, 0)};
    case TBgndObj::bkSilver:
        return {true, 1, RGBToColor(192, 192, 192)};
    // Caption objects land here too; their look has no effect, as Paint draws them with its own
    // black pen.
    default:
        return {false, 1, RGBToColor(0, 0, 0)};
    }
}

QFont ArialPx(int pixels)
{
    QFont f(QStringLiteral("Arial"));
    // QFont needs a pixel size above 0. At zoom 0.03 a 14-pixel label rounds to 0 and is raised to
    // 1.
    f.setPixelSize(std::max(1, pixels));
    return f;
}

} // namespace

TBgndObj::TBgndObj() = default;

TBgndObj::~TBgndObj() = default;

// Neither erases nor repaints; that is left to the caller.
void TBgndObj::SetTip(quint8 Value)
{
    fTip = Value;
    const TKindLook look = LookOf(Value);
    fIsPolygon = look.Polygon;
    fTol = look.Width;
    fColBorder = look.Color;
    fColBgnd = look.Color;
}

void TBgndObj::LoadArray(const QList<QPoint>& pts)
{
    fPix.resize(pts.size());
    for (qsizetype i = 0; i < pts.size(); ++i)
        fPix[i] = {float(pts[i].x()), float(pts[i].y())};
    fIsReady = true;
    fCanPaint = true;
}

// Vertices are relative to the origin, so both must be handed over together or the copy would lie
// elsewhere.
void TBgndObj::SetPix(TPolyPixObject* Obj)
{
    if (!Obj)
        return;
    Obj->SetXo(fXo);
    Obj->SetYo(fYo);
    Obj->SetVertexArray(fPix);
}

// ---------------------------------------------------------------------------------------
// Mouse

void TBgndObj::DoLButtonDown(ISchemWindow*, TObjMessage)
{
    const TEditModes modes = EditorState.ModeFlags();
    // The MUID mode wins when both modes are set: the click then never creates a scheme object.
    if (modes.Contains(emMUID)) {
        TransferMuid();
        return;
    }
    ISchemEditorTools* tools = FindService<ISchemEditorTools>();
    if (modes.Contains(emEditor) && tools && tools->BgndToSchemeOn())
        ToScheme();
}

void TBgndObj::TransferMuid()
{
    TSchemObject* cur = EditorState.Obj();
    QString question;
    // Stays false for a consumer, whose new MUID is set in memory but not saved here; the other
    // targets are saved at once.
    bool saveNow = false;
    if (cur) {
        const TObjType t = cur->ObjType();
        if (fTip == 0 && t == obPotr) {
            question = QStringLiteral("Присвоить текущему потребителю MUID=");
        } else if (fTip == 0 && (t == obKotel || t == obCTP || t == obPNS)) {
            question = QStringLiteral("Присвоить текущему источнику MUID=");
            saveNow = true;
        } else if (fTip == 1 && t == obKanal) {
            question = QStringLiteral("Присвоить текущему участку MUID=");
            saveNow = true;
        } else if (fTip == 50 && t == obTKam) {
            question = QStringLiteral("Присвоить текущей тепловой камере MUID=");
            saveNow = true;
        }
    }
    // Still empty when there is no current object as well as when the kinds do not fit, so cur is
    // not null below this point.
    if (question.isEmpty()) {
        ShowMessageBox(kWrongKind);
        return;
    }

    // The underlay lists may be cleared or the target deleted while the question is open; the
    // references keep both objects valid for the code after it.
    TObjRef self(this);
    TObjRef target(cur);
    const TColor border = fColBorder;
    const TColor bgnd = fColBgnd;
    // Highlighted while the question is open.
    Erase();
    fColBgnd = RGBToColor(128, 0, 0);
    fColBorder = RGBToColor(0, 0, 0);
    Repaint();
    const bool yes = Request(question + MUID);
    // The colours go back before the answer is examined, so a refusal or a changed current object
    // leaves no highlight behind.
    Erase();
    fColBorder = border;
    fColBgnd = bgnd;
    Repaint();
    // The question ran the event loop: the transfer goes only to the object still current.
    if (!yes || EditorState.Obj() != cur || cur->IsDeleted())
        return;
    cur->SetMUID(MUID);
    if (saveNow)
        SaveRow(*cur, false);
}

void TBgndObj::ToScheme()
{
    TObjRef self(this);
    ISchemArrays* arrays = FindService<ISchemArrays>();
    ISchemEditorTools* tools = FindService<ISchemEditorTools>();
    if (fTip == bkBuilding || fTip == bkSection) {
        const bool consumer = fTip == bkBuilding;
        const TObjType type = consumer ? obPotr : obTruba;
        TSchemObject* created = arrays ? arrays->AddObject(type) : nullptr;
        // A missing service and a failed creation both give null here and end in the warning
        // below.
        auto* obj = dynamic_cast<TPolyPixObject*>(created);
        if (obj) {
            TObjRef keep(obj);
            EditorState.SetObjType(type);
            EditorState.ObjId = -1;
            EditorState.SetCurIndex(obj->ArrayId());
            obj->SetInEdit(true);
            SetPix(obj);
            obj->SetMUID(MUID);
            obj->PaintAllWindows(nullptr);
            // A consumer is complete with its outline: it is saved and deselected. A pipe stays
            // the current object, unsaved here, so that the palette can continue it from its end.
            if (consumer) {
                SaveRow(*obj, false);
                EditorState.SetObjType(obPotr);
                EditorState.SetCurIndex(-2);
                EditorState.ObjId = -2;
                if (tools && EditorState.ModeFlags().Contains(emEditor))
                    tools->PaletteUpdateStatus();
            } else if (tools) {
                tools->PaletteContinuePipeAtEnd();
                tools->PaletteUpdateStatus();
            }
        } else {
            qWarning("Underlay object %d: no %s could be created", boId, consumer ? "consumer" : "pipe");
        }
    } else {
        ShowMessageBox(QString::number(boId));
    }
    // Reached on every branch, failures included: the user must switch the transfer on again for
    // each object.
    if (tools)
        tools->SetBgndToSchemeOn(false);
}

// ---------------------------------------------------------------------------------------
// Painting

int TBgndObj::LineWidth(int tol, double scale, bool polygon, TObjPaintMode mode)
{
    if (polygon)
        return 1;
    // A width of 3 at zoom 2 gives 3 on the screen but 6 in print; at zoom 0.1 it rounds to 0 and
    // is raised to 1.
    int w;
    if (mode == opmScreen)
        w = scale >= 1 ? tol : RoundHalfEven(scale * tol);
    else
        w = RoundHalfEven(scale * tol);
    return std::max(1, w);
}

double TBgndObj::SegmentCaptionAngle(double dx, double dy)
{
    if (dy == 0)
        return 0;
    // The segment's angle from the vertical, 0 to 90. For (10, 10) it is 45 and the result is 45;
    // for (10, -10) the result is -45. Swapping the two vertices changes nothing, so a caption
    // never stands upside down.
    const double t = std::atan(std::abs(dx / dy)) * 180 / std::numbers::pi;
    if (!std::isfinite(t))
        return 0;
    // Rising to the right, falling to the left, or vertical.
    if (dx == 0 || (dx > 0) != (dy > 0))
        return t - 90;
    return 90 - t;
}

bool TBgndObj::MidCaptionPlace(const TPixList& pix, double scale, QPoint& anchor, double& angle)
{
    double total = 0;
    for (qsizetype i = 1; i < pix.size(); ++i)
        total += std::hypot(double(pix[i].X) - pix[i - 1].X, double(pix[i].Y) - pix[i - 1].Y);
    const double half = total / 2;
    double walked = 0;
    for (qsizetype i = 1; i < pix.size(); ++i) {
        const double dx = double(pix[i].X) - pix[i - 1].X;
        const double dy = double(pix[i].Y) - pix[i - 1].Y;
        walked += std::hypot(dx, dy);
        // For (0,0), (10,0), (10,30) half the length is 20, passed on the second segment: the
        // anchor is its middle (10,15), not the halfway point (10,10). The strict comparison also
        // makes a line without length, or with fewer than two vertices, return false.
        if (walked > half) {
            anchor = QPoint(RoundHalfEven((pix[i - 1].X + pix[i].X) / 2.0 * scale),
                RoundHalfEven((pix[i - 1].Y + pix[i].Y) / 2.0 * scale));
            angle = SegmentCaptionAngle(dx, dy);
            return true;
        }
    }
    return false;
}

void TBgndObj::DrawRotatedCap(QPainter& Cnv, const QFont& font, int x, int y, const QString& text, double a)
{
    const QFontMetrics fm(font);
    Cnv.save();
    Cnv.setFont(font);
    if (a == 0) {
        Cnv.drawText(QPoint(x, y + fm.ascent()), text);
        Cnv.restore();
        return;
    }
    const double w = fm.horizontalAdvance(text);
    const double h = fm.height();
    const double r = a * std::numbers::pi / 180;
    // Finds where the text's top-left corner must lie for its centre to fall on (x, y) after
    // turning. With a = 90, w = 40 and h = 10 the corner is at (x + 5, y - 20).
    const int px = x - RoundHalfEven(w / 2 * std::cos(r) - h / 2 * std::sin(r));
    const int py = y - RoundHalfEven(w / 2 * std::sin(r) + h / 2 * std::cos(r));
    Cnv.translate(px, py);
    // The font turns in whole tenths of a degree.
    Cnv.rotate(RoundHalfEven(a * 10) / 10.0);
    Cnv.drawText(QPoint(0, fm.ascent()), text);
    Cnv.restore();
}

bool TBgndObj::Paint(
    QPainter& Cnv, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR, TObjPaintMode ObjPaintMode)
{
    // False means not allowed or out of view; true does not promise that anything was drawn, as
    // the next test shows.
    if (!fCanPaint || !IsInView(HorzPos, VertPos, ClipR, Scale))
        return false;
    if (fXorPaint)
        return true;
    // Origin and vertices are rounded separately, so scrolling cannot change the shape. At zoom
    // 0.5 with origin 101 and scroll 20, ox is 50 - 20 = 30; a vertex at 7 rounds to 4 and lands
    // on 34.
    const int ox = RoundHalfEven(Scale * fXo) - HorzPos;
    const int oy = RoundHalfEven(Scale * fYo) - VertPos;

    Cnv.save();
    Cnv.setRenderHint(QPainter::Antialiasing, false);
    Cnv.setCompositionMode(QPainter::CompositionMode_SourceOver);
    Cnv.setPen(QColor(Qt::black));
    if (fTip != bkCaption) {
        if (fPix.size() >= 2) {
            QPolygonF pts;
            for (const TRealPoint& p : fPix)
                pts << QPointF(RoundHalfEven(p.X * Scale), RoundHalfEven(p.Y * Scale));
            QPainterPath path;
            path.setFillRule(Qt::WindingFill);
            path.addPolygon(pts);
            if (fIsPolygon) {
                path.closeSubpath();
            } else {
                // A line becomes the outline of its own stroke, so lines and areas share the fill
                // below.
                QPainterPathStroker stroker;
                stroker.setWidth(LineWidth(fTol, Scale, false, ObjPaintMode));
                stroker.setCapStyle(Qt::SquareCap);
                stroker.setJoinStyle(Qt::MiterJoin);
                stroker.setMiterLimit(1);
                path = stroker.createStroke(path);
                // The stroke replaced the path together with its fill rule; odd-even filling could
                // leave holes where a line crosses itself.
                path.setFillRule(Qt::WindingFill);
            }
            Cnv.fillPath(path.translated(ox, oy), ColorToQColor(fColBgnd));
        }
        // The setting governs only these labels at the object's origin; caption objects below
        // ignore it.
        if (!fCap.isEmpty() && ParamSet.DefParams.CapBgnd) {
            const QFont font = ArialPx(RoundHalfEven(14 * Scale));
            Cnv.setFont(font);
            Cnv.drawText(QPoint(ox, oy + QFontMetrics(font).ascent()), fCap);
        }
    } else if (!fCap.isEmpty()) {
        QPoint anchor;
        double angle = 0;
        if (MidCaptionPlace(fPix, Scale, anchor, angle))
            DrawRotatedCap(Cnv, ArialPx(RoundHalfEven(20 * Scale)), ox + anchor.x(), oy + anchor.y(), fCap, angle);
    }
    Cnv.restore();
    return true;
}
