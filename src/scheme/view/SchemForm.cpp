#include "scheme/view/SchemForm.h"

#include "platform/core/LocaleNumber.h"

#include "shell/CommandState.h"

#include "platform/core/Color.h"
#include "platform/core/Rounding.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"
#include "scheme/arrays/AllArrays.h"
#include "scheme/arrays/SchemArrayRegistry.h"
#include "schemdefs/EditorState.h"
#include "schemdefs/SchemColors.h"
#include "scheme/objects/TextObject.h"
#include "scheme/view/MeasureLine.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLocale>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QWheelEvent>
#include <QtDebug>

#include <cmath>
#include <cstring>

// ---------------------------------------------------------------------------------------
// The host

bool ISchemFormHost::MoveScreenChecked()
{
    return false;
}
void ISchemFormHost::ExecuteMoveScreen() {}
void ISchemFormHost::ExecuteChangeMode() {}
void ISchemFormHost::SetStatusPanel(int, const QString&, int) {}
void ISchemFormHost::ShowZoom(int) {}
void ISchemFormHost::ShowHelpContents() {}
bool ISchemFormHost::IsLayerVisible(int)
{
    return true;
}
bool ISchemFormHost::IsLayerUnlocked(int)
{
    return true;
}
bool ISchemFormHost::HotPointIsSet(int)
{
    return false;
}
void ISchemFormHost::SetHotPoint(int, int, int, int) {}
void ISchemFormHost::GoToHotPoint(int) {}
void ISchemFormHost::PaintUnderlays(TSchemForm&, QPainter&) {}
void ISchemFormHost::PaintUnderlayObjects(TSchemForm&, QPainter&) {}
void ISchemFormHost::PaintMeasureLine(TSchemForm&, QPainter&) {}
void ISchemFormHost::MeasureLineMessage(TSchemForm&, TObjMessage&) {}
void ISchemFormHost::UnderlayPress(TSchemForm&, const TObjMessage&) {}
void ISchemFormHost::UnderlayDrag(TSchemForm&, float, float) {}
void ISchemFormHost::UnderlayRelease(TSchemForm&) {}
void ISchemFormHost::UnderlayZoomChanged(int) {}
bool ISchemFormHost::UnderlayWheelScale(TSchemForm&, int)
{
    return false;
}
bool ISchemFormHost::UnderlayPanelVisible(TSchemForm&)
{
    return false;
}
void ISchemFormHost::UpdateNavigation(TSchemForm&) {}

namespace {

bool gHostReported = false;

} // namespace

ISchemFormHost& SchemFormHost()
{
    static ISchemFormHost none;
    if (ISchemFormHost* host = FindService<ISchemFormHost>())
        return *host;
    if (!gHostReported) {
        gHostReported = true;
        qWarning("Scheme window: no main-window host registered; its commands, underlays and "
                 "bookmarks are left out");
    }
    return none;
}

bool EditorCommandEnabled()
{
    return EditorAllowed();
}

TRealPoint PastePoint;
bool CopyWithSystems = false;
QPoint GroupMoveLast;
QPoint GroupMoveCur;

namespace {

// The step between grid lines or ruler marks in scheme units; 0 when there is none to draw
// (no grid type, a step of 0, or a metre scale of 0).
double GridStep(float step)
{
    const TGridParams& g = ParamSet.Grid;
    const double s = g.GType == gtPixels ? double(step) : double(step) / g.Koef;
    return std::isfinite(s) && s > 0 ? s : 0.0;
}

double Frac(double v)
{
    return v - std::trunc(v);
}

QString FormatFixed(double v, int decimals)
{
    return LocaleNumber(v, decimals);
}

} // namespace

// ---------------------------------------------------------------------------------------
// The drawing area and the rulers

