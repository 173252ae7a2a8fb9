#pragma once
// Progress of a long piece of work on the wait window: the bar follows the steps, and Esc (or
// one of the wait window's own closing keys) stops the work. While it runs, the windows stay
// painted, but other input is set aside, so that no second command starts inside the first.

#include "platform/ui/Progress.h"

#include <QObject>
#include <QPointer>

class TWaitForm;

class TWaitProgress final : public QObject, public IProgress
{
public:
    TWaitProgress();
    ~TWaitProgress() override;

    void Start(int max) override;
    bool Step() override;
    void Finish() override;

    bool Cancelled() const { return fCancelled; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Poll();

    QPointer<TWaitForm> fForm;
    int fLevel = 0;
    int fMax = 0;
    int fDone = 0;
    int fShownPercent = -1;
    bool fRunning = false;
    bool fCancelled = false;
};
