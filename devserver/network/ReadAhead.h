#pragma once
// The next call of a long read, read before it comes. A client that loads a
// scheme asks for one packet of rows after another, each after the last row of
// the one before; while it works on a packet, the server already reads the
// next one on a thread of its own, so that the two sides work at once instead
// of taking turns (and the one after it on another, where it can tell where
// that one starts).
//
// The read keeps its database connection open until the call comes. Then the
// connection tells whether anything was committed to the file since the read
// began (PRAGMA data_version counts the commits of every other connection);
// if so, the call is read once more there, as it would have been without the
// read ahead. An answer is therefore never older than its call.

#include "handlers/Handlers.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

class TServer;
class TSession;
class TStorage;

// What a call answered off the event loop gives back to its session.
struct TCallAnswer
{
    TRemoteValue V;
    QMap<int, TRemoteValue> Refs;
    QString Error;
    QList<QPair<QString, TPreparedProvider>> Prepared;
    // The arguments of the calls to read ahead once this one is answered (TCallContext::ReadAhead).
    QList<TCallShape> Next;
};

// The text of an error that no handler expected.
QString InternalErrorText(const std::exception& e);

// Runs fn as call number id on db, after start (which begins the transaction);
// what either throws becomes the answer's error.
TCallAnswer RunCall(TServer& server, TSession& session, TStorage& db, const THandlerFn& fn, const TCallShape& call,
    qint64 id, const std::function<void()>& start);

class TReadAhead
{
public:
    // Gives the answer of a taken read to its session; called on the read's thread.
    using TDeliver = std::function<void(qint64 id, TCallAnswer answer)>;

    // Starts reading call (handled by fn) on a thread and a reading connection of its own.
    TReadAhead(TServer& server, TSession& session, THandlerFn fn, TCallShape call);
    // A read not taken is given up; either way its thread is waited for.
    ~TReadAhead();
    TReadAhead(const TReadAhead&) = delete;
    TReadAhead& operator=(const TReadAhead&) = delete;

    const TCallShape& Call() const { return fCall; }
    // Call number id came as read: deliver gets its answer, the one read ahead
    // when nothing was committed since, else a new read. Once only.
    void Take(qint64 id, TDeliver deliver);
    // Another call came: the read is given up (its thread ends by itself).
    void GiveUp();
    // The read is still going on; it is over and waits for its call (the test hooks count these).
    bool Reading() const;
    bool Waiting() const;
    // Its thread has ended.
    bool Ended() const;
    // Its call came and takes its answer.
    bool Taken() const;

private:
    enum class TState { Reading, Waiting, Taken, GivenUp, Ended };

    void Run();

    TServer& fServer;
    TSession& fSession;
    const THandlerFn fFn;
    const TCallShape fCall;
    const QString fFile;
    mutable std::mutex fMutex;
    std::condition_variable fChanged;
    TState fState = TState::Reading;
    qint64 fTakenId = 0;
    TDeliver fDeliver;
    std::thread fThread;
};
