/*
 * Shows a scheme laid out on printer sheets, lets the user adjust scales, offset, contour and
 * frame, and sends the sheets to a printer or to EMF files. The form owns one layout object that
 * holds the measurements; the preview reads them back when it paints, and the print paints its
 * sheets from the same object. A change of a setting goes to the layout first, then
 * UpdateSheetGrid carries the new grid to the status bar, the sheet boxes, the scroll ranges and
 * the preview. The order of a full layout is printer, collecting, border, factor, grid, since each
 * step uses results of the ones before. fShown marks the time between collecting the objects and
 * giving them back.
 */
#include "output/PrintSchemForm.h"

#include "platform/ui/ScreenFit.h"
#include "platform/core/Color.h"
#include "platform/core/Rounding.h"
#include "platform/report/EmfPaintDevice.h"
#include "scheme/arrays/AllArrays.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"
#include "shell/Kontur.h"
#include "shell/KonturCalls.h"
#include "shell/ParamSet.h"
#include "shell/RequestForm.h"
#include "shell/WaitForm.h"
#include "platform/remote/ClientDataSet.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Limits of the screen scale and of the wheel steps, in percent. A print scale typed by hand has
// its own range, 1 to 32767, set in PrnScaleEditChange.
constexpr int kMinScale = 5;
constexpr int kMaxScale = 500;
// The layout writes the offset edits with this tag, so that their change handlers stay out.
constexpr char kWrittenByLayout[] = "vdWrittenByLayout";

const QString kBadOffsetX = QStringLiteral("Некорректное значение смещения по Х координате!");
const QString kBadOffsetY = QStringLiteral("Некорректное значение смещения по Y координате!");

// setText runs the textChanged handler before it returns, so the tag has to be set around the
// call. Without it OffsetEditChange would move the layout's origin to the rounded number just
// written, and the fraction of the collected origin would be lost.
void SetTextQuietly(QLineEdit* e, const QString& text)
{
    e->setProperty(kWrittenByLayout, true);
    e->setText(text);
    e->setProperty(kWrittenByLayout, false);
}

// "plan.emf" gives "plan_3.EMF"; a name without that ending keeps all of it.
QString PageFileName(const QString& name, int page)
{
    QString base = name;
    if (base.endsWith(QStringLiteral(".emf"), Qt::CaseInsensitive))
        base.chop(4);
    return QStringLiteral("%1_%2.EMF").arg(base).arg(page);
}

} // namespace

// -- the preview ----------------------------------------------------------------------------

TPrintPreview::TPrintPreview(TPrintSchemForm& form) : QAbstractScrollArea(&form), fForm(form)
{
    setObjectName(QStringLiteral("SBox"));
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Window, ColorToQColor(16775383));
    viewport()->setPalette(pal);
    viewport()->setAutoFillBackground(true);
    horizontalScrollBar()->setSingleStep(5);
    verticalScrollBar()->setSingleStep(5);
    // A wide range to start with; UpdateRanges replaces it once the sheet grid is known.
    horizontalScrollBar()->setRange(0, 40000);
    verticalScrollBar()->setRange(0, 40000);
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent subtracts the bar values from everything it draws, so a moved bar means the
    // viewport is painted anew.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
}

int TPrintPreview::HorzPos() const
{
    return horizontalScrollBar()->value();
}

int TPrintPreview::VertPos() const
{
    return verticalScrollBar()->value();
}

// The bars clamp to their ranges, so a position below 0 or past the end stops at the edge. After a
// change of scale or grid, call UpdateRanges first, or the position is cut to the old range.
void TPrintPreview::SetPos(int h, int v)
{
    horizontalScrollBar()->setValue(h);
    verticalScrollBar()->setValue(v);
}

void TPrintPreview::UpdateRanges()
{
    // Sheet pixels divided by the factor give scheme units, and the screen scale turns these into
    // screen pixels. With a sheet 4800 pixels wide and factor 6 a sheet takes 800 units; at 50 %
    // that is 400 pixels, so three columns give a range of 0 to 1220. The viewport size is not
    // taken off, so the far edge of the last sheet can be scrolled up to the window's near edge.
    const TPrintLayout& l = fForm.Layout();
    const double s = fForm.Scale() / 100.0;
    const int cols = std::max(0, l.SheetCols());
    const int rows = std::max(0, l.SheetRows());
    horizontalScrollBar()->setRange(0, RoundHalfEven(cols * l.SheetWidth() / l.Factor() * s) + 20);
    verticalScrollBar()->setRange(0, RoundHalfEven(rows * l.SheetHeight() / l.Factor() * s) + 20);
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setPageStep(viewport()->height());
}