TSchemBox::TSchemBox(TSchemForm* form) : QAbstractScrollArea(form), fForm(form)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    horizontalScrollBar()->setSingleStep(TSchemForm::ScrollIncrement);
    verticalScrollBar()->setSingleStep(TSchemForm::ScrollIncrement);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void TSchemBox::paintEvent(QPaintEvent* e)
{
    if (ParamSet.Grid.ShowLines) {
        fForm->HorzBox->update();
        fForm->VertBox->update();
    }
    fForm->EnsureBuffer();
    if (fForm->fCanPaint && !fForm->fDirty.isEmpty()) {
        const QRegion area = fForm->fDirty;
        fForm->fDirty = QRegion();
        fForm->RenderArea(area);
    }
    if (fForm->fNavigationDue) {
        fForm->fNavigationDue = false;
        SchemFormHost().UpdateNavigation(*fForm);
    }
    QPainter p(viewport());
    p.drawImage(e->rect(), fForm->fBuffer, e->rect());
    // The caret inverts what lies under it, so that it shows on any colour.
    const QRect caret = fForm->TextCaretRect();
    if (fForm->fCaretOn && caret.intersects(e->rect())) {
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.fillRect(caret, Qt::white);
    }
}

void TSchemBox::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    fForm->UpdateScrollRanges();
    fForm->fDirty = QRegion(viewport()->rect());
}

void TSchemBox::scrollContentsBy(int dx, int dy)
{
    fForm->ScrollPicture(dx, dy);
    viewport()->update();
    SchemFormHost().UpdateNavigation(*fForm);
}

bool TSchemBox::viewportEvent(QEvent* e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(e);
        const QPoint pos = me->position().toPoint();
        if (me->button() == Qt::MiddleButton && e->type() != QEvent::MouseButtonDblClick) {
            fForm->MiddleButton(e->type() == QEvent::MouseButtonPress, pos.x(), pos.y());
            return true;
        }
        TObjMessage msg;
        msg.X = pos.x();
        msg.Y = pos.y();
        msg.WParam = KeyStateFromQt(me->buttons(), me->modifiers());
        const bool left = me->button() == Qt::LeftButton;
        const bool right = me->button() == Qt::RightButton;
        if (e->type() == QEvent::MouseMove) {
            msg.Msg = TMouseMsg::MouseMove;
            fForm->MouseMoveMessage(msg);
            return true;
        }
        if (e->type() == QEvent::MouseButtonDblClick) {
            // A left double click is dropped; a right one counts as a second press.
            if (!right)
                return true;
            msg.Msg = TMouseMsg::RButtonDown;
        } else if (left)
            msg.Msg = e->type() == QEvent::MouseButtonPress ? TMouseMsg::LButtonDown : TMouseMsg::LButtonUp;
        else if (right)
            msg.Msg = e->type() == QEvent::MouseButtonPress ? TMouseMsg::RButtonDown : TMouseMsg::RButtonUp;
        else
            return true;
        fForm->ButtonMessage(msg);
        return true;
    }
    case QEvent::Wheel:
        if (fForm->WheelMessage(static_cast<QWheelEvent*>(e)))
            return true;
        break;
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(e);
}

