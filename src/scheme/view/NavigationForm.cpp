#include "scheme/view/NavigationForm.h"

#include "platform/core/Color.h"
#include "platform/core/Rounding.h"
#include "platform/ini/IniFile.h"
#include "scheme/arrays/AllArrays.h"
#include "scheme/arrays/SchemArrayRegistry.h"
#include "schemdefs/SchemColors.h"
#include "schemdefs/SchemServices.h"
#include "scheme/objects/PaintState.h"
#include "scheme/objects/SchemObject.h"
#include "scheme/view/SchemForm.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSlider>
#include <QToolButton>

#include <algorithm>
#include <vector>

namespace {

const QString kSection = QStringLiteral("Navigation");
constexpr int kScalePanelHeight = 23;
constexpr int kCaptionHeight = 18;

int Limited(int v)
{
    return std::clamp(v, int(TSchemForm::MinScale), int(TSchemForm::MaxScale));
}

// The kinds the thumbnail shows: those the scheme window paints in the chosen network, in its
// order, but texts and labels (free texts, geodesic labels, the tables of pipe and section
// labels): specks on the thumbnail that would cost most of its drawing in a large town.
std::vector<TObjType> NavigationKinds()
{
    std::vector<TObjType> kinds = PaintKinds();
    std::erase_if(kinds, [](TObjType k) { return k == obTxt || k == obGeoLab || k == obPipeLab || k == obUchLab; });
    return kinds;
}

} // namespace

// ---------------------------------------------------------------------------------------
// The thumbnail

TNavPaintBox::TNavPaintBox(TNavigationForm* form) : QWidget(form), fForm(form)
{
    setObjectName(QStringLiteral("NavigationPBox"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TNavPaintBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, fForm->fNavBitmap);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    const QRect r = fForm->FrameRect();
    // A one-pixel frame around the rectangle, its right and bottom edges outside it.
    p.drawRect(r.x(), r.y(), r.width() - 1, r.height() - 1);
}

void TNavPaintBox::MoveFrame(QMouseEvent* e, bool scroll)
{
    fForm->NavFrameX = e->position().toPoint().x();
    fForm->NavFrameY = e->position().toPoint().y();
    update();
    if (scroll)
        fForm->NavToSchem();
}

void TNavPaintBox::mousePressEvent(QMouseEvent* e)
{
    // The frame moves; the scheme window follows on the drag or the release.
    if (e->button() == Qt::LeftButton)
        MoveFrame(e, false);
}

void TNavPaintBox::mouseMoveEvent(QMouseEvent* e)
{
    if (e->buttons() == Qt::LeftButton && e->modifiers() == Qt::NoModifier)
        MoveFrame(e, true);
}

void TNavPaintBox::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        MoveFrame(e, true);
}

void TNavPaintBox::mouseDoubleClickEvent(QMouseEvent*)
{
    // A double click does nothing.
}

// ---------------------------------------------------------------------------------------
// The window