// Paints bottom to top: the scheme, the contour caption, the sheet lines with their numbers, and
// the frame. Everything is computed from the layout, the screen scale and the scroll positions at
// each paint; nothing is cached.
void TPrintPreview::paintEvent(QPaintEvent* e)
{
    QPainter p(viewport());
    const TPrintLayout& l = fForm.Layout();
    const double s = fForm.Scale() / 100.0;
    const int h = HorzPos();
    const int v = VertPos();
    // The preview's content carries no frame width, because the frame is drawn at the end of this
    // method around the whole grid.
    const TSheetContent content = fForm.Content(true);
    const QRect clip = e->rect();
    l.PaintObjects(p, s, h, v, TIntRect::FromQRect(clip), content, true);
    if (!content.KonturCaption.isEmpty()) {
        QFont f = content.KonturFont;
        // The caption keeps its proportion to the sheets: at print scale 200 % a sheet covers half
        // as many scheme units, so a 12 point caption shows as 6 pixels at screen scale 100. The
        // print scale is at least 1, which PrnScaleEditChange sees to, and the result is held at 1
        // or more because Qt takes no pixel size of 0.
        f.setPixelSize(std::max(1,
            RoundHalfEven(
                std::max(1, content.KonturFont.pointSize()) * 100.0 / fForm.PrnScale() * fForm.Scale() / 100)));
        p.setFont(f);
        p.setPen(content.KonturColor);
        // drawText places the baseline, so the ascent is added to put the top of the text 10
        // pixels below the sheet's top.
        p.drawText(10 - h, 10 - v + QFontMetrics(f).ascent(), content.KonturCaption);
    }
    // The sheets: red dotted lines and "row,column" in each.
    const int cols = l.SheetCols();
    const int rows = l.SheetRows();
    // Kept as fractions; the lines below round the product, not the sheet size, so that the error
    // does not grow with the column. For a width of 133.4 the lines stand at 133, 267 and 400,
    // where a rounded width would give 133, 266 and 399.
    const double sw = l.SheetWidth() / l.Factor() * s;
    const double sh = l.SheetHeight() / l.Factor() * s;
    p.setPen(QPen(Qt::red, 1, Qt::DotLine));
    for (int g = 1; g <= cols; ++g) {
        const int x = RoundHalfEven(g * sw) - h;
        p.drawLine(x, 0, x, RoundHalfEven(rows * sh) - v);
    }
    for (int g = 1; g <= rows; ++g) {
        const int y = RoundHalfEven(g * sh) - v;
        p.drawLine(0, y, RoundHalfEven(cols * sw) - h, y);
    }
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    p.setFont(f);
    p.setPen(Qt::red);
    const int ascent = QFontMetrics(f).ascent();
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            const int x = RoundHalfEven((c - 1) * sw) - h + 2;
            const int y = RoundHalfEven(s * (r - 1) * l.SheetHeight() / l.Factor()) - v + 2;
            // Numbers that would start to the right of the window or below it are skipped; the
            // ones scrolled off to the left or top are left to the painter's clipping.
            if (x > width() || y > height())
                continue;
            p.drawText(x, y + ascent, QString::number(r) + QLatin1Char(',') + QString::number(c));
        }
    }
    // The frame width is in scheme units and so grows with the screen scale. At small scales it
    // would round to 0, for example 2 units at 20 %, and is then drawn one pixel wide.
    const int frame = fForm.FrameWidth();
    if (frame > 0 && cols > 0 && rows > 0) {
        p.setPen(QPen(fForm.FrameColor(), std::max(1, RoundHalfEven(frame * s)), Qt::SolidLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(-h, -v, RoundHalfEven(cols * sw), RoundHalfEven(rows * sh)));
    }
}

// Shift with the left button starts dragging the picture. fAnchor holds the last mouse position
// that the scroll bars have already followed.
void TPrintPreview::mousePressEvent(QMouseEvent* e)
{
    setFocus();
    if (e->button() == Qt::LeftButton && e->modifiers() == Qt::ShiftModifier) {
        fAnchor = e->position();
        viewport()->setCursor(Qt::SizeAllCursor);
    }
    QAbstractScrollArea::mousePressEvent(e);
}

void TPrintPreview::mouseMoveEvent(QMouseEvent* e)
{
    if (e->buttons() == Qt::LeftButton && e->modifiers() == Qt::ShiftModifier) {
        const QPointF at = e->position();
        // The picture follows the mouse: from scroll position 100, a move from x 50 to x 30
        // scrolls to 120.
        SetPos(RoundHalfEven(fAnchor.x()) + HorzPos() - RoundHalfEven(at.x()),
            RoundHalfEven(fAnchor.y()) + VertPos() - RoundHalfEven(at.y()));
        // The scroll position now includes this move, so the anchor has to advance too, or the
        // next event would count the same distance again.
        fAnchor = at;
    }
    QAbstractScrollArea::mouseMoveEvent(e);
}

void TPrintPreview::mouseReleaseEvent(QMouseEvent* e)
{
    // The modifier is not checked here, so the cursor goes back to normal even when Shift was let
    // go before the button.
    if (e->button() == Qt::LeftButton)
        viewport()->unsetCursor();
    QAbstractScrollArea::mouseReleaseEvent(e);
}

void TPrintPreview::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The event is taken here and does not go on to the dialog.
    e->accept();
}

void TPrintPreview::wheelEvent(QWheelEvent* e)
{
    // Just the sign of the turn counts: one event is one step, however large its delta. The base
    // class is not called, so turning the wheel over the picture changes a scale and does not
    // scroll.
    const int dy = e->angleDelta().y();
    if (dy != 0)
        fForm.WheelStep(dy > 0, e->modifiers());
    e->accept();
}

// -- the window -----------------------------------------------------------------------------

TPrintSchemForm::TPrintSchemForm(QWidget* owner)
    : QDialog(owner), fPrinter(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("PrintSchemForm"));
    setWindowTitle(QStringLiteral("Ведомир - Схема - Печать"));
    resize(740, 580);
    setMinimumSize(595, 445);
    // Comes before the sizing below, which reads the settings column's size hint.
    BuildControls();
    // Tall enough for the whole settings' column, the print button at its foot, as the screen
    // allows.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int room = screen ? screen->availableGeometry().height() - 60 : 580;
    // The upper bound is never below 580, as std::clamp needs its bounds in order. With 1080
    // pixels available the room is 1020 and a column of 700 gives a height of 740; with 600
    // available the room is 540 and the height stays 580.
    resize(width(), std::clamp(fFunctPanel->sizeHint().height() + 40, 580, std::max(580, room)));
    const QList<QScreen*> screens = QGuiApplication::screens();
    const int index = ParamSet.WindMonitors.Print;
    // Monitor 0 leaves the placing to the window system, and so does a number for which no screen
    // is connected now. The centring uses the height set just above.
    if (index > 0 && index < screens.size()) {
        const QRect m = screens[index]->geometry();
        move(m.left() + (m.width() - width()) / 2, m.top() + (m.height() - height()) / 2);
    }
}