bool TSchemBox::event(QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        // The key first, then the character it types, as the system delivers them.
        auto* ke = static_cast<QKeyEvent*>(e);
        const bool keyTaken = fForm->KeyDown(ke);
        const bool charTaken = fForm->CharMessage(ke);
        if (keyTaken || charTaken)
            return true;
    } else if (e->type() == QEvent::KeyRelease) {
        fForm->KeyUp(static_cast<QKeyEvent*>(e));
        return true;
    } else if (e->type() == QEvent::ShortcutOverride) {
        // The window's own tool keys are not taken by the main window's shortcuts while the
        // drawing area has the focus.
        const int key = static_cast<QKeyEvent*>(e)->key();
        const bool own = (key >= Qt::Key_0 && key <= Qt::Key_9) || key == Qt::Key_A || key == Qt::Key_D ||
            key == Qt::Key_S || key == Qt::Key_K || key == Qt::Key_L || key == Qt::Key_M || key == Qt::Key_C ||
            key == Qt::Key_V || key == Qt::Key_Plus || key == Qt::Key_Minus || key == Qt::Key_Return ||
            key == Qt::Key_Enter || key == Qt::Key_Escape;
        if (own) {
            e->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

TRulerBox::TRulerBox(TSchemForm* form, bool horizontal) : QWidget(form), fForm(form), fHorizontal(horizontal)
{
    if (horizontal)
        setFixedHeight(18);
    else
        setFixedWidth(20);
}

void TRulerBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    fForm->PaintRuler(p, fHorizontal, size());
}

// ---------------------------------------------------------------------------------------
// The window

TSchemForm::TSchemForm(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SchemForm"));
    setWindowTitle(QStringLiteral("Схема"));
    HorzBox = new TRulerBox(this, true);
    VertBox = new TRulerBox(this, false);
    SBox = new TSchemBox(this);
    MeasLinePanel = new TMeasLinePanel(this);
    MeasLinePanel->setVisible(EditorState.ModeFlags().Contains(emRuler));
    CreatePanels();

    fScale = 100;
    fDScale = 1.0f;
    fCanPaint = true;

    // FormCreate
    UpdateRulers();
    LoadView(ActiveSettingsFileName());
    fOldHPos = HorzPos();
    fOldVPos = VertPos();
    fOldClientRect = SBox->viewport()->rect();
    if (EditorState.ModeFlags().Contains(emMoveScreen))
        SetCursor(Qt::SizeAllCursor);
    SchemPaintOn = true;

    if (!::SchemForm)
        ::SchemForm = this;

    fCaretTimer = new QTimer(this);
    fCaretTimer->setObjectName(QStringLiteral("CaretTimer"));
    connect(fCaretTimer, &QTimer::timeout, this, &TSchemForm::BlinkCaret);
}

TSchemForm::~TSchemForm() = default;

void TSchemForm::UpdateRulers()
{
    const bool show = ParamSet.Grid.ShowLines;
    HorzBox->setVisible(show);
    VertBox->setVisible(show);
    // Layout: the horizontal ruler across the top, the vertical one on the left below it,
    // the drawing area in the rest.
    // The ruler's panel, when shown, lies above them all.
    const int panel = MeasLinePanel && !MeasLinePanel->isHidden() ? MeasLinePanel->sizeHint().height() : 0;
    if (panel > 0)
        MeasLinePanel->setGeometry(0, 0, width(), panel);
    const int top = panel + (show ? HorzBox->height() : 0);
    const int left = show ? VertBox->width() : 0;
    // The underlay panels that are shown take the bottom.
    int bottom = height();
    for (QWidget* under : {RastrEditPanel, VectPanel})
        if (under && !under->isHidden()) {
            bottom -= under->height();
            under->setGeometry(0, bottom, width(), under->height());
        }
    bottom = qMax(top, bottom);
    HorzBox->setGeometry(0, panel, width(), HorzBox->height());
    VertBox->setGeometry(0, top, VertBox->width(), qMax(0, bottom - top));
    SBox->setGeometry(left, top, qMax(0, width() - left), qMax(0, bottom - top));
}

void TSchemForm::SetMeasurePanelVisible(bool visible)
{
    MeasLinePanel->setVisible(visible);
    UpdateRulers();
}

void TSchemForm::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    UpdateRulers();
}

bool TSchemForm::eventFilter(QObject* watched, QEvent* e)
{
    return QWidget::eventFilter(watched, e);
}

QSize TSchemForm::ClientSize() const
{
    return SBox->viewport()->size();
}

int TSchemForm::HorzPos() const
{
    return SBox->horizontalScrollBar()->value();
}

int TSchemForm::VertPos() const
{
    return SBox->verticalScrollBar()->value();
}

void TSchemForm::SetHorzPos(int h)
{
    SBox->horizontalScrollBar()->setValue(h);
}

void TSchemForm::SetVertPos(int v)
{
    SBox->verticalScrollBar()->setValue(v);
}

