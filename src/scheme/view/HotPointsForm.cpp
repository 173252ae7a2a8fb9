/*
 * Runs the bookmark window and the two calls through which other code goes to a bookmark or sets
 * one. The bookmarks and the WithKontur switch are shared state held outside the window: the
 * widgets are filled from them by ShowHotPoints, and the user's typing and clicks write straight
 * back. A left release on a button leads to GoToHotPoint, which moves the scheme view and then, if
 * asked, changes the contour; a right release stores the current view and refreshes the edits.
 * Only clearing all bookmarks writes the settings file from here.
 */
#include "scheme/view/HotPointsForm.h"

#include "platform/ini/IniFile.h"
#include "scheme/view/SchemForm.h"
#include "shell/ClientDataModul.h"
#include "shell/Kontur.h"
#include "shell/ParamSet.h"
#include "shell/RequestForm.h"
#include "shell/WaitForm.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QToolButton>

#include <algorithm>

namespace {

// Set by the constructor and null again once the window is gone, so bookmarks can be set whether
// or not the window exists.
QPointer<THotPointsForm> gHotPointsForm;

const QColor kEditColor(204, 208, 234);
const QColor kEditHotColor(182, 174, 219);
const QString kButtonHint = QStringLiteral("Левая - перейти, правая - задать");

QIcon DigitIcon(int i)
{
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::darkBlue);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(14);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, QString::number(i));
    return QIcon(pm);
}

// Base is the palette role a line edit paints its background with; the rest of the edit's palette
// is kept.
void SetEditColor(QLineEdit* e, const QColor& c)
{
    QPalette pal = e->palette();
    pal.setColor(QPalette::Base, c);
    e->setPalette(pal);
}

} // namespace

void GoToHotPoint(int i)
{
    // Without a scheme window the contour is left alone too. Whether the bookmark is set is not
    // tested here; the window's button tests Busy before calling.
    if (i < 0 || i >= kHotPointCount || !SchemForm)
        return;
    const THotPoint p = HotPoints[std::size_t(i)];
    // The scroll positions were taken at this scale, so the zoom has to be in place before they
    // are applied.
    SchemForm->SetScale(p.Scale);
    SchemForm->SetHorzPos(p.X);
    SchemForm->SetVertPos(p.Y);
    // A contour id of zero or less means the bookmark has none, and only the view moves.
    if (!WithKontur || p.IdKontur <= 0)
        return;
    bool open = false;
    {
        const TWaitScope wait;
        for (const TKonturRow& r : ReadKonturList(1))
            if (r.Id == p.IdKontur) {
                // A row with a negative IdKon is closed to the user unless AllKontursAllowed is
                // set. For example, IdKon -1 without that right leaves open false, and the
                // function ends with the view moved only.
                open = AllKontursAllowed || r.IdKon >= 0;
                break;
            }
    }
    // A contour the user's list does not offer moves the view only.
    if (!open)
        return;
    // The tree is reloaded only after the contour has really changed, and only when it is loaded
    // dynamically.
    if (GoToKontur(p.IdKontur) && DynamicLoading)
        LoadKonturTree();
}

void SetHotPointShown(int i, int x, int y, int scale)
{
    // Storing comes first, because ShowHotPoints reads the bookmark back from HotPoints.
    SetHotPoint(i, x, y, scale);
    if (gHotPointsForm)
        gHotPointsForm->ShowHotPoints();
}

THotPointsForm::THotPointsForm(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("HotPointsForm"));
    setWindowTitle(QStringLiteral("Закладки"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setSpacing(1);
    for (int i = 0; i < kHotPointCount; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("HotPointB%1").arg(i));
        b->setIcon(DigitIcon(i));
        b->setIconSize(QSize(20, 20));
        b->setToolTip(kButtonHint);
        b->setAutoRaise(true);
        // The clicked signal comes for the left button only, so both buttons are handled in
        // eventFilter.
        b->installEventFilter(this);
        HotPointB[std::size_t(i)] = b;
        auto* e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("CapEdit%1").arg(i));
        SetEditColor(e, kEditColor);
        e->installEventFilter(this);
        // textEdited reports the user's typing only. With textChanged, the setText calls in
        // ShowHotPoints would come back into CapEditChange.
        connect(e, &QLineEdit::textEdited, this, [this, i] { CapEditChange(i); });
        CapEdit[std::size_t(i)] = e;
        grid->addWidget(b, i, 0);
        grid->addWidget(e, i, 1);
    }
    ClearAllSB = new QToolButton(this);
    ClearAllSB->setObjectName(QStringLiteral("ClearAllSB"));
    ClearAllSB->setText(QStringLiteral("Очистить"));
    ClearAllSB->setToolTip(QStringLiteral("Очистить все закладки"));
    WithKonturCB = new QCheckBox(QStringLiteral("с контуром"), this);
    WithKonturCB->setObjectName(QStringLiteral("WithKonturCB"));
    WithKonturCB->setToolTip(QStringLiteral("Переход будет осуществляться и в выбранный контур"));
    grid->addWidget(ClearAllSB, kHotPointCount, 0);
    grid->addWidget(WithKonturCB, kHotPointCount, 1);
    connect(ClearAllSB, &QToolButton::clicked, this, &THotPointsForm::ClearHotPoints);
    // Again a signal of user action only: the setChecked in ShowHotPoints does not trigger it.
    connect(WithKonturCB, &QCheckBox::clicked, this, [this] { WithKontur = WithKonturCB->isChecked(); });
    gHotPointsForm = this;
}