TNavigationForm::TNavigationForm(TSchemForm* schem) : QWidget(schem), fSchem(schem)
{
    setObjectName(QStringLiteral("NavigationForm"));
    setWindowTitle(QStringLiteral("Навигация"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    setFont(QFont(QStringLiteral("Tahoma"), font().pointSize()));
    resize(226, 202);

    // The caption with its close box: the navigator lives inside the scheme window.
    auto* caption = new QWidget(this);
    caption->setObjectName(QStringLiteral("CaptionBar"));
    caption->setGeometry(0, 0, width(), kCaptionHeight);
    auto* capRow = new QHBoxLayout(caption);
    capRow->setContentsMargins(3, 0, 0, 0);
    capRow->addWidget(new QLabel(windowTitle(), caption), 1);
    auto* closeBtn = new QToolButton(caption);
    closeBtn->setObjectName(QStringLiteral("CloseBtn"));
    closeBtn->setText(QStringLiteral("×"));
    closeBtn->setAutoRaise(true);
    capRow->addWidget(closeBtn);
    connect(closeBtn, &QToolButton::clicked, this, &QWidget::close);

    NavigationPBox = new TNavPaintBox(this);
    ScalePanel = new QWidget(this);
    ScalePanel->setObjectName(QStringLiteral("ScalePanel"));
    ScalePanel->setFixedHeight(kScalePanelHeight);
    auto* row = new QHBoxLayout(ScalePanel);
    row->setContentsMargins(1, 0, 1, 0);
    row->setSpacing(1);
    NavScaleCBox = new QComboBox(ScalePanel);
    NavScaleCBox->setObjectName(QStringLiteral("NavScaleCBox"));
    NavScaleCBox->setEditable(true);
    NavScaleCBox->setInsertPolicy(QComboBox::NoInsert);
    NavScaleCBox->addItems(
        {QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("25"), QStringLiteral("50"), QStringLiteral("75"),
            QStringLiteral("100"), QStringLiteral("200"), QStringLiteral("400"), QStringLiteral("500")});
    NavScaleCBox->setFixedWidth(52);
    NavScaleCBox->lineEdit()->installEventFilter(this);
    ZoomMinusBtn = new QToolButton(ScalePanel);
    ZoomMinusBtn->setObjectName(QStringLiteral("ZoomMinusBtn"));
    ZoomMinusBtn->setText(QStringLiteral("−"));
    ZoomMinusBtn->setAutoRaise(true);
    ZoomMinusBtn->setProperty("Tag", -5);
    NavScaleTrBar = new QSlider(Qt::Horizontal, ScalePanel);
    NavScaleTrBar->setObjectName(QStringLiteral("NavScaleTrBar"));
    NavScaleTrBar->setRange(TSchemForm::MinScale, TSchemForm::MaxScale);
    NavScaleTrBar->setPageStep(5);
    NavScaleTrBar->setTickInterval(50);
    NavScaleTrBar->setTickPosition(QSlider::TicksAbove);
    ZoomPlusBtn = new QToolButton(ScalePanel);
    ZoomPlusBtn->setObjectName(QStringLiteral("ZoomPlusBtn"));
    ZoomPlusBtn->setText(QStringLiteral("+"));
    ZoomPlusBtn->setAutoRaise(true);
    ZoomPlusBtn->setProperty("Tag", 5);
    row->addWidget(NavScaleCBox);
    row->addWidget(ZoomMinusBtn);
    row->addWidget(NavScaleTrBar, 1);
    row->addWidget(ZoomPlusBtn);

    connect(NavScaleCBox, &QComboBox::editTextChanged, this, [this] { NavScaleCBoxChange(); });
    connect(NavScaleTrBar, &QSlider::valueChanged, this, [this] { NavScaleTrBarChange(); });
    connect(ZoomMinusBtn, &QToolButton::clicked, this, [this] { ScaleBtnClick(ZoomMinusBtn); });
    connect(ZoomPlusBtn, &QToolButton::clicked, this, [this] { ScaleBtnClick(ZoomPlusBtn); });

    UpdateNavigation();
}

TNavigationForm::~TNavigationForm() = default;

void TNavigationForm::SetSchemScale(qint16 Value)
{
    if (Value == oSchemScale)
        return;
    oSchemScale = Value;
    NavScaleCBox->setEditText(QString::number(Value));
    NavScaleTrBar->setValue(Value);
}

QRect TNavigationForm::FrameRect() const
{
    const int w = NavigationPBox->width();
    const int h = NavigationPBox->height();
    int L = NavFrameX - NavFrameWidth / 2;
    if (L < 0)
        L = 0;
    else if (L + NavFrameWidth > w)
        L = w - NavFrameWidth;
    int T = NavFrameY - NavFrameHeight / 2;
    if (T < 0)
        T = 0;
    else if (T + NavFrameHeight > h)
        T = h - NavFrameHeight;
    return {L, T, NavFrameWidth, NavFrameHeight};
}

void TNavigationForm::UpdateNavigation()
{
    if (!fSchem || fScrolling)
        return;
    SetSchemScale(qint16(fSchem->ScalePct()));

    // The thumbnail keeps the shape of the work space; its long side follows the window's.
    const int N = std::max(1, ParamSet.Navigation.NavSize);
    const QSize range = fSchem->WorkSpaceSize();
    // A work space without extent is taken as one pixel, so that the ratios stay finite.
    const double HR = std::max(1, range.width());
    const double VR = std::max(1, range.height());
    const QSize client = fSchem->ClientSize();
    int w = N;
    int h = N;
    if (client.width() > client.height())
        h = std::max(1, RoundHalfEven(VR / HR * N));
    else
        w = std::max(1, RoundHalfEven(HR / VR * N));
    if (NavigationPBox->size() != QSize(w, h)) {
        NavigationPBox->setGeometry(0, kCaptionHeight, w, h);
        ScalePanel->setGeometry(0, kCaptionHeight + h, w, kScalePanelHeight);
        if (QWidget* caption = findChild<QWidget*>(QStringLiteral("CaptionBar")))
            caption->setGeometry(0, 0, w, kCaptionHeight);
        resize(w, kCaptionHeight + h + kScalePanelHeight);
    }
    NavRatio = float(w / HR);

    // The thumbnail always shows the whole work space: a scroll leaves it as it is, and it is
    // drawn again only when the zoom, its size or what the scheme shows changed.
    const TThumbnailKey key {
        w, h, oSchemScale, range, fSchem->SchemeGeneration(), SchemGeometryStamp(), ActiveNetwork.Id};
    if (fNavBitmap.isNull() || !(key == fDrawn)) {
        DrawThumbnail(w, h);
        fDrawn = key;
    }

    NavFrameWidth = std::max(1, RoundHalfEven(client.width() * NavRatio));
    NavFrameHeight = std::max(1, RoundHalfEven(client.height() * NavRatio));
    NavFrameX = RoundHalfEven(NavRatio * (client.width() / 2 + fSchem->HorzPos()));
    NavFrameY = RoundHalfEven((client.height() / 2 + fSchem->VertPos()) * NavRatio);
    NavigationPBox->update();
}

void TNavigationForm::DrawThumbnail(int w, int h)
{
    ++fThumbnailDraws;
    fNavBitmap = QImage(w, h, QImage::Format_RGB32);
    fNavBitmap.fill(ColorToQColor(SchemColor(QStringLiteral("WorkPlace"))));
    QPainter p(&fNavBitmap);
    p.setPen(QPen(Qt::black));
    const float k = oSchemScale * NavRatio / 100;
    const TIntRect all {0, 0, w, h};
    // What the scheme window draws in the chosen network, kind by kind in its order; each
    // object leaves out what it shows only on the screen (captions, vertices, flags).
    for (TObjType kind : NavigationKinds()) {
        // As the scheme's own repaint: objects of a kind hand their pen and brush on to the
        // next, so the painter's state is kept around the kind, not around each object; the
        // small outlines of a big town are drawn in their cheap forms. Every object is asked
        // to paint: one outside the thumbnail sets no pixel in it either way.
        p.save();
        TPaintRun run(p);
        run.SetAllInView(kind, 0, 0, all, k);
        const int n = SchemArrayLength(kind);
        for (int i = 0; i < n; ++i)
            if (TSchemObject* o = SchemArrayObjectAt(kind, i))
                o->Paint(p, k, 0, 0, all, opmNavigation);
        p.restore();
    }
}

void TNavigationForm::NavToSchem()
{
    if (!fSchem || NavRatio <= 0)
        return;
    const QSize client = fSchem->ClientSize();
    // The scroll bars keep the positions within their ranges; the frame stays where pressed.
    fScrolling = true;
    fSchem->SetHorzPos(RoundHalfEven(NavFrameX / NavRatio - client.width() / 2));
    fSchem->SetVertPos(RoundHalfEven(NavFrameY / NavRatio - client.height() / 2));
    fScrolling = false;
}

void TNavigationForm::ZoomTo(int value)
{
    if (!fSchem)
        return;
    fSchem->SetScale(value);
    UpdateNavigation();
}

void TNavigationForm::NavScaleCBoxChange()
{
    bool ok = false;
    const int v = NavScaleCBox->currentText().trimmed().toInt(&ok);
    // A text that is not a whole number is left alone.
    if (!ok || v == oSchemScale)
        return;
    ZoomTo(Limited(v));
}

void TNavigationForm::NavScaleTrBarChange()
{
    const int v = NavScaleTrBar->value();
    if (v == oSchemScale)
        return;
    try {
        ZoomTo(Limited(v));
    } catch (const std::exception&) {
        // The zoom stays as it was; the track bar says nothing.
    }
}

void TNavigationForm::ScaleBtnClick(QToolButton* button)
{
    if (!fSchem)
        return;
    // The window drops a zoom outside 5..500.
    ZoomTo(fSchem->ScalePct() + button->property("Tag").toInt());
}

bool TNavigationForm::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == NavScaleCBox->lineEdit() && e->type() == QEvent::KeyPress) {
        // Only digits and Backspace reach the zoom box; other characters are dropped.
        auto* k = static_cast<QKeyEvent*>(e);
        const QString t = k->text();
        const bool digit = t.size() == 1 && t[0] >= QLatin1Char('0') && t[0] <= QLatin1Char('9');
        if (!t.isEmpty() && !digit && k->key() != Qt::Key_Backspace)
            return true;
    }
    return QWidget::eventFilter(watched, e);
}

void TNavigationForm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    const TIniFile ini(ActiveSettingsFileName());
    if (ini.ReadBool(kSection, QStringLiteral("SavePos"), true))
        move(ini.ReadInteger(kSection, QStringLiteral("Left"), 0), ini.ReadInteger(kSection, QStringLiteral("Top"), 0));
    NavScaleCBox->setFocus();
}

void TNavigationForm::closeEvent(QCloseEvent* e)
{
    TIniFile ini(ActiveSettingsFileName());
    if (ini.ReadBool(kSection, QStringLiteral("SavePos"), true)) {
        ini.WriteInteger(kSection, QStringLiteral("Left"), x());
        ini.WriteInteger(kSection, QStringLiteral("Top"), y());
    }
    // The main window's navigator button goes up again.
    if (fSchem)
        if (QWidget* top = fSchem->window())
            if (auto* button = top->findChild<QAction*>(QStringLiteral("NavigationBtn")))
                button->setChecked(false);
    QWidget::closeEvent(e);
}
