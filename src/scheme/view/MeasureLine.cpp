/*
 * Keeps a polyline in scheme units, turns the mouse messages of a scheme window into edits of it,
 * and paints it with its length shown in a label. A press picks the vertex under it, may add or
 * delete one, and switches to XOR drawing; each drag step paints the old shape again to erase it,
 * changes the data and paints the new shape; the release returns to normal drawing. The panel's
 * buttons only set the press mode of the one shared line or empty it, so a panel takes its button
 * state from the line when it is shown.
 */
#include "scheme/view/MeasureLine.h"

#include "platform/core/Color.h"
#include "platform/core/LocaleNumber.h"
#include "platform/core/Rounding.h"
#include "schemdefs/SchemServices.h"
#include "scheme/view/SchemForm.h"
#include "shell/ParamSet.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include <algorithm>
#include <cmath>

std::unique_ptr<TMeasureLine> MeasureLine;

void MakeMeasureLine()
{
    // Replacing the pointer destroys the previous line, so a raw pointer or reference to it must
    // not be kept across this call.
    MeasureLine = std::make_unique<TMeasureLine>();
}

namespace {

// Colours as the system writes them: blue in the high byte.
constexpr TColor kLineColor = 0x808080;
constexpr TColor kMarkFill = 0xFFF3D5;
// With blue in the high byte this is pure red, so the start of the line stands out from the black
// marks of the other vertices.
constexpr TColor kFirstMark = 0x0000FF;
constexpr TColor kOtherMark = 0x000000;
// In XOR these values are masks over the picture, not the colours seen: over white, 0x00FFFF flips
// red and green and leaves 0xFF0000, which is blue.
constexpr TColor kXorMarkFill = 0x008000;
constexpr TColor kXorFirstMark = 0x00FF00;
constexpr TColor kXorOtherMark = 0x00FFFF;

QString LengthText(double metres)
{
    return LocaleNumber(metres, 2) + QStringLiteral(" м");
}

} // namespace

TMeasureLine::TMeasureLine()
{
    Clear();
    fTol = 2;
    mOper = opNil;
}

void TMeasureLine::Clear()
{
    Xo = 0;
    Yo = 0;
    fPix.clear();
}

// Sums the segment lengths in scheme units and converts the total once. The origin is left out
// because shifting the whole line does not change its length. With vertices (0, 0), (3, 4) and a
// Koef of 0.5 the result is 2.5.
double TMeasureLine::mLength() const
{
    double sum = 0;
    for (int i = 1; i < fPix.size(); ++i) {
        const double dX = double(fPix[i].X) - double(fPix[i - 1].X);
        const double dY = double(fPix[i].Y) - double(fPix[i - 1].Y);
        sum += std::sqrt(dX * dX + dY * dY);
    }
    return fPix.size() < 2 ? 0.0 : sum * ParamSet.Grid.Koef;
}

// Compares in window pixels: each vertex is scaled and shifted by the scroll position, then tested
// against a square around it. Where vertices coincide, the lowest index wins.
int TMeasureLine::HitTest(const TSchemForm& form, int x, int y) const
{
    const float d = form.dScale();
    // The tolerance shrinks with the zoom but never exceeds 2 pixels: a scale factor of 0.5 gives
    // 1, and a factor of 3 is cut from 6 to 2. A zero factor gives 1.
    float t = 2 * d;
    if (t == 0)
        t = 1;
    else if (t > 2)
        t = 2;
    const int h = form.HorzPos();
    const int v = form.VertPos();
    for (int i = 0; i < fPix.size(); ++i) {
        const float sx = float((fPix[i].X + Xo) * d - h);
        const float sy = float((fPix[i].Y + Yo) * d - v);
        if (sx - t <= x && x <= sx + t && sy - t <= y && y <= sy + t)
            return i;
    }
    return -1;
}

