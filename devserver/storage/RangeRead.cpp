/*
 * Runs one query over several id ranges at once, with a thread and a connection for each range,
 * and hands the encoded rows to the caller in range order. Each reader begins its transaction and
 * then waits on Go in TRanges. The calling thread sets Go to true only if every reader could open
 * and the witness saw no commit meanwhile, so that all ranges show one state of the file. Mutex
 * guards what the threads share, and Changed wakes whoever waits for the next step.
 */
#include "storage/RangeRead.h"

#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// What the readers and the calling thread tell one another.
struct TRanges
{
    explicit TRanges(std::size_t n) : Rows(n), Read(n, 0), Failure(n) {}

    std::mutex Mutex;
    std::condition_variable Changed;
    int Begun = 0; // readers whose transaction has begun, or who gave up before
    int Opened = 0; // of them, those that can read
    std::optional<bool> Go; // the calling thread's word once every reader has begun
    std::vector<TStorage::TEncodedRows> Rows;
    std::vector<char> Read;
    std::vector<QString> Failure;
};

} // namespace

std::vector<qint64> EvenIdRanges(qint64 first, qint64 last, int n)
{
    std::vector<qint64> edges;
    const qint64 span = last - first + 1;
    if (n < 1 || span < 1)
        return edges;
    n = int(std::min<qint64>(n, span));
    edges.reserve(std::size_t(n) + 1);
    // Each edge is worked out from the whole span, so rounding errors do not add up. The first
    // edge is first - 1 because a range excludes its lower edge: ids 1 to 10 in 3 ranges give 0,
    // 3, 6, 10.
    for (int i = 0; i <= n; ++i)
        edges.push_back(first - 1 + span * i / n);
    return edges;
}

bool SelectEncodedInRanges(const QString& file, const QString& sql, const QVariantList& params,
    const QVariantList& paramsAfter, const QList<TFieldDef>& fields, const std::vector<qint64>& bounds,
    const std::function<void(std::size_t range, TStorage::TEncodedRows&& rows)>& take)
{
    if (bounds.size() < 2)
        return true;
    const std::size_t n = bounds.size() - 1;
    // The witness never writes: its data version moves only with another connection's commit.
    TStorage witness;
    QString error;
    if (!witness.OpenReader(file, error))
        return false;
    // Taken before any reader starts, so that a commit between the beginnings of two readers shows
    // as a changed version.
    const qint64 before = witness.DataVersion();

    TRanges s(n);
    std::vector<std::thread> readers;
    readers.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        readers.emplace_back([&s, &file, &sql, &params, &paramsAfter, &fields, &bounds, i] {
            TStorage db;
            QString openError;
            bool opened = false;
            try {
                opened = db.OpenReader(file, openError);
                if (opened) {
                    db.Begin();
                    // Read in the transaction, the version fixes the state the range is read in.
                    db.DataVersion();
                }
            } catch (const EDevServerError&) {
                opened = false;
            }
            {
                std::unique_lock lock(s.Mutex);
                // A reader that could not open is counted too; otherwise the calling thread would
                // wait for it without end.
                ++s.Begun;
                s.Opened += opened ? 1 : 0;
                s.Changed.notify_all();
                s.Changed.wait(lock, [&s] { return s.Go.has_value(); });
                if (!*s.Go)
                    return;
            }
            TStorage::TEncodedRows rows;
            QString failure;
            try {
                QVariantList values = params;
                values << bounds[i] << bounds[i + 1];
                values += paramsAfter;
                rows = db.SelectEncoded(sql, values, fields, std::numeric_limits<qint64>::max());
                // The transaction only read, so the rollback just ends it.
                db.Rollback();
            } catch (const EDevServerError& e) {
                failure = e.Message();
            } catch (const std::exception& e) {
                failure = QString::fromLocal8Bit(e.what());
            }
            const std::lock_guard lock(s.Mutex);
            s.Rows[i] = std::move(rows);
            s.Failure[i] = failure;
            s.Read[i] = 1;
            s.Changed.notify_all();
        });

    // The readers hold references to s and to the arguments, so they must have ended before these
    // go out of scope.
    const auto joinAll = [&readers] {
        for (std::thread& t : readers)
            t.join();
    };
    bool go = false;
    {
        std::unique_lock lock(s.Mutex);
        s.Changed.wait(lock, [&s, n] { return s.Begun == int(n); });
        go = s.Opened == int(n);
    }
    try {
        go = go && witness.DataVersion() == before;
    } catch (const EDevServerError&) {
        go = false;
    }
    {
        const std::lock_guard lock(s.Mutex);
        s.Go = go;
        s.Changed.notify_all();
    }
    if (!go) {
        joinAll();
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        TStorage::TEncodedRows rows;
        QString failure;
        {
            std::unique_lock lock(s.Mutex);
            // Waits for this range alone. A later range that is read sooner keeps its rows in s
            // until its turn.
            s.Changed.wait(lock, [&s, i] { return s.Read[i] != 0; });
            rows = std::move(s.Rows[i]);
            failure = s.Failure[i];
        }
        if (!failure.isEmpty()) {
            // The later ranges are still read to their end here, and their rows are dropped.
            joinAll();
            throw EStorageError(failure);
        }
        try {
            take(i, std::move(rows));
        } catch (...) {
            joinAll();
            throw;
        }
    }
    joinAll();
    return true;
}