TPrintSchemForm::~TPrintSchemForm()
{
    // For a window destroyed without passing through done(). After done() fShown is false, so the
    // layout is not given back twice.
    if (fShown)
        RestoreLayout();
}

// Creates the controls with their starting values first and connects the signals last, so that
// filling the edits and lists runs no handler while the preview does not yet exist.
void TPrintSchemForm::BuildControls()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* body = new QHBoxLayout;
    root->addLayout(body, 1);

    fFunctPanel = new QWidget(this);
    fFunctPanel->setObjectName(QStringLiteral("FunctPanel"));
    fFunctPanel->setFixedWidth(130);
    auto* col = new QVBoxLayout(fFunctPanel);
    col->setContentsMargins(4, 4, 4, 4);
    // The settings' column scrolls on a screen too low for it.
    auto* functScroll = new TContentScrollArea(fFunctPanel, this);
    functScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar's width is added so that a vertical scroll bar, when it appears, does not cover the
    // settings.
    functScroll->setFixedWidth(fFunctPanel->width() + functScroll->verticalScrollBar()->sizeHint().width());
    body->addWidget(functScroll);

    auto* scaleGB = new QGroupBox(QStringLiteral("Масштаб, %"), fFunctPanel);
    scaleGB->setObjectName(QStringLiteral("ScaleGB"));
    auto* sg = new QGridLayout(scaleGB);
    fScrScaleEdit = new QLineEdit(QStringLiteral("100"), scaleGB);
    fScrScaleEdit->setObjectName(QStringLiteral("ScrScaleEdit"));
    fPrnScaleEdit = new QLineEdit(QStringLiteral("100"), scaleGB);
    fPrnScaleEdit->setObjectName(QStringLiteral("PrnScaleEdit"));
    sg->addWidget(new QLabel(QStringLiteral("в окне"), scaleGB), 0, 0);
    sg->addWidget(fScrScaleEdit, 0, 1);
    sg->addWidget(new QLabel(QStringLiteral("печати"), scaleGB), 1, 0);
    sg->addWidget(fPrnScaleEdit, 1, 1);
    col->addWidget(scaleGB);

    auto* offGB = new QGroupBox(QStringLiteral("Смещение"), fFunctPanel);
    offGB->setObjectName(QStringLiteral("SmeschenieGB"));
    auto* og = new QGridLayout(offGB);
    fXEdit = new QLineEdit(QStringLiteral("0"), offGB);
    fXEdit->setObjectName(QStringLiteral("XEdit"));
    fYEdit = new QLineEdit(QStringLiteral("0"), offGB);
    fYEdit->setObjectName(QStringLiteral("YEdit"));
    og->addWidget(new QLabel(QStringLiteral("X:"), offGB), 0, 0);
    og->addWidget(fXEdit, 0, 1);
    og->addWidget(new QLabel(QStringLiteral("Y:"), offGB), 1, 0);
    og->addWidget(fYEdit, 1, 1);
    col->addWidget(offGB);

    auto* geoGB = new QGroupBox(QStringLiteral("Гео-масштаб"), fFunctPanel);
    geoGB->setObjectName(QStringLiteral("GeoGB"));
    auto* gg = new QGridLayout(geoGB);
    fGeoCB = new QCheckBox(QStringLiteral("Гео-масштаб"), geoGB);
    fGeoCB->setObjectName(QStringLiteral("GeoMashtabCB"));
    fGeoList = new QComboBox(geoGB);
    fGeoList->setObjectName(QStringLiteral("GeoMListCB"));
    fGeoList->addItems({QStringLiteral("500"), QStringLiteral("1000"), QStringLiteral("2000"), QStringLiteral("5000"),
        QStringLiteral("10000"), QStringLiteral("20000")});
    gg->addWidget(fGeoCB, 0, 0, 1, 2);
    gg->addWidget(new QLabel(QStringLiteral("1 :"), geoGB), 1, 0);
    gg->addWidget(fGeoList, 1, 1);
    col->addWidget(geoGB);

    auto* listGB = new QGroupBox(QStringLiteral("Печать листа"), fFunctPanel);
    listGB->setObjectName(QStringLiteral("ListPrintGB"));
    auto* lg = new QGridLayout(listGB);
    fOneList = new QCheckBox(QStringLiteral("Один лист"), listGB);
    fOneList->setObjectName(QStringLiteral("OneListCBox"));
    fRowCBox = new QComboBox(listGB);
    fRowCBox->setObjectName(QStringLiteral("RowCBox"));
    fColCBox = new QComboBox(listGB);
    fColCBox->setObjectName(QStringLiteral("ColCBox"));
    fRowLabel = new QLabel(QStringLiteral("строка"), listGB);
    fColLabel = new QLabel(QStringLiteral("столбец"), listGB);
    lg->addWidget(fOneList, 0, 0, 1, 2);
    lg->addWidget(fRowLabel, 1, 0);
    lg->addWidget(fRowCBox, 1, 1);
    lg->addWidget(fColLabel, 2, 0);
    lg->addWidget(fColCBox, 2, 1);
    // Disabled to match the unticked box; its toggled handler below switches the same four
    // controls.
    for (QWidget* w : {static_cast<QWidget*>(fRowCBox), static_cast<QWidget*>(fColCBox),
             static_cast<QWidget*>(fRowLabel), static_cast<QWidget*>(fColLabel)})
        w->setEnabled(false);
    col->addWidget(listGB);

    fKontursGB = new QGroupBox(QStringLiteral("Выбор контура"), fFunctPanel);
    fKontursGB->setObjectName(QStringLiteral("SelKontursGB"));
    auto* kg = new QVBoxLayout(fKontursGB);
    auto* next = new QPushButton(QStringLiteral("След. контур"), fKontursGB);
    next->setObjectName(QStringLiteral("NextKonturSB"));
    next->setToolTip(QStringLiteral("Перейти в следующий контур"));
    auto* pred = new QPushButton(QStringLiteral("Пред. контур"), fKontursGB);
    pred->setObjectName(QStringLiteral("PredKonturSB"));
    pred->setToolTip(QStringLiteral("Перейти в предыдущий контур"));
    kg->addWidget(next);
    kg->addWidget(pred);
    col->addWidget(fKontursGB);

    auto* ramkaGB = new QGroupBox(QStringLiteral("Рамка"), fFunctPanel);
    ramkaGB->setObjectName(QStringLiteral("RamkaGBox"));
    auto* rg = new QGridLayout(ramkaGB);
    fRamkaTol = new QSpinBox(ramkaGB);
    fRamkaTol->setObjectName(QStringLiteral("RamkaTolEdit"));
    fRamkaTol->setRange(0, 100);
    fColorShape = new QToolButton(ramkaGB);
    fColorShape->setObjectName(QStringLiteral("ColorRamkaShape"));
    fColorShape->setAutoRaise(true);
    fColorShape->setStyleSheet(QStringLiteral("background-color: black"));
    rg->addWidget(new QLabel(QStringLiteral("толщина"), ramkaGB), 0, 0);
    rg->addWidget(fRamkaTol, 0, 1);
    rg->addWidget(new QLabel(QStringLiteral("цвет"), ramkaGB), 1, 0);
    rg->addWidget(fColorShape, 1, 1);
    col->addWidget(ramkaGB);

    auto* setPrinter = new QPushButton(QStringLiteral("Принтер"), fFunctPanel);
    setPrinter->setObjectName(QStringLiteral("SetPrinterBtn"));
    setPrinter->setToolTip(QStringLiteral("Свойства принтера"));
    auto* start = new QPushButton(QStringLiteral("Печать"), fFunctPanel);
    start->setObjectName(QStringLiteral("StartPrintBtn"));
    start->setToolTip(QStringLiteral("Отправить документ на печать"));
    // In a dialog a push button is an auto-default one unless told otherwise, and Enter in one of
    // the edits would click it, possibly starting a print.
    start->setAutoDefault(false);
    setPrinter->setAutoDefault(false);
    next->setAutoDefault(false);
    pred->setAutoDefault(false);
    col->addWidget(setPrinter);
    col->addWidget(start);
    col->addStretch(1);
    // The settings' column as wide as its captions need, its scroll area with it.
    const int least = std::max(130, col->minimumSize().width());
    fFunctPanel->setFixedWidth(least);
    functScroll->setFixedWidth(least + functScroll->verticalScrollBar()->sizeHint().width());

    fPreview = new TPrintPreview(*this);
    body->addWidget(fPreview, 1);

    fStatus = new QStatusBar(this);
    fStatus->setObjectName(QStringLiteral("SBar1"));
    fStatus->setSizeGripEnabled(false);
    auto* vis = new QPushButton(QStringLiteral("Настройки"), fStatus);
    vis->setObjectName(QStringLiteral("VisFunctPanelBtn"));
    vis->setToolTip(QStringLiteral("Скрыть/показать панель настроек печати"));
    vis->setAutoDefault(false);
    vis->setFixedWidth(101);
    fPanel2 = new QLabel(fStatus);
    fPanel2->setObjectName(QStringLiteral("SBar1Panel2"));
    fPanel2->setFixedWidth(250);
    fPanel2->setAlignment(Qt::AlignCenter);
    fPanel3 = new QLabel(fStatus);
    fPanel3->setObjectName(QStringLiteral("SBar1Panel3"));
    fPanel3->setFixedWidth(50);
    fProgress = new QProgressBar(fStatus);
    fProgress->setObjectName(QStringLiteral("PrintPB"));
    fProgress->setTextVisible(false);
    fProgress->setRange(0, 10);
    fProgress->setVisible(false);
    fStatus->addWidget(vis);
    fStatus->addWidget(fPanel2);
    fStatus->addWidget(fPanel3);
    fStatus->addWidget(fProgress, 1);
    root->addWidget(fStatus);

    fTimer = new QTimer(this);
    fTimer->setObjectName(QStringLiteral("BtnTimer"));
    fTimer->setInterval(50);

    connect(fScrScaleEdit, &QLineEdit::textChanged, this, [this] { ScrScaleEditChange(); });
    connect(fPrnScaleEdit, &QLineEdit::textChanged, this, [this] { PrnScaleEditChange(); });
    connect(fXEdit, &QLineEdit::textChanged, this, [this] { OffsetEditChange(true); });
    connect(fYEdit, &QLineEdit::textChanged, this, [this] { OffsetEditChange(false); });
    // The filter turns the arrow keys in both offset edits into movement of the print origin.
    fXEdit->installEventFilter(this);
    fYEdit->installEventFilter(this);
    connect(fTimer, &QTimer::timeout, this, [this] { TimerTick(); });
    // With the geographic scale on, the percent edit is locked, which also stops Shift with the
    // wheel in WheelStep. fPrnScale keeps its value, so unticking the box returns to the former
    // print scale.
    connect(fGeoCB, &QCheckBox::toggled, this, [this](bool on) {
        fPrnScaleEdit->setEnabled(!on);
        Remeasure();
    });
    // While the box is unticked the denominator has no part in the factor, so choosing another one
    // needs no measuring.
    connect(fGeoList, &QComboBox::currentIndexChanged, this, [this] {
        if (fGeoCB->isChecked())
            Remeasure();
    });
    connect(fOneList, &QCheckBox::toggled, this, [this](bool on) {
        for (QWidget* w : {static_cast<QWidget*>(fRowCBox), static_cast<QWidget*>(fColCBox),
                 static_cast<QWidget*>(fRowLabel), static_cast<QWidget*>(fColLabel)})
            w->setEnabled(on);
    });
    connect(next, &QPushButton::clicked, this, [this] { StepKontur(true); });
    connect(pred, &QPushButton::clicked, this, [this] { StepKontur(false); });
    // The frame takes no part in the sheet grid, so a repaint is enough.
    connect(fRamkaTol, &QSpinBox::valueChanged, this, [this] { fPreview->viewport()->update(); });
    connect(fColorShape, &QToolButton::clicked, this, [this] { ChooseFrameColor(); });
    connect(setPrinter, &QPushButton::clicked, this, [this] { SetPrinterClick(); });
    connect(start, &QPushButton::clicked, this, [this] { StartPrintClick(); });
    connect(vis, &QPushButton::clicked, this, [this] { fFunctPanel->setVisible(!fFunctPanel->isVisible()); });
}