void TMeasureLine::AddPoint(const TSchemForm& form, int x, int y)
{
    // A press on a vertex picks it instead.
    if (HitTest(form, x, y) != -1)
        return;
    // Undoes scroll and zoom: at 50 percent, scrolled by 100, a press at x = 20 gives (20 + 100) /
    // 50 * 100 = 240 scheme units.
    const double X = (x + form.HorzPos()) / double(form.ScalePct()) * 100;
    const double Y = (y + form.VertPos()) / double(form.ScalePct()) * 100;
    if (fPix.isEmpty()) {
        // The origin holds the large coordinates in double, so the single-precision vertices need
        // to hold only offsets from it.
        Xo = X;
        Yo = Y;
        fPix.append(TRealPoint {0, 0});
    } else {
        fPix.append(TRealPoint {float(X - Xo), float(Y - Yo)});
    }
    // The new vertex becomes the current one, so the same press can go on to drag it.
    fCurrVertex = int(fPix.size()) - 1;
}

void TMeasureLine::DeletePoint(int i)
{
    if (i >= 0 && i < fPix.size())
        fPix.remove(i);
}

void TMeasureLine::MovePoint(int i, float dX, float dY)
{
    if (i < 0 || i >= fPix.size())
        return;
    fPix[i].X += dX;
    fPix[i].Y += dY;
}

bool TMeasureLine::Bounds(TIntRect& r) const
{
    if (fPix.size() < 2)
        return false;
    float minX = fPix[0].X, maxX = fPix[0].X, minY = fPix[0].Y, maxY = fPix[0].Y;
    for (const TRealPoint& p : fPix) {
        minX = std::min(minX, p.X);
        maxX = std::max(maxX, p.X);
        minY = std::min(minY, p.Y);
        maxY = std::max(maxY, p.Y);
    }
    // The origin is added before rounding, so the result is in absolute scheme units, not relative
    // to the first vertex.
    r = {RoundHalfEven(minX + Xo), RoundHalfEven(minY + Yo), RoundHalfEven(maxX + Xo), RoundHalfEven(maxY + Yo)};
    return true;
}

void TMeasureLine::InvalidateLine(TSchemForm& form) const
{
    TIntRect b;
    if (!Bounds(b))
        return;
    const double d = form.dScale();
    const int h = form.HorzPos();
    const int v = form.VertPos();
    // The margin of 5 pixels is added after scaling, so it is the same at every zoom and covers
    // the vertex marks, which reach at most 4 pixels from their centre.
    form.Invalidate({RoundHalfEven(b.Left * d - 5 - h), RoundHalfEven(b.Top * d - 5 - v),
                        RoundHalfEven(b.Right * d + 5 - h), RoundHalfEven(b.Bottom * d + 5 - v)},
        true);
}

void TMeasureLine::PaintNow(TSchemForm& form)
{
    PaintIntoWindow(
        &form, [&](QPainter& p) { Paint(p, form.ScalePct(), form.HorzPos(), form.VertPos(), form.ClipR()); });
}

bool TMeasureLine::Paint(QPainter& Cnv, int Scale, int HorzPos, int VertPos, const TIntRect& ClipR)
{
    const double f = Scale / 100.0;
    // The visibility test is skipped in XOR: erasing works only if both drawings of a pair are
    // really made. A single vertex has no bounds and is painted without the test.
    if (!fXorPaint) {
        if (fPix.isEmpty())
            return false;
        TIntRect b;
        if (Bounds(b)) {
            const TIntRect s {RoundHalfEven(b.Left * f) - HorzPos, RoundHalfEven(b.Top * f) - VertPos,
                RoundHalfEven(b.Right * f) - HorzPos, RoundHalfEven(b.Bottom * f) - VertPos};
            if (!RectsOverlap(s, ClipR))
                return false;
        }
    }
    QVector<QPoint> pts;
    pts.reserve(fPix.size());
    for (const TRealPoint& p : fPix)
        pts.append(QPoint(RoundHalfEven((p.X + Xo) * f) - HorzPos, RoundHalfEven((p.Y + Yo) * f) - VertPos));
    // The pen keeps its full width from 100 percent up and thins below that, but not under one
    // pixel: at 25 percent 2 * 0.25 = 0.5 rounds to 0 and is raised to 1.
    const int w = Scale >= 100 ? fTol : std::max(1, RoundHalfEven(fTol * f));

    Cnv.save();
    Cnv.setRenderHint(QPainter::Antialiasing, false);
    Cnv.setCompositionMode(fXorPaint ? QPainter::RasterOp_SourceXorDestination : QPainter::CompositionMode_SourceOver);
    if (pts.size() >= 2) {
        QPen pen(ColorToQColor(kLineColor), w, fXorPaint ? Qt::SolidLine : Qt::DashLine, Qt::SquareCap, Qt::MiterJoin);
        Cnv.setPen(pen);
        Cnv.setBrush(Qt::NoBrush);
        Cnv.drawPolyline(pts.constData(), int(pts.size()));
    }
    const int s = f >= 0.75 ? 4 : 2;
    for (int i = 0; i < pts.size(); ++i) {
        const QColor fill = ColorToQColor(fXorPaint ? kXorMarkFill : kMarkFill);
        const QColor outline =
            ColorToQColor(i == 0 ? (fXorPaint ? kXorFirstMark : kFirstMark) : (fXorPaint ? kXorOtherMark : kOtherMark));
        // The rectangle from (x - s, y - s) to (x + s, y + s), right and bottom edges outside:
        // the inside filled, then the one-pixel outline, each pixel drawn once.
        const QRect r(pts[i].x() - s, pts[i].y() - s, 2 * s, 2 * s);
        // With s = 4 the mark is 8 by 8 pixels, the fill 6 by 6 inside the outline. An overlap of
        // the two would cancel itself in XOR.
        Cnv.fillRect(r.adjusted(1, 1, -1, -1), fill);
        Cnv.setPen(QPen(outline, 1, Qt::SolidLine));
        Cnv.setBrush(Qt::NoBrush);
        Cnv.drawRect(r.adjusted(0, 0, -1, -1));
    }
    Cnv.restore();
    return true;
}

