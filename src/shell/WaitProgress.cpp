#include "shell/WaitProgress.h"

#include "shell/WaitForm.h"

#include <QCoreApplication>
#include <QKeyEvent>

TWaitProgress::TWaitProgress() = default;

TWaitProgress::~TWaitProgress()
{
    if (fRunning)
        Finish();
}

void TWaitProgress::Start(int max)
{
    fMax = std::max(max, 1);
    fDone = 0;
    fShownPercent = -1;
    fCancelled = false;
    fRunning = true;
    // Before the window shows: showing it lets pending events through.
    QCoreApplication::instance()->installEventFilter(this);
    ShowWait();
    fForm = WaitForm;
    fLevel = WaitForm ? WaitForm->Tag() : 0;
    SetWaitMax(100);
    Poll();
}

bool TWaitProgress::Step()
{
    ++fDone;
    // The bar moves by whole percents: repainting it for every row of a long table would cost
    // more than writing the rows.
    const int percent = int(qint64(std::min(fDone, fMax)) * 100 / fMax);
    if (percent != fShownPercent) {
        fShownPercent = percent;
        SetWaitPos(percent);
        Poll();
    }
    return !fCancelled;
}

void TWaitProgress::Poll()
{
    QCoreApplication::processEvents();
    // The wait window's own keys close its level: that too asks the work to stop.
    if (!fForm || WaitForm != fForm || fForm->Tag() < fLevel)
        fCancelled = true;
}

void TWaitProgress::Finish()
{
    if (!fRunning)
        return;
    fRunning = false;
    QCoreApplication::instance()->removeEventFilter(this);
    // A closing key of the wait window has already closed this level.
    if (fForm && WaitForm == fForm && fForm->Tag() >= fLevel)
        HideWait();
}

bool TWaitProgress::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            fCancelled = true;
            return true;
        }
        // The wait window's own keys reach it.
        if (fForm && watched == fForm.data())
            return false;
        return true;
    }
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}