// Collects the current print options anew at each call, for the preview and the print alike, so a
// changed option shows at the next paint. The one difference is the frame: with preview true its
// width stays 0.
TSheetContent TPrintSchemForm::Content(bool preview) const
{
    const TPrintOpt& o = ParamSet.PrintOpt;
    TSheetContent c;
    c.Raster = o.Rastr;
    c.Vector = o.Vector;
    c.UnderlayObjects = ParamSet.Bgnd.Vector && o.Podl;
    c.Schem = o.Schem;
    c.Mode = o.BW ? opmPrintBW : opmPrint;
    if (o.PrintCurrentKontur && o.IsKontCap) {
        c.KonturCaption = fKonturCaption;
        c.KonturFont = QFont(o.KontFont.Name.isEmpty() ? QStringLiteral("Arial") : o.KontFont.Name);
        // Qt refuses a point size of 0 or less, hence the lower limit.
        c.KonturFont.setPointSize(std::max(1, o.KontFont.Size));
        c.KonturColor = ColorToQColor(o.KontFont.Color);
    }
    if (!preview) {
        c.FrameWidth = FrameWidth();
        c.FrameColor = fFrameColor;
    }
    return c;
}

int TPrintSchemForm::FrameWidth() const
{
    return fRamkaTol->value();
}

void TPrintSchemForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A show event also comes when a hidden window appears again; the layout is then still in
    // place and must not be collected twice. After done() the flag is down, so reopening the
    // window starts afresh.
    if (fShown)
        return;
    fShown = true;
    // Printing starts at the active contour. StepKontur later changes just this copy, so browsing
    // contours here leaves the active one alone.
    fCurrKontur = ActiveKontur.Id;
    fPrnScale = 100;
    fKontursGB->setVisible(ParamSet.PrintOpt.PrintCurrentKontur);
    if (ParamSet.PrintOpt.PrintCurrentKontur && ParamSet.PrintOpt.IsKontCap)
        fKonturCaption = GetKonturPath(fCurrKontur);
    LayoutPrint();
}

// The timer stops first, so that an arrow key still held cannot move the origin of a layout
// already given back. Lowering the flag keeps the destructor from restoring again.
void TPrintSchemForm::done(int r)
{
    fTimer->stop();
    if (fShown) {
        fShown = false;
        RestoreLayout();
    }
    QDialog::done(r);
}

void TPrintSchemForm::ReadPrinter()
{
    const int dpi = fPrinter->resolution();
    // The page is the printable area, not the full paper: 8 inches of it at 600 dots per inch are
    // 4800 pixels. The fallback of 600 matches the one SetPrinter applies, so resolution and page
    // size agree.
    const QRect page = fPrinter->pageLayout().paintRectPixels(dpi < 1 ? 600 : dpi);
    fLayout.SetPrinter(dpi, page.width(), page.height());
}

// Collects the objects for the current options and contour and lays them out from the beginning.
// StepKontur, which calls it again, has to save and put back the screen scale, since this resets
// it.
void TPrintSchemForm::LayoutPrint()
{
    // Set before Remeasure, which leads to the preview's UpdateRanges reading it.
    fScale = 100;
    ReadPrinter();
    TPrintChoice c;
    c.Selected = ParamSet.PrintOpt.PrintSel;
    c.CurrentKontur = ParamSet.PrintOpt.PrintCurrentKontur;
    c.Kontur = fCurrKontur;
    c.NetworkId = ActiveNetwork.Id;
    c.NetworkBase = ActiveNetwork.Base;
    c.PipeLabels = ParamSet.ViewObj.UchLab;
    c.UnderlayObjects = ParamSet.Bgnd.Vector && ParamSet.PrintOpt.Podl;
    // The message does not end the layout: the offsets, the grid and the preview are brought up to
    // date even when nothing was found.
    if (!fLayout.Collect(c))
        ShowMessageBox(QStringLiteral("Нет ни одного выделенного объекта!"), this);
    // The edits show whole units while the layout keeps the exact origin until the user enters
    // another one.
    SetTextQuietly(fXEdit, QString::number(RoundHalfEven(fLayout.OriginX())));
    SetTextQuietly(fYEdit, QString::number(RoundHalfEven(fLayout.OriginY())));
    fLayout.CalcBorder();
    Remeasure();
    fPreview->SetPos(0, 0);
}