bool TMeasureLine::MessageHandler(TSchemForm& Sender, TObjMessage& Message)
{
    switch (Message.Msg) {
    case TMouseMsg::LButtonDown:
        fLastMouseX = Message.X;
        fLastMouseY = Message.Y;
        Message.Result = 1;
        Message.Msg = TMouseMsg::Null;
        // The pick must come before DoLButtonDown, which deletes the vertex found here; AddPoint
        // leaves this pick in place when the press hits an existing vertex.
        fCurrVertex = HitTest(Sender, Message.X, Message.Y);
        Sender.SetCursor(fCurrVertex != -1 ? Qt::CrossCursor : Qt::ArrowCursor);
        DoLButtonDown(Sender, Message);
        break;
    case TMouseMsg::MouseMove:
        DoMouseMove(Sender, Message);
        Message.Result = 1;
        Message.Msg = TMouseMsg::Null;
        break;
    case TMouseMsg::LButtonUp:
        Message.Result = 1;
        Message.Msg = TMouseMsg::Null;
        EndDrag(Sender);
        break;
    default:
        // The right-button messages go on to the window.
        break;
    }
    // Runs after each message, so the label follows the length while a vertex is being dragged. A
    // window without the panel is skipped.
    if (Sender.MeasLinePanel)
        Sender.MeasLinePanel->MeasLineLengthLab->setText(LengthText(mLength()));
    return true;
}

void TMeasureLine::DoLButtonDown(TSchemForm& Sender, TObjMessage& Message)
{
    // The area is invalidated while the vertices still have their old positions; after an addition
    // or deletion the bounds would be different. XOR is switched on before PaintNow, so that the
    // first drag step can erase what is drawn here.
    InvalidateLine(Sender);
    fXorPaint = true;
    if (mOper == opAddPointE)
        AddPoint(Sender, Message.X, Message.Y);
    else if (mOper == opDelPoint && !fPix.isEmpty() && fCurrVertex != -1)
        DeletePoint(fCurrVertex);
    PaintNow(Sender);
}

