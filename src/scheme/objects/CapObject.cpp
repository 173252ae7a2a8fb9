#include "scheme/objects/CapObject.h"

#include "platform/core/Rounding.h"
#include "schemdefs/EditorState.h"
#include "schemdefs/SchemColors.h"
#include "shell/ParamSet.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <cmath>
#include <numbers>
#include <type_traits>

namespace {

// Above this zoom a caption is painted on the screen and so counts for the view test.
constexpr double kCaptionMinScale = 0.6;

// The caption font: the label font's face at a pixel height, no style. A label font that was
// never loaded has height 0; such a caption is neither measured nor drawn.
QFont CaptionFont(const QString& face, int height)
{
    QFont f;
    if (!face.isEmpty())
        f.setFamily(face);
    f.setPixelSize(height);
    f.setStyleStrategy(QFont::PreferQuality);
    return f;
}

// The text extent (cx, cy) of one line of text in a font.
QSize TextExtent(const QFont& font, const QString& text)
{
    const QFontMetrics fm(font);
    return {fm.horizontalAdvance(text), fm.height()};
}

// The caption box for an extent: as it is for angle 0, turned on its side for any other.
TRealRect CapBox(QSize extent, qint16 angle)
{
    TRealRect r;
    r.Right = float(angle == 0 ? extent.width() : extent.height());
    r.Bottom = float(angle == 0 ? extent.height() : extent.width());
    return r;
}

QList<ISchemWindow*> OpenWindows()
{
    if (ISchemWindows* w = FindService<ISchemWindows>())
        return w->OpenWindows();
    return {};
}

} // namespace

// ---------------------------------------------------------------------------------------

template <class TBase> TCaptioned<TBase>::TCaptioned() = default;

template <class TBase> TCaptioned<TBase>::~TCaptioned() = default;

template <class TBase> void TCaptioned<TBase>::MeasureIfStale() const
{
    if (!fCapStale)
        return;
    fCapStale = false;
    fCapRect = {};
    fCapMaxRect = {};
    if (fCap.isEmpty())
        return;
    const TObjFont lf = LabelFont(this->fObjType);
    if (lf.fSize > 0)
        fCapRect = CapBox(TextExtent(CaptionFont(lf.fName, lf.fSize), fCap), fCapAngle);
    if (lf.fMaxSize > 0)
        fCapMaxRect = CapBox(TextExtent(CaptionFont(lf.fName, lf.fMaxSize), fCap), fCapAngle);
}

template <class TBase> void TCaptioned<TBase>::SetCaption(const QString& Value)
{
    if (Value != fCap) {
        if (EditorState.ObjId < 0) {
            // Nothing is being edited (a load): the next repaint shows it.
            fCap = Value;
        } else {
            this->Erase();
            fCap = Value;
            this->Repaint();
        }
        // A longer text reaches further from the object (the repaint's choice of objects).
        if (this->fIsReady)
            NoteSchemGeometryChange(this, this->ArrayId());
    }
    MeasureCaption();
}

template <class TBase> void TCaptioned<TBase>::SetxCap(double Value)
{
    this->fCanPaint = false;
    ClearCaption(nullptr);
    fXcap = Value;
    NoteSchemGeometryChange(this, this->ArrayId());
    this->fCanPaint = true;
    PaintCaptionAllWindows(nullptr);
}

template <class TBase> void TCaptioned<TBase>::SetyCap(double Value)
{
    this->fCanPaint = false;
    ClearCaption(nullptr);
    fYcap = Value;
    NoteSchemGeometryChange(this, this->ArrayId());
    this->fCanPaint = true;
    PaintCaptionAllWindows(nullptr);
}

template <class TBase> void TCaptioned<TBase>::SetCapAngle(qint16 Value)
{
    if (Value == fCapAngle)
        return;
    const bool ready = this->fIsReady;
    if (ready) {
        this->fCanPaint = false;
        ClearCaption(nullptr);
    }
    fCapAngle = Value;
    NoteSchemGeometryChange(this, this->ArrayId());
    MeasureCaption();
    if (ready) {
        this->fCanPaint = true;
        PaintCaptionAllWindows(nullptr);
    }
}