QSize TSchemForm::WorkSpaceSize() const
{
    return {RoundHalfEven(double(ParamSet.Grid.HorzRange) * fScale / 100.0),
        RoundHalfEven(double(ParamSet.Grid.VertRange) * fScale / 100.0)};
}

void TSchemForm::UpdateScrollRanges()
{
    const QSize page = ClientSize();
    const int hr = WorkSpaceSize().width();
    const int vr = WorkSpaceSize().height();
    QScrollBar* hs = SBox->horizontalScrollBar();
    QScrollBar* vs = SBox->verticalScrollBar();
    hs->setPageStep(qMax(1, page.width()));
    vs->setPageStep(qMax(1, page.height()));
    hs->setRange(0, qMax(0, hr - page.width()));
    vs->setRange(0, qMax(0, vr - page.height()));
}

TRealPoint TSchemForm::SchemPointOf(int x, int y) const
{
    return {float((HorzPos() + x) * 100.0 / fScale), float((VertPos() + y) * 100.0 / fScale)};
}

QPointF TSchemForm::WindowPointOf(float X, float Y) const
{
    return {X * fDScale - HorzPos(), Y * fDScale - VertPos()};
}

void TSchemForm::SetScale(int Value)
{
    SetScaleAt(Value, SBox->viewport()->rect().center());
}

void TSchemForm::SetScaleAtCursor(int Value)
{
    // A cursor outside the drawing area (on a tool bar, another window) marks no point of the
    // scheme: the zoom keeps the view's centre then.
    const QPoint P = SBox->viewport()->mapFromGlobal(QCursor::pos());
    SetScaleAt(Value, SBox->viewport()->rect().contains(P) ? P : SBox->viewport()->rect().center());
}

void TSchemForm::SetScaleAt(int Value, QPoint P)
{
    if (!isVisible() || Value < MinScale || Value > MaxScale)
        return;
    fCanPaint = false;
    const float X0 = (HorzPos() + P.x()) / fDScale;
    const float Y0 = (VertPos() + P.y()) / fDScale;

    fScale = qint16(Value);
    fDScale = Value / 100.0f;
    setWindowTitle(QStringLiteral("Схема -> Масштаб: ") + QString::number(Value));

    UpdateScrollRanges();

    const float X1 = (HorzPos() + P.x()) / fDScale;
    const float Y1 = (VertPos() + P.y()) / fDScale;
    SetHorzPos(HorzPos() - RoundHalfEven((X1 - X0) * fDScale));
    SetVertPos(VertPos() - RoundHalfEven((Y1 - Y0) * fDScale));

    SchemFormHost().UnderlayZoomChanged(Value);
    SchemFormHost().ShowZoom(Value);

    fCanPaint = true;
    RepaintAll();
    SchemFormHost().UpdateNavigation(*this);
    emit ScaleChanged(Value);
}

// ---------------------------------------------------------------------------------------
// Painting

void TSchemForm::EnsureBuffer()
{
    const QSize sz = ClientSize().expandedTo(QSize(1, 1));
    if (fBuffer.size() != sz) {
        fBuffer = QImage(sz, QImage::Format_RGB32);
        fBuffer.fill(ColorToQColor(SchemColor(QStringLiteral("WorkPlace"))));
        fDirty = QRegion(fBuffer.rect());
    }
}