void TMeasureLine::DoMouseMove(TSchemForm& Sender, TObjMessage& Message)
{
    const quint32 k = Message.WParam;
    // No button or key is held: only the cursor changes, to show whether a press here would hit a
    // vertex.
    if (k == 0) {
        Sender.SetCursor(HitTest(Sender, Message.X, Message.Y) != -1 ? Qt::CrossCursor : Qt::ArrowCursor);
        return;
    }
    // The key state must match exactly. Shift keeps the drag horizontal and Ctrl keeps it
    // vertical; other combinations, such as both keys together, move nothing and leave the last
    // position as it was, so the next accepted move covers the whole distance.
    const bool free = k == MK_LBUTTON;
    const bool row = k == (MK_LBUTTON | MK_SHIFT);
    const bool column = k == (MK_LBUTTON | MK_CONTROL);
    if (!free && !row && !column)
        return;
    // This drawing erases the previous one, so it must run before the origin or any vertex
    // changes.
    PaintNow(Sender);
    // Window pixels become scheme units: 10 pixels at 50 percent move the line by 20.
    const double dX = column ? 0.0 : (Message.X - fLastMouseX) / double(Sender.ScalePct()) * 100;
    const double dY = row ? 0.0 : (Message.Y - fLastMouseY) / double(Sender.ScalePct()) * 100;
    if (fCurrVertex == -1) {
        // With no vertex picked the origin moves, which carries the whole line along without
        // touching its vertices or length.
        Xo += dX;
        Yo += dY;
    } else {
        MovePoint(fCurrVertex, float(dX), float(dY));
    }
    PaintNow(Sender);
    fLastMouseX = Message.X;
    fLastMouseY = Message.Y;
}

void TMeasureLine::EndDrag(TSchemForm& form)
{
    // The order matters: XOR is switched off before PaintNow, so the final shape is drawn in its
    // normal colours with the dashed line.
    InvalidateLine(form);
    fXorPaint = false;
    PaintNow(form);
}

// ---------------------------------------------------------------------------------------

TMeasLinePanel::TMeasLinePanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MeasLinePanel"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    auto* caption = new QLabel(QStringLiteral("Длина:"), this);
    MeasLineLengthLab = new QLabel(QStringLiteral("0 м"), this);
    MeasLineLengthLab->setObjectName(QStringLiteral("MeasLineLengthLab"));
    auto makeButton = [&](const char* name, const QString& hint, bool checkable) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(hint);
        b->setToolTip(hint);
        b->setCheckable(checkable);
        b->setAutoRaise(true);
        return b;
    };
    AddPointBtn = makeButton("AddPointBtn", QStringLiteral("Добавить вершину в конец"), true);
    DelPointBtn = makeButton("DelPointBtn", QStringLiteral("Удалить вершину"), true);
    ClearBtn = makeButton("ClearBtn", QStringLiteral("Удалить все вершины"), false);
    row->addWidget(AddPointBtn);
    row->addWidget(DelPointBtn);
    row->addWidget(ClearBtn);
    row->addSpacing(12);
    row->addWidget(caption);
    row->addWidget(MeasLineLengthLab);
    row->addStretch(1);

    connect(AddPointBtn, &QToolButton::toggled, this,
        [this](bool down) { ModeButtonToggled(AddPointBtn, opAddPointE, down); });
    connect(DelPointBtn, &QToolButton::toggled, this,
        [this](bool down) { ModeButtonToggled(DelPointBtn, opDelPoint, down); });
    // The line belongs to no window, so after clearing it the update is requested through the
    // service for the scheme windows.
    connect(ClearBtn, &QToolButton::clicked, this, [] {
        if (MeasureLine)
            MeasureLine->Clear();
        if (ISchemWindows* windows = FindService<ISchemWindows>())
            windows->UpdateSchemWindows();
    });
}

void TMeasLinePanel::ModeButtonToggled(QToolButton* button, TOper op, bool down)
{
    // The two mode buttons are one group of which at most one is down.
    QToolButton* other = button == AddPointBtn ? DelPointBtn : AddPointBtn;
    if (down && other->isChecked()) {
        // Without the blocker, releasing the other button would run this method again and pass the
        // shared mode through opNil.
        const QSignalBlocker block(other);
        other->setChecked(false);
    }
    // Releasing the pressed button gives opNil, so a press then only picks something to drag.
    if (MeasureLine)
        MeasureLine->mOper = down ? op : opNil;
}

void TMeasLinePanel::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // One line serves every window: the buttons show its press mode.
    const TOper op = MeasureLine ? MeasureLine->mOper : opNil;
    // The blockers keep setChecked from reaching ModeButtonToggled, which would write to the
    // shared mode while it is merely being displayed.
    const QSignalBlocker a(AddPointBtn);
    const QSignalBlocker d(DelPointBtn);
    AddPointBtn->setChecked(op == opAddPointE);
    DelPointBtn->setChecked(op == opDelPoint);
}