template <class TBase> void TCaptioned<TBase>::GetCapScreenRect(int HorzPos, int VertPos, TIntRect& R, float Scale)
{
    MeasureIfStale();
    R.Left = RoundHalfEven((this->fXo + fXcap) * Scale) - HorzPos;
    R.Top = RoundHalfEven((this->fYo + fYcap) * Scale) - VertPos;
    const TObjFont lf = LabelFont(this->fObjType);
    if (RoundHalfEven(Scale * lf.fSize) <= lf.fMaxSize) {
        R.Right = RoundHalfEven(Scale * (fCapRect.Right - fCapRect.Left)) + R.Left + 5;
        R.Bottom = RoundHalfEven(Scale * (fCapRect.Bottom - fCapRect.Top)) + R.Top + 5;
    } else if (fCapRect.Bottom - fCapRect.Top != 0) {
        // The capped caption does not grow further.
        R.Right = RoundHalfEven(fCapMaxRect.Right - fCapMaxRect.Left) + R.Left + 5;
        R.Bottom = RoundHalfEven(fCapMaxRect.Bottom - fCapMaxRect.Top) + R.Top + 5;
    } else {
        R.Right = R.Left + 5;
        R.Bottom = R.Top + 5;
    }
    R.Left -= 5;
    R.Top -= 5;
}

template <class TBase> bool TCaptioned<TBase>::IsInView(int HorzPos, int VertPos, const TIntRect& ClipR, float Scale)
{
    if (TBase::IsInView(HorzPos, VertPos, ClipR, Scale))
        return true;
    // The zoom factor is single precision: a window at 60 % has a factor just above 0.6 and
    // paints its captions (PaintCaption compares the same way), so they count there.
    if (double(Scale) <= kCaptionMinScale)
        return false; // the caption is not painted at this zoom
    TIntRect r;
    GetCapScreenRect(HorzPos, VertPos, r, Scale);
    return RectsOverlap(r, ClipR);
}

template <class TBase> void TCaptioned<TBase>::InvalidateOnForm(ISchemWindow* Form)
{
    TBase::InvalidateOnForm(Form);
    InvalidateCaption(Form);
}

template <class TBase> void TCaptioned<TBase>::InvalidateCaption(ISchemWindow* Form)
{
    if (!Form)
        return;
    TIntRect r;
    GetCapScreenRect(Form->HorzPos(), Form->VertPos(), r, Form->dScale());
    Form->Invalidate(r, true);
}

template <class TBase> void TCaptioned<TBase>::ClearCaption(ISchemWindow* Sender)
{
    if (Sender) {
        InvalidateCaption(Sender);
        return;
    }
    for (ISchemWindow* w : OpenWindows())
        InvalidateCaption(w);
}

template <class TBase> void TCaptioned<TBase>::PaintCaptionAllWindows(ISchemWindow* Sender)
{
    for (ISchemWindow* w : OpenWindows()) {
        if (w == Sender)
            continue;
        PaintIntoWindow(w, [&](QPainter& p) {
            PaintCaption(p, w->HorzPos(), kCaptionMinScale, opmScreen, w->ClipR(), w->VertPos(), w->dScale());
        });
    }
}