THotPointsForm::~THotPointsForm() = default;

void THotPointsForm::ShowHotPoints()
{
    for (int i = 0; i < kHotPointCount; ++i) {
        const THotPoint& p = HotPoints[std::size_t(i)];
        QLineEdit* e = CapEdit[std::size_t(i)];
        e->setEnabled(p.Busy);
        e->setText(p.Busy ? p.Caption : kHotPointCleared);
    }
    WithKonturCB->setChecked(WithKontur);
}

void THotPointsForm::ClearHotPoints()
{
    if (!Request(QStringLiteral("Очистить содержимое закладок?")))
        return;
    FreeHotPoints();
    ShowHotPoints();
    TIniFile ini(ActiveSettingsFileName());
    SaveHotPoints(ini);
}

// Typing changes the caption in the shared bookmark at once, with no write to the settings file
// here.
void THotPointsForm::CapEditChange(int i)
{
    THotPoint& p = HotPoints[std::size_t(i)];
    QLineEdit* e = CapEdit[std::size_t(i)];
    if (p.Busy) {
        p.Caption = e->text();
        e->setToolTip(e->text());
    } else {
        e->setToolTip(kHotPointFree);
    }
}

void THotPointsForm::PlaceBesideScheme()
{
    // Inside the scheme's drawing area at its top right, where it covers the least of the
    // scheme and none of the menus; without a scheme window, at the main window's top right.
    QRect area;
    if (SchemForm && SchemForm->isVisible()) {
        const QWidget* view = SchemForm->SBox->viewport();
        area = QRect(view->mapToGlobal(QPoint(0, 0)), view->size());
    } else if (const QWidget* owner = parentWidget()) {
        // The owner's geometry serves as screen coordinates because the main window is a top-level
        // window.
        area = owner->geometry();
    }
    if (area.isEmpty())
        return;
    // The layout's size must be settled before the position is worked out from it.
    adjustSize();
    constexpr int kMargin = 8;
    const QSize frame = frameGeometry().size().expandedTo(size());
    // With an area whose right edge is 999 and a frame 200 wide, x is 999 - 200 - 8 = 791.
    QPoint at(area.right() - frame.width() - kMargin, area.top() + kMargin);
    if (const QScreen* screen = QGuiApplication::screenAt(area.center())) {
        const QRect avail = screen->availableGeometry();
        // std::clamp needs its lower bound not above the upper one; the inner max keeps that true
        // for a window wider than the screen, which then starts at the left edge. On a screen from
        // 0 to 1919 a frame 200 wide stays within 0 to 1719.
        at.setX(std::clamp(at.x(), avail.left(), std::max(avail.left(), avail.right() - frame.width())));
        at.setY(std::clamp(at.y(), avail.top(), std::max(avail.top(), avail.bottom() - frame.height())));
    }
    move(at);
}

void THotPointsForm::showEvent(QShowEvent* e)
{
    // The first showing places the window; later ones keep where the user left it.
    if (!fPlaced && !e->spontaneous()) {
        fPlaced = true;
        PlaceBesideScheme();
    }
    QWidget::showEvent(e);
    // Picks up bookmark or WithKontur changes made elsewhere while the window was hidden.
    ShowHotPoints();
}

void THotPointsForm::closeEvent(QCloseEvent* e)
{
    // The window stays for the next showing; the main window's button goes up.
    if (QWidget* owner = parentWidget())
        if (auto* button = owner->findChild<QAction*>(QStringLiteral("HotPointsTB")))
            button->setChecked(false);
    QWidget::closeEvent(e);
}

bool THotPointsForm::eventFilter(QObject* watched, QEvent* e)
{
    for (int i = 0; i < kHotPointCount; ++i) {
        // The release is handled before the button sees it. Left on a free bookmark does nothing;
        // right overwrites a set one without asking.
        if (watched == HotPointB[std::size_t(i)] && e->type() == QEvent::MouseButtonRelease) {
            const auto button = static_cast<QMouseEvent*>(e)->button();
            if (button == Qt::LeftButton && HotPoints[std::size_t(i)].Busy)
                GoToHotPoint(i);
            else if (button == Qt::RightButton && SchemForm)
                SetHotPointShown(i, SchemForm->HorzPos(), SchemForm->VertPos(), SchemForm->ScalePct());
        } else if (watched == CapEdit[std::size_t(i)]) {
            if (e->type() == QEvent::Enter)
                SetEditColor(CapEdit[std::size_t(i)], kEditHotColor);
            else if (e->type() == QEvent::Leave)
                SetEditColor(CapEdit[std::size_t(i)], kEditColor);
        }
    }
    // The base filter returns false, so the event still reaches the widget and the button can
    // finish its own press handling.
    return QWidget::eventFilter(watched, e);
}