// Measures again without collecting, for changes of scale or printer. The order matters: the grid
// depends on both the border and the factor.
void TPrintSchemForm::Remeasure()
{
    fLayout.CalcBorder();
    // A denominator of 0 tells CalcFactor to use the print scale in percent.
    const int geo = fGeoCB->isChecked() ? fGeoList->currentText().toInt() : 0;
    fLayout.CalcFactor(fPrnScale, geo, ParamSet.Grid.Koef);
    UpdateSheetGrid();
}

void TPrintSchemForm::UpdateSheetGrid()
{
    fLayout.UpdateSheetGrid();
    const int cols = std::max(0, fLayout.SheetCols());
    const int rows = std::max(0, fLayout.SheetRows());
    SetStatus(2, QStringLiteral("Ширина: %1; Высота: %2; Всего: %3").arg(cols).arg(rows).arg(cols * rows));
    // Refilling the boxes puts the choice of a single sheet back to the first row and column. With
    // an empty grid they stay empty, their index is -1, and StartPrintClick then prints nothing.
    fColCBox->clear();
    fRowCBox->clear();
    for (int i = 1; i <= cols; ++i)
        fColCBox->addItem(QString::number(i));
    for (int i = 1; i <= rows; ++i)
        fRowCBox->addItem(QString::number(i));
    fPreview->UpdateRanges();
    fPreview->viewport()->update();
}

void TPrintSchemForm::RestoreLayout()
{
    // The operation buffers go back to the selection here, so the scheme windows are refreshed
    // after it, not before.
    fLayout.Restore();
    RefreshSchemForms();
}

void TPrintSchemForm::SetStatus(int panel, const QString& text)
{
    (panel == 2 ? fPanel2 : fPanel3)->setText(text);
}

void TPrintSchemForm::SetScale(int value)
{
    // Values out of range are passed over without a message, because they occur while typing: on
    // the way to 150 the 1 is ignored, then 15 and 150 are applied.
    if (!fShown || value < kMinScale || value > kMaxScale)
        return;
    // The scheme point under the cursor stays under it.
    QPoint cursor = fPreview->viewport()->mapFromGlobal(QCursor::pos());
    // With the mouse elsewhere, the top left corner of the preview is the point that stays.
    if (!fPreview->viewport()->rect().contains(cursor))
        cursor = QPoint(0, 0);
    // The point in scheme units, found with the old scale and so before fScale changes. With
    // scroll position 200, cursor at 100 and scale 100 it is 300; at 200 % the new position is 600
    // less 100, that is 500.
    const double px = (fPreview->HorzPos() + cursor.x()) / double(fScale) * 100;
    const double py = (fPreview->VertPos() + cursor.y()) / double(fScale) * 100;
    fScale = value;
    setWindowTitle(QStringLiteral("Схема -> Масштаб отображения: ") + QString::number(value));
    // The ranges grow before the position is set, or zooming in near the far edge would be cut to
    // the old range.
    fPreview->UpdateRanges();
    fPreview->SetPos(RoundHalfEven(px * value / 100 - cursor.x()), RoundHalfEven(py * value / 100 - cursor.y()));
    fPreview->viewport()->update();
}

// Writes the new value into the edit and leaves the change to the edit's handler, so the text and
// the scale in force stay together. At a limit the text does not change and nothing happens. A
// typed print scale above 500 drops to 500 at the first step: 800 goes to 500, not 805.
void TPrintSchemForm::WheelStep(bool up, Qt::KeyboardModifiers modifiers)
{
    const int step = up ? 5 : -5;
    if (modifiers == Qt::NoModifier) {
        const int v = std::clamp(fScale + step, kMinScale, kMaxScale);
        fScrScaleEdit->setText(QString::number(v));
    } else if (modifiers == Qt::ShiftModifier && fPrnScaleEdit->isEnabled()) {
        const int v = std::clamp(fPrnScale + step, kMinScale, kMaxScale);
        fPrnScaleEdit->setText(QString::number(v));
    }
}

void TPrintSchemForm::ScrScaleEditChange()
{
    const QString t = fScrScaleEdit->text().trimmed();
    // An edit cleared before typing a new number is no error; the old scale stays in force.
    if (t.isEmpty())
        return;
    bool ok = false;
    const int v = t.toInt(&ok);
    if (!ok)
        return ShowMessageBox(QStringLiteral("Некорректное значение масштаба отображения!"), this);
    SetScale(v);
}

void TPrintSchemForm::PrnScaleEditChange()
{
    const QString t = fPrnScaleEdit->text().trimmed();
    if (!fShown || t.isEmpty())
        return;
    bool ok = false;
    const int v = t.toInt(&ok);
    if (!ok || v < 1)
        return ShowMessageBox(QStringLiteral("Некорректное значение масштаба печати!"), this);
    // Unlike the screen scale, small values are accepted at once, so typing 150 lays the sheets
    // out at 1, 15 and 150 in turn.
    fPrnScale = std::min(v, 32767);
    Remeasure();
}

void TPrintSchemForm::OffsetEditChange(bool x)
{
    QLineEdit* e = x ? fXEdit : fYEdit;
    // Passes over text written by SetTextQuietly, an edit just cleared, and changes outside the
    // time the layout is held.
    if (e->property(kWrittenByLayout).toBool() || e->text().trimmed().isEmpty() || !fShown)
        return;
    bool ok = false;
    const int v = e->text().trimmed().toInt(&ok);
    if (!ok)
        return ShowMessageBox(x ? kBadOffsetX : kBadOffsetY, this);
    if (x)
        fLayout.MoveOriginX(v);
    else
        fLayout.MoveOriginY(v);
    // Moving the origin also moves the extent, and the factor does not depend on it, so the grid
    // alone is worked out again.
    UpdateSheetGrid();
}

