#include "shell/WaitForm.h"

#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QStyle>

TWaitForm* WaitForm = nullptr;

namespace {

void CenterOnScreen(QWidget* w)
{
    if (QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen())
        w->move(screen->availableGeometry().center() - w->rect().center());
}

// Lets the window reach the screen while the caller keeps the thread busy.
// User input stays queued, so that no second command starts meanwhile.
void PaintNow(QWidget* w)
{
    w->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

TWaitForm::TWaitForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("WaitForm"));
    setWindowTitle(ApplicationTitle());
    SetGivesWayToBoxes(this);
    setFixedSize(231, 54);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(4, 2, 48, 48);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));

    QFont bold = font();
    bold.setBold(true);

    Label1 = new QLabel(QStringLiteral("Подождите..."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(bold);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setGeometry(56, 6, 171, 18);

    Label2 = new QLabel(QStringLiteral(" Идет обработка данных"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFont(bold);
    Label2->setGeometry(56, 26, 171, 18);

    WaitProgBar = new QProgressBar(this);
    WaitProgBar->setObjectName(QStringLiteral("WaitProgBar"));
    WaitProgBar->setTextVisible(false);
    WaitProgBar->setRange(0, 100);
    WaitProgBar->setValue(0);
    WaitProgBar->setGeometry(0, 50, 231, 4);

    CenterOnScreen(this);
}

TWaitForm::~TWaitForm()
{
    if (WaitForm == this)
        WaitForm = nullptr;
}

void TWaitForm::keyPressEvent(QKeyEvent* event)
{
    // E and the Cyrillic У share one key in the two keyboard layouts.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_E:
    case 0x0423: // У
        event->accept();
        HideWait();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void ShowWait()
{
    if (WaitForm) {
        WaitForm->SetTag(WaitForm->Tag() + 1);
        PaintNow(WaitForm);
        return;
    }
    WaitForm = new TWaitForm;
    WaitForm->SetTag(1);
    WaitForm->show();
    WaitForm->raise();
    PaintNow(WaitForm);
}

void HideWait()
{
    TWaitForm* form = WaitForm;
    if (!form)
        return;
    form->SetTag(form->Tag() - 1);
    if (form->Tag() > 0)
        return;
    // The key handler of the window itself may be what closes it: free it
    // once control is back in the event loop, and forget it at once.
    // Closed rather than hidden, so that a box that has it out of the way does not bring it back.
    WaitForm = nullptr;
    form->close();
    form->deleteLater();
}

void SetWaitMax(int n)
{
    if (!WaitForm)
        return;
    // A range of 0..0 would turn the bar into a busy indicator: keep it a bar.
    WaitForm->WaitProgBar->setRange(0, qMax(n, 1));
    WaitForm->WaitProgBar->setValue(0);
}

void ResetWait()
{
    if (WaitForm)
        WaitForm->WaitProgBar->setValue(0);
}

void StepWait(int n)
{
    if (!WaitForm)
        return;
    QProgressBar* bar = WaitForm->WaitProgBar;
    // The bar ignores values out of its range; a step past the end stays at it.
    const int before = bar->value();
    bar->setValue(qBound(bar->minimum(), before + n, bar->maximum()));
    // Painted again when the shown share moves by a whole per cent (or reaches the end): a run
    // of a hundred thousand small steps paints the window a hundred times, not at every step.
    const qint64 range = qMax(1, bar->maximum() - bar->minimum());
    const auto percent = [&](int v) { return (qint64(v) - bar->minimum()) * 100 / range; };
    if (percent(bar->value()) != percent(before) || bar->value() == bar->maximum())
        WaitForm->repaint();
}

void SetWaitPos(int n)
{
    if (!WaitForm)
        return;
    QProgressBar* bar = WaitForm->WaitProgBar;
    bar->setValue(qBound(bar->minimum(), n, bar->maximum()));
    WaitForm->repaint();
}
