/*
 * Hands out one-shot test arrangements, each removed as it is taken, and blocks background threads
 * at a gate. Hold closes the gate, Pass waits there, and Release wakes every waiter; one mutex
 * guards that state.
 */
#include "handlers/HookState.h"

#include <QMutexLocker>

#include <utility>

std::optional<int> TTestHooks::TakeNextLogin()
{
    return std::exchange(fNextLogin, std::nullopt);
}

bool TTestHooks::TakeApplyRefusal(const QString& provider)
{
    const QString p = provider.toLower();
    auto it = fRefuse.find(p);
    if (it == fRefuse.end())
        return false;
    // With n = 2 the first write leaves 1 and passes; the second reaches 0 and is refused.
    if (--*it > 0)
        return false;
    fRefuse.erase(it);
    return true;
}

TTestHooks::TTaken TTestHooks::Take(const QString& method)
{
    const QString m = method.toLower();
    TTaken t;
    t.Drop = fDrop.remove(m);
    t.Silence = fSilence.remove(m);
    t.Fail = fFail.remove(m);
    t.DelayMs = fDelay.take(m);
    // Without this check a missing entry would yield a default-constructed call instead of an
    // empty optional.
    if (fCallback.contains(m))
        t.Callback = fCallback.take(m);
    return t;
}

void TBackgroundGate::Hold()
{
    QMutexLocker lock(&fMutex);
    fHeld = true;
}

void TBackgroundGate::Release(bool fail)
{
    QMutexLocker lock(&fMutex);
    fHeld = false;
    fFail = fail;
    fOpened.wakeAll();
}

bool TBackgroundGate::Held()
{
    QMutexLocker lock(&fMutex);
    return fHeld;
}

int TBackgroundGate::Waiting()
{
    QMutexLocker lock(&fMutex);
    return fWaiting;
}

bool TBackgroundGate::Pass()
{
    QMutexLocker lock(&fMutex);
    if (!fHeld)
        return false;
    ++fWaiting;
    // Rechecked after each wake-up: a spurious one, or a new Hold before this thread runs, keeps
    // it waiting.
    while (fHeld)
        fOpened.wait(&fMutex);
    --fWaiting;
    return fFail;
}
