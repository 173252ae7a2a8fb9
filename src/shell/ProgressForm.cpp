/*
 * Creates, updates and removes the progress window, with ShowProgressForm as the way in. Each call
 * looks the window up again, by owner or through the global ProgressForm, so no state is kept
 * between calls except that pointer and the window itself. A new window is shown and painted
 * first, then gets its texts and is painted again. Painting also runs pending events, so the
 * window can disappear in the middle of a call.
 */
#include "shell/ProgressForm.h"

#include "platform/core/Color.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMovie>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>

TProgressForm* ProgressForm = nullptr;

namespace {

// Red is the low byte: 145 * 65536 + 213 * 256 + 4 = 9557252.
constexpr TColor kTextColor = 9557252; // red 4, green 213, blue 145

QLabel* MakeTextLabel(QWidget* parent, const char* name, int pixelSize, const QRect& geometry)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(pixelSize);
    f.setBold(true);
    label->setFont(f);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, ColorToQColor(kTextColor));
    label->setPalette(pal);
    label->setGeometry(geometry);
    return label;
}

// repaint() draws at once instead of waiting for the event loop; the event pass then delivers what
// is pending, without user input. That pass may delete w, so callers must check their pointer
// before using it again.
void PaintNow(QWidget* w)
{
    w->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// With an owner only its direct children count, so a window under another owner is not found even
// while ProgressForm points to it.
TProgressForm* FindProgressForm(QWidget* owner)
{
    if (owner)
        return owner->findChild<TProgressForm*>(QStringLiteral("ProgressForm"), Qt::FindDirectChildrenOnly);
    return ProgressForm;
}

} // namespace

TProgressForm::TProgressForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("ProgressForm"));
    setWindowTitle(QStringLiteral("Расчет тепловых сетей"));
    setFixedSize(337, 98);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);

    // The animation is shown from "DAT/calc.gif" when one is installed; nothing here plays
    // the AVI clip "DAT\calc.avi".
    const QString gif = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("DAT/calc.gif"));
    // fMovie stays null without the file, and the geometry below and showEvent both test it to
    // tell the two cases apart.
    if (QFileInfo(gif).isFile()) {
        auto* player = new QLabel(this);
        fMovie = new QMovie(gif, QByteArray(), player);
        fMovie->setScaledSize(QSize(100, 100));
        player->setMovie(fMovie);
        Animate1 = player;
    } else {
        auto* bar = new QProgressBar(this);
        // An empty range, minimum equal to maximum, makes Qt draw a busy bar without a percentage.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        Animate1 = bar;
    }
    Animate1->setObjectName(QStringLiteral("Animate1"));
    if (fMovie)
        Animate1->setGeometry(0, 0, 100, 100);
    else
        Animate1->setGeometry(4, 41, 92, 16);

    LabelProcess = MakeTextLabel(this, "LabelProcess", 13, QRect(108, 16, 222, 30));
    DopLabel = MakeTextLabel(this, "DopLabel", 12, QRect(108, 50, 222, 30));
    TimeLab = new QLabel(QStringLiteral("00:00"), this);
    TimeLab->setObjectName(QStringLiteral("TimeLab"));
    TimeLab->hide();

    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TProgressForm::~TProgressForm()
{
    // With several owners a newer window may have taken over the pointer; closing the older one
    // must leave it alone.
    if (ProgressForm == this)
        ProgressForm = nullptr;
}

void TProgressForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (fMovie && fMovie->state() != QMovie::Running)
        fMovie->start();
}

void TProgressForm::SetTexts(const QString& text, const QString& dopText)
{
    const QString keep = QStringLiteral("-1");
    if (text != keep)
        LabelProcess->setText(text);
    if (dopText != keep)
        DopLabel->setText(dopText);
}

void ShowProgressForm(QWidget* owner, const QString& text, const QString& dopText, bool show)
{
    // Pending events may hold the server's next call-back, which may free the
    // window: hold it by a guarded pointer.
    QPointer<TProgressForm> form = FindProgressForm(owner);
    // Deleting a null pointer does nothing, so a hide without a window is harmless. The destructor
    // resets ProgressForm.
    if (!show) {
        delete form.data();
        return;
    }
    if (!form) {
        form = new TProgressForm(owner);
        ProgressForm = form;
        form->show();
        PaintNow(form);
        // The events run by PaintNow may have freed the new window; the guarded pointer is then
        // null and there is nothing left to set texts on.
        if (!form)
            return;
    }
    form->SetTexts(text, dopText);
    PaintNow(form);
}