namespace {

// How far, in pixels, objects paint beyond their rectangles, captions aside (those are the
// objects' own view test's): route flags stand 20 pixels above their point, flow arrows 7
// pixels aside of the pipe, pens up to half their width. An object this close to the area
// being drawn counts as in view, so that a strip drawn alone shows what a whole repaint does.
constexpr int kPaintReach = 24;

// Moves the pixels of an image by (dx, dy); what moves out is lost, what is uncovered keeps
// its old pixels.
void ShiftImage(QImage& img, int dx, int dy)
{
    const int w = img.width();
    const int h = img.height();
    const int bpp = img.depth() / 8;
    const int rowBytes = (w - std::abs(dx)) * bpp;
    if (rowBytes <= 0 || std::abs(dy) >= h)
        return;
    const int srcX = std::max(-dx, 0) * bpp;
    const int dstX = std::max(dx, 0) * bpp;
    auto move = [&](int y) {
        uchar* dst = img.scanLine(y + dy) + dstX;
        const uchar* src = img.constScanLine(y) + srcX;
        std::memmove(dst, src, std::size_t(rowBytes));
    };
    // Rows are visited so that a row is read before it is written over.
    if (dy > 0) {
        for (int y = h - 1 - dy; y >= 0; --y)
            move(y);
    } else {
        for (int y = -dy; y < h; ++y)
            move(y);
    }
}

} // namespace

void TSchemForm::ScrollPicture(int dx, int dy)
{
    const QRect all = SBox->viewport()->rect();
    // The view is panned by the mouse: the picture follows it though other repaints are held.
    const bool panning = !fCanPaint && SchemFormHost().MoveScreenChecked();
    if ((!fCanPaint && !panning) || fBuffer.size() != all.size() || std::abs(dx) >= all.width() ||
        std::abs(dy) >= all.height()) {
        fDirty = QRegion(all);
        return;
    }
    // The picture moves with the view; only the strips it uncovers are drawn from the scheme.
    ShiftImage(fBuffer, dx, dy);
    fDirty = fDirty.translated(dx, dy).intersected(all);
    const QRegion uncovered = QRegion(all) - QRegion(all.translated(dx, dy));
    // A strip is drawn on a whole-window image and copied: a painter clipped to the strip would
    // step thin lines that cross its edges differently from a repaint of the whole window.
    if (fScratch.size() != fBuffer.size())
        fScratch = QImage(fBuffer.size(), fBuffer.format());
    for (const QRect& r : uncovered) {
        RenderArea(QRegion(r), &fScratch);
        QPainter p(&fBuffer);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(r, fScratch, r);
    }
}

void TSchemForm::RenderArea(const QRegion& area, QImage* onto)
{
    EnsureBuffer();
    QPainter p(onto ? onto : &fBuffer);
    if (!onto)
        p.setClipRegion(area);
    fClipR = TIntRect::FromQRect(area.boundingRect().adjusted(-kPaintReach, -kPaintReach, kPaintReach, kPaintReach));
    fPainting = true;
    // The work field's colour first, as the system erases the area.
    p.fillRect(area.boundingRect(), ColorToQColor(SchemColor(QStringLiteral("WorkPlace"))));
    ISchemFormHost& host = SchemFormHost();
    host.PaintUnderlays(*this, p);
    if (SchemPaintOn) {
        if (ParamSet.Grid.GType != gtNone)
            DrawGrid(p);
        if (ParamSet.Bgnd.Vector)
            host.PaintUnderlayObjects(*this, p);
        if (ParamSet.Bgnd.Schema) {
            p.save();
            PaintAll(this, p);
            p.restore();
        }
        if (EditorState.ModeFlags().Contains(emRuler))
            host.PaintMeasureLine(*this, p);
    }
    fPainting = false;
}

void TSchemForm::DrawGrid(QPainter& cnv)
{
    const QSize client = ClientSize();
    const QColor c = ColorToQColor(SchemColor(QStringLiteral("LinesGrid")));
    cnv.save();
    cnv.setCompositionMode(QPainter::CompositionMode_SourceOver);
    cnv.setPen(QPen(c, 1));
    cnv.setBrush(c);
    auto lines = [&](float step, int pos, int extent, bool vertical) {
        const double s = GridStep(step);
        if (s <= 0)
            return;
        double d = s * fScale / 100.0;
        if (!std::isfinite(d) || d <= 0)
            return;
        if (d < 2)
            d = d * (std::trunc(2 / d) + 1);
        for (double x = d - d * Frac(pos / d); x < extent; x += d) {
            const int n = RoundHalfEven(x);
            if (vertical)
                cnv.drawLine(n, 0, n, client.height());
            else
                cnv.drawLine(0, n, client.width(), n);
        }
    };
    lines(ParamSet.Grid.StepX, HorzPos(), client.width(), true);
    lines(ParamSet.Grid.StepY, VertPos(), client.height(), false);
    cnv.restore();
}