bool TPrintSchemForm::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == fXEdit || watched == fYEdit) {
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            // The keyboard's own repeat is swallowed for the arrows, since the timer does the
            // repeating at its own pace. Other repeated keys go on to the edit.
            if (k->isAutoRepeat())
                return k->key() == Qt::Key_Left || k->key() == Qt::Key_Right || k->key() == Qt::Key_Up ||
                    k->key() == Qt::Key_Down;
            // The size of the number names the axis, 1 for X and 2 for Y, and its sign whether the
            // offset grows. The key decides, not the edit with the focus: Up in the X edit changes
            // Y, and Left and Right do not move the text cursor.
            int dir = 0;
            switch (k->key()) {
            case Qt::Key_Left:
                dir = 1;
                break;
            case Qt::Key_Up:
                dir = 2;
                break;
            case Qt::Key_Right:
                dir = -1;
                break;
            case Qt::Key_Down:
                dir = -2;
                break;
            default:
                return false;
            }
            // Read at the press, so Shift pressed or let go later does not change the step of a
            // running movement. The first step comes when the timer first fires.
            fKeyStep = (k->modifiers() & Qt::ShiftModifier) ? 10 : 1;
            fTimerDir = dir;
            fTimer->start();
            return true;
        }
        // A key let go, or the focus gone (its release then goes to another control): the
        // offset stops moving.
        if ((e->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(e)->isAutoRepeat()) ||
            e->type() == QEvent::FocusOut) {
            fTimerDir = 0;
            fTimer->stop();
            // The next press repeats slowly again.
            fTicks = 0;
            fTimer->setInterval(50);
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TPrintSchemForm::TimerTick()
{
    if (fTimerDir == 0)
        return fTimer->stop();
    // After 21 ticks of 50 ms, about a second of holding the key, the steps come every 20 ms.
    if (fTicks > 20)
        fTimer->setInterval(20);
    QLineEdit* e = (fTimerDir == 1 || fTimerDir == -1) ? fXEdit : fYEdit;
    const int sign = fTimerDir > 0 ? 1 : -1;
    bool ok = false;
    const int v = e->text().trimmed().toInt(&ok);
    // Setting the text runs OffsetEditChange, which moves the origin and repaints. With direction
    // -2 and step 10 a Y of 40 becomes 30. Text that is no number is left as it is.
    if (ok)
        e->setText(QString::number(v + sign * fKeyStep));
    ++fTicks;
}

// Moves the print to the neighbouring contour, keeping both scales. The neighbour is looked up
// before anything is released, so at either end of the sequence the present layout stays
// untouched.
void TPrintSchemForm::StepKontur(bool next)
{
    if (!ParamSet.PrintOpt.PrintCurrentKontur || !Dm)
        return;
    TClientDataSet& ds = *Dm->cdsDop;
    // Closed before the call and opened after it, so that the rows read below belong to this
    // request and not to an earlier one.
    ds.Close();
    if (next)
        KonturCalls::Next(fCurrKontur);
    else
        KonturCalls::Previous(fCurrKontur);
    ds.Open();
    ds.First();
    if (ds.Eof()) {
        ShowMessageBox(next ? QStringLiteral("Текущий контур является последним!")
                            : QStringLiteral("Текущий контур является начальным!"),
            this);
        return;
    }
    const int id = ds.FieldByName(QStringLiteral("Id"))->AsInteger();
    // LayoutPrint puts the screen scale back to 100, so both scales are noted here and set again
    // once the new contour is laid out.
    const int scale = fScale;
    const int prnScale = fPrnScale;
    RestoreLayout();
    fCurrKontur = id;
    if (ParamSet.PrintOpt.IsKontCap)
        fKonturCaption = GetKonturPath(fCurrKontur);
    LayoutPrint();
    fPrnScale = prnScale;
    Remeasure();
    // Comes last, because it computes the scroll position from the ranges of the finished grid.
    SetScale(scale);
}

void TPrintSchemForm::SetPrinterClick()
{
    QPrintDialog dialog(fPrinter.get(), this);
    if (ExecModal(dialog) != QDialog::Accepted)
        return;
    // Another printer or paper changes the sheets but not the objects printed, so it is enough to
    // read the page and measure again.
    ReadPrinter();
    Remeasure();
}

void TPrintSchemForm::ChooseFrameColor()
{
    QColor c = fFrameColor;
    if (!ChooseColor(c, this))
        return;
    fFrameColor = c;
    fColorShape->setStyleSheet(QStringLiteral("background-color: %1").arg(c.name()));
    fPreview->viewport()->update();
}

// Paints a sheet, or the whole grid when w and h span several sheets, into an EMF file. Returns
// false after telling the user when the file could not be written.
bool TPrintSchemForm::PrintMetafile(
    const QString& fileName, int col, int row, int w, int h, int w1, int h1, TSheetTarget target)
{
    const double dpi = fLayout.PrinterDpi();
    // Pixels to millimetres by way of inches: 4800 pixels at 600 dots per inch are 8 inches, 203.2
    // mm.
    const QSizeF mm(w / dpi * 25.4, h / dpi * 25.4);
    TEmfPaintDevice device(mm);
    {
        // The inner block ends the painter before the device's data is taken for the file below.
        QPainter p(&device);
        // The device is addressed at 720 units per inch, so at 600 dots per inch a printer pixel
        // takes 1.2 units. With this scale PaintSheet can work in printer pixels, as it does on
        // the printer.
        const double unitsPerPixel = 720.0 / dpi;
        p.scale(unitsPerPixel, unitsPerPixel);
        p.setPen(QPen(Qt::black, 0));
        p.setBrush(Qt::white);
        p.drawRect(QRect(0, 0, w, h));
        fLayout.PaintSheet(p, col, row, w, h, w1, h1, Content(false), target);
    }
    // QSaveFile writes to a temporary file and replaces the target at commit(), so a failed write
    // leaves an existing file as it was.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(device.Data()) != device.Data().size() || !f.commit()) {
        HideWait();
        ShowMessageBox(QStringLiteral("Ошибка создания файла!"), this);
        return false;
    }
    return true;
}