template <class TBase>
void TCaptioned<TBase>::PaintCaption(
    QPainter& Cnv, int HorzPos, double MinScale, TObjPaintMode ObjPaintMode, const TIntRect&, int VertPos, float Scale)
{
    if (!fCapVis || this->fXorPaint)
        return; // captions are not rubber-banded
    // Too small to read on the screen (below): decided first, as it is at a small zoom for
    // every object of the town.
    if (Scale != 1.0f && Scale < MinScale && ObjPaintMode == opmScreen)
        return;
    if (!this->IsVisible())
        return;
    const double ox = double(Scale) * this->fXo - HorzPos;
    const double oy = double(Scale) * this->fYo - VertPos;

    TColor colour = 0;
    if (ObjPaintMode == opmPrintBW)
        colour = 0;
    else if (this->ShowsSelection(ObjPaintMode))
        colour = SchemElementColor(ColElementCaption(ceCommon), rowSelBorder);
    else if (this->fObjType == obKadastr)
        colour = SchemElementColor(ColElementCaption(obKadastr), kadOutline);

    const TObjFont lf = LabelFont(this->fObjType);
    int height;
    int x;
    int y;
    if (Scale == 1.0f) {
        height = lf.fSize;
        x = RoundHalfEven(ox + fXcap);
        y = RoundHalfEven(oy + fYcap);
    } else if (Scale >= MinScale || ObjPaintMode != opmScreen) {
        height = RoundHalfEven(double(Scale) * lf.fSize);
        // On the screen a caption grows no further than the largest height; print does not cap.
        if ((ObjPaintMode == opmScreen || ObjPaintMode == opmNavigation) && height > lf.fMaxSize)
            height = lf.fMaxSize;
        x = RoundHalfEven(double(Scale) * fXcap + ox);
        y = RoundHalfEven(double(Scale) * fYcap + oy);
    } else {
        return; // too small to read on the screen
    }
    if (height <= 0 || fCap.isEmpty())
        return;

    Cnv.save();
    Cnv.setFont(CaptionFont(lf.fName, height));
    Cnv.setPen(ColorToQColor(colour));
    Cnv.setBrush(Qt::NoBrush);
    Cnv.setBackgroundMode(Qt::TransparentMode);
    DrawCapText(Cnv, x, fCapAngle, y, fCap);
    Cnv.restore();
}

template <class TBase> void TCaptioned<TBase>::DrawCapText(QPainter& Cnv, int X, int Angle, int Y, const QString& text)
{
    const QFontMetrics fm(Cnv.font());
    if (Angle == 0) {
        Cnv.drawText(X, Y + fm.ascent(), text);
        return;
    }
    const double a = Angle * std::numbers::pi / 180;
    const int cx = fm.horizontalAdvance(text);
    const int cy = fm.height();
    // The reference point (the top-left corner of the unrotated text) is placed so that the
    // rotated text starts at the box's corner.
    int rx = X;
    int ry = Y;
    if (Angle < 0)
        rx = X + RoundHalfEven(std::sin(a) * -cy);
    else
        ry = Y + RoundHalfEven(std::sin(a) * cx);
    Cnv.save();
    Cnv.translate(rx, ry);
    Cnv.rotate(-Angle); // counter-clockwise on the screen
    Cnv.drawText(0, fm.ascent(), text);
    Cnv.restore();
}

template <class TBase> void TCaptioned<TBase>::DoMouseMove(ISchemWindow* Sender, TObjMessage Message)
{
    if (Message.WParam == MK_RBUTTON) {
        if (this->fObjMode != omMove)
            return;
        const double s = Sender ? Sender->Scale() : 100;
        ClearCaption(nullptr);
        fXcap += (Message.X - LastMouseX) / s * 100;
        fYcap += (Message.Y - LastMouseY) / s * 100;
        NoteSchemGeometryChange(this, this->ArrayId());
        PaintCaptionAllWindows(nullptr);
        LastMouseX = Message.X;
        LastMouseY = Message.Y;
        if (ISchemEditorTools* tools = FindService<ISchemEditorTools>())
            tools->PaletteShowCaptionOffsets(RoundHalfEven(fXcap), RoundHalfEven(fYcap));
        return;
    }
    // A dragged line object leaves its caption to be redrawn after the drag.
    if constexpr (std::is_base_of_v<TPolyPixObject, TBase>) {
        if (Message.WParam == MK_LBUTTON)
            ClearCaption(nullptr);
    }
    TBase::DoMouseMove(Sender, Message);
}

template class TCaptioned<TPolyPixObject>;
template class TCaptioned<TFixedObject>;

// ---------------------------------------------------------------------------------------

TCapPolyPixObject::TCapPolyPixObject() = default;
TCapPolyPixObject::~TCapPolyPixObject() = default;

TCapFixedObject::TCapFixedObject() = default;
TCapFixedObject::~TCapFixedObject() = default;