void TSchemForm::PaintRuler(QPainter& p, bool horizontal, const QSize& size)
{
    const TGridParams& g = ParamSet.Grid;
    const QColor bg = ColorToQColor(SchemColor(QStringLiteral("FonGrid")));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setBrush(bg);
    p.setPen(bg);
    p.fillRect(QRect(QPoint(0, 0), size), bg);
    p.setPen(ColorToQColor(SchemColor(QStringLiteral("RazmGrid"))));
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(7);
    p.setFont(font);
    const QFontMetrics fm(font);

    const float step = horizontal ? g.StepX : g.StepY;
    const double s = GridStep(step);
    const double pxStep = s * fDScale;
    // No step, or marks closer than a pixel (which would only smear the ruler and take as
    // long as there are marks): the ruler stays empty.
    if (s <= 0 || !std::isfinite(pxStep) || pxStep < 1)
        return;
    const int pos = horizontal ? HorzPos() : VertPos();
    double m = horizontal ? SBox->x() - pxStep * Frac(pos / pxStep) + 2 : 2 - pxStep * Frac(pos / pxStep);
    double freeSpace = 100.0;
    double value = std::trunc(pos / pxStep) * step;
    const int extent = horizontal ? size.width() : size.height();
    const QColor textColor = ColorToQColor(SchemColor(QStringLiteral("FontGrid")));
    const QPen markPen = p.pen();
    while (m < extent) {
        const QString text = FormatFixed(value, g.KolZnakov);
        const int tw = fm.horizontalAdvance(text);
        const int th = fm.height();
        const int mi = RoundHalfEven(m);
        if (tw + 3 >= freeSpace) {
            if (horizontal)
                p.drawLine(mi, size.height() - 3, mi, size.height());
            else
                p.drawLine(size.width() - 3, mi, size.width(), mi);
            freeSpace += pxStep;
        } else {
            if (horizontal) {
                p.drawLine(mi, th, mi, size.height());
                p.setPen(textColor);
                p.drawText(RoundHalfEven(m - tw / 2.0), fm.ascent(), text);
            } else {
                p.drawLine(th, mi, size.width(), mi);
                p.setPen(textColor);
                // The turned text reads upwards and fills rows y to y + tw: half its width above
                // the mark centres it there.
                TextOutAngle(p, 0, RoundHalfEven(m - tw / 2.0), text, 90);
            }
            p.setPen(markPen);
            freeSpace = pxStep;
        }
        const double next = m + pxStep;
        if (next <= m)
            break;
        m = next;
        value += step;
    }
}

void TSchemForm::RepaintAll()
{
    fDirty = QRegion(SBox->viewport()->rect());
    SBox->viewport()->repaint();
    if (ParamSet.Grid.ShowLines) {
        HorzBox->update();
        VertBox->update();
    }
}

void TSchemForm::SchemeChanged()
{
    ++fSchemeGeneration;
    RepaintAll();
    SchemFormHost().UpdateNavigation(*this);
}

TIntRect TSchemForm::ClipR() const
{
    if (fPainting)
        return fClipR;
    const QSize c = ClientSize();
    return {0, 0, c.width(), c.height()};
}

void TSchemForm::Invalidate(const TIntRect& r, bool)
{
    // An object out of view changed too: the navigator shows the whole work space.
    ++fSchemeGeneration;
    const QRect q = r.ToQRect().intersected(SBox->viewport()->rect());
    if (q.isEmpty())
        return;
    // The whole area marked (the main window does so when the network, the contour or the
    // layers change): the navigator follows once it is drawn.
    if (q == SBox->viewport()->rect())
        fNavigationDue = true;
    fDirty += q;
    SBox->viewport()->update(q);
}

