#pragma once
// What the test hooks (Test_* methods, devserver --test-hooks) arrange and the
// server then does: the next call of a method delayed, dropped, failed or
// answered by a call-back first, a write refused, and the calls answered in
// the background held at a gate.

#include "handlers/Callbacks.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QWaitCondition>

#include <optional>

// What the Test_* methods arranged for the next call of a method.
class TTestHooks
{
public:
    struct TTaken
    {
        bool Drop = false;
        bool Silence = false;
        bool Fail = false;
        int DelayMs = 0;
        std::optional<TCallbackCall> Callback;
    };

    void SetNextLogin(int result) { fNextLogin = result; }
    std::optional<int> TakeNextLogin();
    void DelayNext(const QString& method, int ms) { fDelay.insert(method.toLower(), ms); }
    void DropNext(const QString& method) { fDrop.insert(method.toLower()); }
    void SilenceNext(const QString& method) { fSilence.insert(method.toLower()); }
    void FailNext(const QString& method) { fFail.insert(method.toLower()); }
    void CallbackDuring(const QString& method, const TCallbackCall& c) { fCallback.insert(method.toLower(), c); }

    // The n-th write of the provider from now on (1: the next) is refused.
    void RefuseApply(const QString& provider, int n) { fRefuse.insert(provider.toLower(), n); }
    // Whether this write of the provider is the one to refuse; counts it.
    bool TakeApplyRefusal(const QString& provider);

    // The server's process is killed (SIGKILL) right after the next blank row of the table is
    // stored, before it is listed as blank, as a kill landing there would.
    void CrashAfterBlankRow(const QString& table) { fCrashAfterBlankRow.insert(table.toLower()); }
    bool TakeCrashAfterBlankRow(const QString& table) { return fCrashAfterBlankRow.remove(table.toLower()); }

    // The next open of the provider that is answered in parts fails after its first part.
    void FailOpenAfterPart(const QString& provider) { fFailAfterPart.insert(provider.toLower()); }
    bool TakeOpenPartFailure(const QString& provider) { return fFailAfterPart.remove(provider.toLower()); }

    // Everything arranged for this method, removed from the arrangements.
    TTaken Take(const QString& method);

private:
    std::optional<int> fNextLogin;
    QHash<QString, int> fDelay;
    QSet<QString> fDrop;
    QSet<QString> fSilence;
    QSet<QString> fFail;
    QHash<QString, TCallbackCall> fCallback;
    QHash<QString, int> fRefuse; // by provider: writes to go until the refused one
    QSet<QString> fFailAfterPart; // providers
    QSet<QString> fCrashAfterBlankRow; // tables
};

// Holds the calls answered in the background at their end, their read still
// open, and a variant copy after each of its steps, until released: lets a
// test see what other sessions get meanwhile.
class TBackgroundGate
{
public:
    void Hold();
    // With fail, the calls held now go on as if their next write had failed.
    void Release(bool fail = false);
    // How many calls wait at the gate now.
    int Waiting();
    bool Held();
    // Called by a background call at a point where it may be held; returns
    // once the gate is open: true when it was held and released with fail.
    bool Pass();

private:
    QMutex fMutex;
    QWaitCondition fOpened;
    bool fHeld = false;
    bool fFail = false;
    int fWaiting = 0;
};
