/*
 * Runs a handler on a thread of its own before its call comes, then holds the answer until the
 * session takes it or gives it up. All moves between states happen under fMutex, and fChanged
 * wakes the thread once the choice is made. A taken read is delivered from that thread, either as
 * read ahead or read anew.
 */
#include "network/ReadAhead.h"

#include "network/Server.h"
#include "network/Session.h"
#include "storage/Storage.h"

QString InternalErrorText(const std::exception& e)
{
    return QStringLiteral("Внутренняя ошибка сервера: %1").arg(QString::fromLocal8Bit(e.what()));
}

TCallAnswer RunCall(TServer& server, TSession& session, TStorage& db, const THandlerFn& fn, const TCallShape& call,
    qint64 id, const std::function<void()>& start)
{
    TCallAnswer a;
    TCallContext ctx(server, session, db, id, call.Name, call.Args, call.ByRef);
    try {
        if (start)
            start();
        // When fn throws, none of these fields is filled, so a failed answer carries only its
        // error.
        a.V = fn(ctx);
        a.Refs = ctx.Refs();
        a.Prepared = ctx.TakePrepared();
        a.Next = ctx.TakeReadAhead();
    } catch (const EDevServerError& e) {
        a.Error = e.Message();
    } catch (const std::exception& e) {
        a.Error = InternalErrorText(e);
    }
    return a;
}

TReadAhead::TReadAhead(TServer& server, TSession& session, THandlerFn fn, TCallShape call)
    : fServer(server), fSession(session), fFn(std::move(fn)), fCall(std::move(call)), fFile(server.Db().File())
{
    // Started in the body, when every member Run uses is already made.
    fThread = std::thread([this] { Run(); });
}

TReadAhead::~TReadAhead()
{
    // A handler still running is not interrupted, so the join lasts until it returns, and for a
    // taken read until its answer is delivered. The read's own thread must not get here, as it
    // cannot join itself.
    GiveUp();
    fThread.join();
}

void TReadAhead::GiveUp()
{
    {
        const std::lock_guard lock(fMutex);
        // A taken read is left alone: its call still waits for the answer.
        if (fState == TState::Reading || fState == TState::Waiting)
            fState = TState::GivenUp;
    }
    fChanged.notify_all();
}

void TReadAhead::Take(qint64 id, TDeliver deliver)
{
    {
        const std::lock_guard lock(fMutex);
        // After GiveUp or an earlier Take, deliver is dropped without being called.
        if (fState != TState::Reading && fState != TState::Waiting)
            return;
        fTakenId = id;
        fDeliver = std::move(deliver);
        fState = TState::Taken;
    }
    fChanged.notify_all();
}

bool TReadAhead::Reading() const
{
    const std::lock_guard lock(fMutex);
    return fState == TState::Reading;
}

bool TReadAhead::Waiting() const
{
    const std::lock_guard lock(fMutex);
    return fState == TState::Waiting;
}

bool TReadAhead::Taken() const
{
    const std::lock_guard lock(fMutex);
    return fState == TState::Taken;
}

bool TReadAhead::Ended() const
{
    const std::lock_guard lock(fMutex);
    return fState == TState::Ended;
}

void TReadAhead::Run()
{
    {
        // Lives in the inner block, so it is destroyed before the state becomes Ended.
        TStorage db;
        QString error;
        bool open = db.OpenReader(fFile, error);
        qint64 version = -1;
        TCallAnswer ahead;
        if (open) {
            // The version is read first in the transaction, so that it is the state the call reads.
            ahead = RunCall(fServer, fSession, db, fFn, fCall, 0, [&] {
                db.Begin();
                version = db.DataVersion();
            });
            // Inside a read transaction SQLite keeps showing the old snapshot; only after its end
            // can DataVersion below see later commits.
            db.Rollback();
        }

        TState decision;
        {
            std::unique_lock lock(fMutex);
            // Take or GiveUp may have come during the read; their state is kept and the wait below
            // returns at once.
            if (fState == TState::Reading)
                fState = TState::Waiting;
            fChanged.wait(lock, [this] { return fState == TState::Taken || fState == TState::GivenUp; });
            decision = fState;
        }

        if (decision == TState::Taken) {
            bool unchanged = false;
            // A failed read ahead is never delivered but tried again. With version 7 at the read,
            // 7 now reuses the answer and 8 reads anew.
            if (open && version >= 0 && ahead.Error.isEmpty()) {
                try {
                    unchanged = db.DataVersion() == version;
                } catch (const EDevServerError&) {
                    // read again below
                }
            }
            TCallAnswer answer;
            if (unchanged) {
                fServer.Gate().Pass();
                answer = std::move(ahead);
            } else {
                // As a call answered without a read ahead: one read transaction, held at the test gate.
                if (!open)
                    open = db.OpenReader(fFile, error);
                if (open) {
                    answer = RunCall(fServer, fSession, db, fFn, fCall, fTakenId, [&] { db.Begin(); });
                    fServer.Gate().Pass();
                    db.Rollback();
                } else {
                    answer.Error = error;
                }
            }
            // Needs no lock: Take set both fields under fMutex before Taken, and nothing changes
            // them afterwards.
            fDeliver(fTakenId, std::move(answer));
        }
    }
    const std::lock_guard lock(fMutex);
    // Set last, so Ended also means that deliver has returned.
    fState = TState::Ended;
}