void TSchemForm::UpdateNow()
{
    SBox->viewport()->repaint();
}

QImage* TSchemForm::BackBuffer()
{
    EnsureBuffer();
    return &fBuffer;
}

void TSchemForm::ShowArea(const TIntRect& r)
{
    SBox->viewport()->update(r.ToQRect());
}

int TSchemForm::FontDpi() const
{
    return logicalDpiY();
}

void TSchemForm::SetCursor(Qt::CursorShape shape)
{
    SBox->viewport()->setCursor(shape);
}

// ---------------------------------------------------------------------------------------
// The text caret

QRect TSchemForm::TextCaretRect() const
{
    return fCaretCreated && fCaretShown ? fCaret : QRect();
}

void TSchemForm::UpdateCaretArea()
{
    if (!fCaret.isEmpty())
        SBox->viewport()->update(fCaret);
}

void TSchemForm::ShowTextCaret(int w, int h)
{
    UpdateCaretArea();
    fCaret.setSize(QSize(qMax(1, w), qMax(1, h)));
    fCaretCreated = true;
    fCaretShown = true;
    fCaretOn = true;
    // A flash time of 0 means a caret that does not blink.
    const int half = QApplication::cursorFlashTime() / 2;
    if (half > 0)
        fCaretTimer->start(half);
    else
        fCaretTimer->stop();
    UpdateCaretArea();
}

void TSchemForm::SetTextCaretPos(int X, int Y)
{
    UpdateCaretArea();
    fCaret.moveTopLeft(QPoint(X, Y));
    if (fCaretShown) {
        // A caret that moves is seen at once: the blinking starts over.
        fCaretOn = true;
        if (fCaretTimer->isActive())
            fCaretTimer->start();
    }
    UpdateCaretArea();
}

void TSchemForm::HideTextCaret()
{
    fCaretShown = false;
    fCaretOn = false;
    fCaretTimer->stop();
    UpdateCaretArea();
}

void TSchemForm::DestroyTextCaret()
{
    HideTextCaret();
    fCaretCreated = false;
}

void TSchemForm::BlinkCaret()
{
    if (!fCaretCreated || !fCaretShown) {
        fCaretTimer->stop();
        return;
    }
    // The caret belongs to the text being typed: once no text is under edit (saved,
    // cancelled, deleted) it goes.
    if (!TextUnderEdit()) {
        HideTextCaret();
        return;
    }
    fCaretOn = !fCaretOn;
    UpdateCaretArea();
}

void TSchemForm::ActivationCaret(bool active)
{
    TTextObject* t = TextUnderEdit();
    if (!t)
        return;
    if (active) {
        t->SetTxtCaretPos(this);
        t->ShowTxtCaret(this);
    } else {
        DestroyTextCaret();
    }
}