// Prints the given block of sheets row by row, bounds included, as one print job. False means that
// the user gave no file name or that the printer could not be started.
bool TPrintSchemForm::PrintOnPrinter(int firstCol, int lastCol, int firstRow, int lastRow)
{
    // A printer that writes PDF files asks for the file once.
    if (fPrinter->outputFormat() == QPrinter::PdfFormat && fPrinter->outputFileName().isEmpty()) {
        const QString name = GetSaveFileName(this, QString(), QString(), QStringLiteral("PDF|*.pdf"));
        if (name.isEmpty())
            return false;
        fPrinter->setOutputFileName(
            name.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive) ? name : name + QStringLiteral(".pdf"));
    }
    ShowWait();
    QPainter p;
    if (!p.begin(fPrinter.get())) {
        HideWait();
        ShowMessageBox(QStringLiteral("Не удалось начать печать!"), this);
        return false;
    }
    const int w = fLayout.SheetWidth();
    const int h = fLayout.SheetHeight();
    // Taken once before the loop, so that the sheets of one job share the same options.
    const TSheetContent content = Content(false);
    bool first = true;
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int col = firstCol; col <= lastCol; ++col) {
            // No empty page after the last sheet.
            if (!first)
                fPrinter->newPage();
            first = false;
            fProgress->setValue(fProgress->value() + 1);
            fLayout.PaintSheet(p, col, row, w, h, w, h, content, TSheetTarget::Printer);
            SetStatus(3, QString::number(row) + QStringLiteral(", ") + QString::number(col));
            // Lets the progress bar and status text repaint between sheets. User input is held
            // back, so no click or key can change the layout in the middle of the job.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    }
    p.end();
    HideWait();
    return true;
}

// Picks the way to print from the options: the whole grid in one metafile, a single sheet to a
// file or the printer, or the sheets one after another to numbered files or the printer. The
// confirmation is asked just for the last of these.
void TPrintSchemForm::StartPrintClick()
{
    const TPrintOpt& o = ParamSet.PrintOpt;
    const int cols = fLayout.SheetCols();
    const int rows = fLayout.SheetRows();
    const int firstCol = fLayout.FirstSheetCol();
    const int firstRow = fLayout.FirstSheetRow();
    // Held at 1 or more, because a progress bar with the range 0 to 0 shows an endless busy
    // movement.
    fProgress->setRange(0, std::max(1, cols * rows));
    fProgress->setValue(0);
    fEmfPageNo = 1;
    QString fileName;
    if (o.PrintFile) {
        fileName = GetSaveFileName(this, QString(), QString(), QStringLiteral("EMF Files|*.emf"));
        if (fileName.isEmpty())
            return;
    }
    const int w1 = fLayout.SheetWidth();
    const int h1 = fLayout.SheetHeight();
    if (o.PrintFile && !fOneList->isChecked() && !o.OnPages) {
        if (cols < firstCol || rows < firstRow)
            return;
        ShowWait();
        // The picture spans the grid from the first sheet on: three columns of 4800 pixels make it
        // 14400 wide, while w1 and h1 still tell PaintSheet where one sheet ends.
        PrintMetafile(fileName, firstCol, firstRow, w1 * (cols - firstCol + 1), h1 * (rows - firstRow + 1), w1, h1,
            TSheetTarget::MetafileGrid);
        HideWait();
        return;
    }
    if (fOneList->isChecked()) {
        // An empty box has index -1, which gives 0 here and ends the print below.
        const int col = fColCBox->currentIndex() + 1;
        const int row = fRowCBox->currentIndex() + 1;
        if (col < 1 || row < 1)
            return;
        if (o.PrintFile) {
            ShowWait();
            // With separate pages chosen, even a single sheet gets a numbered name and the marks
            // of a page, "plan_1.EMF"; otherwise the name is used as entered.
            PrintMetafile(o.OnPages ? PageFileName(fileName, 1) : fileName, col, row, w1, h1, w1, h1,
                o.OnPages ? TSheetTarget::MetafilePage : TSheetTarget::MetafileGrid);
            HideWait();
        } else {
            PrintOnPrinter(col, col, row, row);
        }
        return;
    }
    // Each factor is cut off at 0 before multiplying, since two negative ones would give a
    // positive number of sheets. Three columns and two rows from sheet 1,1 make 6.
    const int count = std::max(0, cols - firstCol + 1) * std::max(0, rows - firstRow + 1);
    if (count == 0)
        return;
    fProgress->setVisible(true);
    if (!Request(QStringLiteral("Распечатать всю схему? (Количество листов: %1)").arg(count))) {
        fProgress->setVisible(false);
        return;
    }
    if (o.PrintFile) {
        ShowWait();
        for (int row = firstRow; row <= rows; ++row) {
            for (int col = firstCol; col <= cols; ++col) {
                fProgress->setValue(fProgress->value() + 1);
                // The number runs on across the rows: in a grid of three columns the first sheet
                // of row 2 becomes "plan_4.EMF".
                PrintMetafile(PageFileName(fileName, fEmfPageNo), col, row, w1, h1, w1, h1, TSheetTarget::MetafilePage);
                SetStatus(3, QString::number(row) + QStringLiteral(", ") + QString::number(col));
                QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                ++fEmfPageNo;
            }
        }
        HideWait();
    } else {
        PrintOnPrinter(firstCol, cols, firstRow, rows);
    }
    SetStatus(3, QString());
    fProgress->setVisible(false);
}