void TSchemForm::DrawRubberFrame(int X1, int Y1, int X2, int Y2)
{
    EnsureBuffer();
    {
        QPainter p(&fBuffer);
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        const QRect r = QRect(QPoint(X1, Y1), QPoint(X2, Y2)).normalized();
        // The inside by XOR with the brush colour, the outline by XOR with white.
        if (r.width() > 2 && r.height() > 2)
            p.fillRect(r.adjusted(1, 1, -1, -1), QColor(95, 80, 40));
        p.setPen(QPen(Qt::white, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
    SBox->viewport()->update(QRect(QPoint(X1, Y1), QPoint(X2, Y2)).normalized().adjusted(-1, -1, 1, 1));
}

void TSchemForm::DrawDevideLine(int X1, int Y1, int X2, int Y2)
{
    EnsureBuffer();
    {
        QPainter p(&fBuffer);
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.setPen(QPen(QColor(128, 128, 128), 0, Qt::DotLine));
        p.drawLine(X1, Y1, X2, Y2);
    }
    SBox->viewport()->update(QRect(QPoint(X1, Y1), QPoint(X2, Y2)).normalized().adjusted(-2, -2, 2, 2));
}

// ---------------------------------------------------------------------------------------
// Showing an object

int TSchemForm::ShowObject(int ObjId, TObjType ObjType)
{
    if (ObjType == obNil || ObjType == obLine)
        return -1;
    TSchemObject* obj = SchemArrayFind(ObjType, ObjId);
    if (!obj)
        return -1;
    const QSize c = ClientSize();
    SetHorzPos(RoundHalfEven(obj->Xo() * fDScale - c.width() / 2.0));
    SetVertPos(RoundHalfEven(obj->Yo() * fDScale - c.height() / 2.0));
    UpdateNow();
    // An object that the network choice or a hidden layer keeps off the scheme is not drawn:
    // marks would circle an empty spot, so the user is told why it is not there instead.
    if (!obj->IsVisible()) {
        const bool hiddenLayer = !obj->IsLayerVisible();
        ShowMessageBox(!hiddenLayer
                ? QStringLiteral("Объект не виден на схеме при выбранном типе сети \"%1\".").arg(ActiveNetwork.Caption)
                : QStringLiteral("Объект не виден на схеме: его слой скрыт."),
            this);
    } else {
        obj->ShowMe(this);
    }
    SchemFormHost().UpdateNavigation(*this);
    return ObjId;
}

// ---------------------------------------------------------------------------------------
// Life cycle and view settings

void TSchemForm::LoadView(const QString& iniFileName)
{
    const TIniFile ini(iniFileName);
    int scale = ini.ReadInteger(ViewSection, QStringLiteral("Scale"), 100);
    // A stored zoom outside the window's range opens at 100 %.
    if (scale < MinScale || scale > MaxScale)
        scale = 100;
    fScale = scale;
    fDScale = fScale / 100.0f;
    UpdateScrollRanges();
    SetHorzPos(ini.ReadInteger(ViewSection, QStringLiteral("HScrollPos"), 0));
    SetVertPos(ini.ReadInteger(ViewSection, QStringLiteral("VScrollPos"), 0));
    const int w = ini.ReadInteger(ViewSection, QStringLiteral("Width"), 0);
    const int h = ini.ReadInteger(ViewSection, QStringLiteral("Height"), 0);
    if (w > 0 && h > 0)
        resize(w, h);
}

bool TSchemForm::SaveView(const QString& iniFileName)
{
    TIniFile ini(iniFileName);
    const QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
    return ini.WriteInteger(ViewSection, QStringLiteral("Scale"), fScale) &&
        ini.WriteInteger(ViewSection, QStringLiteral("HScrollPos"), HorzPos()) &&
        ini.WriteInteger(ViewSection, QStringLiteral("VScrollPos"), VertPos()) &&
        ini.WriteInteger(ViewSection, QStringLiteral("Width"), frame->width()) &&
        ini.WriteInteger(ViewSection, QStringLiteral("Height"), frame->height());
}

void TSchemForm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    UpdateRulers();
    if (fFirstShow && !e->spontaneous()) {
        fFirstShow = false;
        // Activating the window shows its zoom in the main window's zoom edit.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
            connect(sub, &QMdiSubWindow::aboutToActivate, this, [this] { SchemFormHost().ShowZoom(fScale); });
            connect(
                sub, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates before, Qt::WindowStates now) {
                    if ((before ^ now) & Qt::WindowActive)
                        ActivationCaret(now & Qt::WindowActive);
                });
        }
        SetScale(fScale);
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->showMaximized();
    }
}

void TSchemForm::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isWindow()) {
        if (isActiveWindow())
            SchemFormHost().ShowZoom(fScale);
        ActivationCaret(isActiveWindow());
    }
}

void TSchemForm::closeEvent(QCloseEvent* e)
{
    if (!SaveView(ActiveSettingsFileName()))
        qWarning("Scheme window: the view settings were not written");
    ClearOpersAll();
    // The window is minimised, not destroyed: SchemForm stays valid.
    e->ignore();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->showMinimized();
    else
        showMinimized();
}
