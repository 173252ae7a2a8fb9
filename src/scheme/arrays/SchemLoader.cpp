#include "scheme/arrays/SchemLoader.h"

#include "platform/core/Rounding.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/SocketConnection.h"
#include "scheme/arrays/AllArrays.h"
#include "scheme/arrays/LoadCalls.h"
#include "scheme/arrays/PaintCull.h"
#include "scheme/arrays/SpatialIndex.h"
#include "schemdefs/EditorState.h"
#include "schemdefs/SchemServices.h"
#include "scheme/objects/RowGateway.h"
#include "scheme/objects/SchemObject.h"
#include "shell/ClientDataModul.h"
#include "shell/LogoForm.h"
#include "shell/ParamSet.h"
#include "shell/WaitForm.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QtDebug>

#include <malloc.h>

#include <algorithm>
#include <array>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

namespace {

// Pending window messages run while the scheme loads, so that the loading window and the
// scheme windows paint; user input waits, so that no command starts on half-filled arrays.
void ProcessPending()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool IsLoaderKind(TObjType kind)
{
    return kind != obNil && kind != obTxt;
}

// The registered array of kind that can take loaded rows, or nullptr; a kind without one is
// logged once per load.
class TLoadTargets
{
public:
    const TSchemArrayAccess* Target(TObjType kind)
    {
        const TSchemArrayAccess* a = RegisteredSchemArray(kind);
        if (a && a->LoadAddFromRow && a->LoadFillPos)
            return a;
        if (!fReported[kind]) {
            fReported[kind] = true;
            qInfo().noquote()
                << QStringLiteral("Scheme load: no array takes \"%1\"; its rows are skipped").arg(ObjTypeCaption(kind));
        }
        return nullptr;
    }

private:
    std::array<bool, ObjTypeCount> fReported {};
};

TLoadTargets& Targets()
{
    static TLoadTargets t;
    return t;
}

// The loading window: the splash window when it is up, else one made for this load and
// released when the load ends, also when it fails.
class TLoadingWindow
{
public:
    TLoadingWindow()
    {
        if (!LogoForm) {
            fCreated = new TLogoForm();
            LogoForm = fCreated;
            fCreated->show();
        }
        ProcessPending();
    }
    ~TLoadingWindow()
    {
        if (fCreated) {
            if (LogoForm == fCreated.data())
                LogoForm = nullptr;
            delete fCreated.data();
        }
    }
    TLoadingWindow(const TLoadingWindow&) = delete;
    TLoadingWindow& operator=(const TLoadingWindow&) = delete;

    // The window may be closed by a message processed meanwhile; the labels are then skipped.
    void SetStep(const QString& text) { Set(&TLogoForm::Label1, text); }
    void SetPercent(const QString& text) { Set(&TLogoForm::ProcLabel, text); }
    void SetPacket(const QString& text) { Set(&TLogoForm::PacketLab, text); }
    void RepaintWindow()
    {
        if (LogoForm)
            LogoForm->repaint();
    }
    // The percentage redrawn at once, then pending messages.
    void ShowPercent(const QString& text)
    {
        SetPercent(text);
        if (LogoForm)
            LogoForm->ProcLabel->repaint();
        ProcessPending();
    }

private:
    void Set(QLabel* TLogoForm::*label, const QString& text)
    {
        if (LogoForm && LogoForm->*label)
            (LogoForm->*label)->setText(text);
    }

    // Guarded: a window closed by a message processed meanwhile is not released twice.
    QPointer<TLogoForm> fCreated;
};

TClientDataSet& DataSet(TClientDataSet* TDm::*member)
{
    if (!Dm || !(Dm->*member))
        throw EDataSetError(QStringLiteral("Нет соединения с сервером приложений"));
    return *(Dm->*member);
}

TSocketConnection& Connection()
{
    if (!Dm || !Dm->SConnection1)
        throw EDataSetError(QStringLiteral("Нет соединения с сервером приложений"));
    return *Dm->SConnection1;
}

void SwitchFilterOff(TClientDataSet& ds)
{
    ds.SetFiltered(false);
    ds.SetFilter(QString());
}

// A call sent ahead with the open of the rows it prepares for a data set of the data module, so
// that the server reads and sends them while this side works on what it has; Take puts the rows
// into the data set as the call and open it stands for would. One not taken (the load ended or
// failed) is given up.
class TPostedRows
{
public:
    TPostedRows(qint64 call, QString method, TClientDataSet* TDm::*dataSet)
        : fMethod(std::move(method)),
          fDataSet(dataSet),
          fCall(call),
          fOpen(Connection().PostOpen(DataSet(dataSet).ProviderName))
    {}
    ~TPostedRows()
    {
        if (Dm && Dm->SConnection1) {
            Dm->SConnection1->Forget(fCall);
            Dm->SConnection1->Forget(fOpen);
        }
    }
    TPostedRows(const TPostedRows&) = delete;
    TPostedRows& operator=(const TPostedRows&) = delete;

    // The last "Id" of its rows once their frame has come, before they are taken (a null one
    // is 0, as when they are taken); nullopt until then, without rows or without that field.
    std::optional<int> ArrivedLastId() const
    {
        const std::optional<QVariant> id = Connection().ArrivedLastValue(fOpen, QStringLiteral("Id"));
        return id ? std::optional<int>(id->toInt()) : std::nullopt;
    }

    // Its answer is in (taking it will not wait), or the connection failed.
    bool Settled() const { return Connection().Settled(fOpen); }

    TClientDataSet& Take()
    {
        TClientDataSet& ds = DataSet(fDataSet);
        TSocketConnection& c = Connection();
        ds.Close();
        c.TakeCall(std::exchange(fCall, 0), fMethod);
        ds.LoadTable(c.TakeOpenTable(std::exchange(fOpen, 0), ds.ProviderName));
        return ds;
    }

private:
    QString fMethod;
    TClientDataSet* TDm::*fDataSet;
    qint64 fCall;
    qint64 fOpen;
};

// A packet of rows of a row kind for cdsSchema: the LoadSchem call (size and last id by
// reference) and the open of its rows, sent at once.
std::unique_ptr<TPostedRows> PacketAhead(int kind, int packetSize, int lastId, int konturId, int flag)
{
    int size = packetSize;
    int last = lastId;
    return std::make_unique<TPostedRows>(
        LoadCalls::PostLoadSchem(Connection(), ActiveObjectId, kind, TArg::Ref(size), TArg::Ref(last), konturId, flag),
        QStringLiteral("LoadSchem"), &TDm::cdsSchema);
}

// The packets of a row kind asked for ahead, oldest first. The one after the packet in hand is
// asked for as it is taken; the one after that as soon as the next packet's frame has come (its
// last row is read before the rest of it is decoded), looked for between the rows of the packet
// in hand as they go into the arrays and again before the next is taken. So the server's answer
// travels and is decoded while the packet in hand is still read into the arrays, instead of
// only after it. A packet is never asked for before the number of the one before it shows:
// what was written by then is in it. The number read from a frame not yet decoded is checked
// when its packet is taken: those asked for after a number the rows do not end with are given
// up and the right one asked for (AskAfter).
class TPacketsAhead
{
public:
    TPacketsAhead(int kind, int konturId, int flag) : fKind(kind), fKontur(konturId), fFlag(flag) {}

    // The packet after lastId is the next one asked for: kept when it is already, else asked
    // for alone (those asked for after other rows are given up).
    void AskAfter(int lastId)
    {
        if (!fPosted.empty() && fPosted.front().After == lastId)
            return;
        fPosted.clear();
        Post(lastId);
    }

    // While fewer than kDepth are out and the newest's frame has come with rows that move on,
    // the one after it is asked for too.
    void Extend()
    {
        if (fPosted.empty() || fPosted.size() >= kDepth)
            return;
        const std::optional<int> last = fPosted.back().Rows->ArrivedLastId();
        // A server that does not move on is not asked again here; the packet in hand decides.
        if (last && *last > fPosted.back().After)
            Post(*last);
    }

    // The oldest packet asked for into cdsSchema (it follows the rows last taken). Until its
    // answer is in, the one after the newest is asked for as soon as the newest's end shows,
    // not only once the oldest has been decoded: so the first packets of a load, which nothing
    // else overlaps, are asked for one decode sooner each, and no packet's end waits for the
    // decode of the one before it.
    void TakeNext()
    {
        QElapsedTimer waited;
        waited.start();
        while (!fPosted.front().Rows->Settled() && waited.elapsed() < kAwaitEndMs) {
            Extend();
            ProcessPending();
            QThread::usleep(200);
        }
        Extend();
        std::unique_ptr<TPostedRows> next = std::move(fPosted.front().Rows);
        fPosted.pop_front();
        next->Take();
    }

private:
    // Two packets out: the one after the packet in hand is asked for as soon as the next one's
    // end shows, which keeps the server and the decoding busy; a third held decoded would raise
    // the peak memory at a load's end, where its arrays are at their largest.
    static constexpr std::size_t kDepth = 2;
    // How long a packet is waited for here before the wait that reports a server that does not
    // answer.
    static constexpr qint64 kAwaitEndMs = 2000;

    void Post(int lastId) { fPosted.push_back({lastId, PacketAhead(fKind, SchemPacketSize, lastId, fKontur, fFlag)}); }

    struct TPosted
    {
        int After;
        std::unique_ptr<TPostedRows> Rows;
    };
    int fKind;
    int fKontur;
    int fFlag;
    std::deque<TPosted> fPosted;
};

// The calls that end a load (the end valves of the pipes, the texts, the diameters of the
// section labels), asked for while the last packet of rows is still being taken, so that the
// server answers them meanwhile instead of one after another once it is in. The valves go
// first, asked for as the packets are (size and last id by reference): the server reads them
// ahead while the packets are taken.
class TClosingCalls
{
public:
    TClosingCalls(int konturId, bool sectionLinks)
    {
        TSocketConnection& c = Connection();
        int size = 0;
        int last = 0;
        fValves.emplace(LoadCalls::PostLoadSchem(c, ActiveObjectId, 15, TArg::Ref(size), TArg::Ref(last), konturId, 0),
            QStringLiteral("LoadSchem"), &TDm::cdsSchema);
        fTexts.emplace(LoadCalls::PostListTexts(c, ActiveNetwork.Id), QStringLiteral("EditTxt"), &TDm::cdsPotrInfo);
        if (sectionLinks)
            fLinks.emplace(LoadCalls::PostSectionLinks(c, konturId), QStringLiteral("GetUchParams"), &TDm::cdsDop);
    }

    TClientDataSet& TakeTexts() { return fTexts->Take(); }
    TClientDataSet& TakeValves() { return fValves->Take(); }
    // nullptr when they were not asked for.
    TClientDataSet* TakeSectionLinks() { return fLinks ? &fLinks->Take() : nullptr; }

private:
    std::optional<TPostedRows> fTexts;
    std::optional<TPostedRows> fValves;
    std::optional<TPostedRows> fLinks;
};

// The "Id" of the last row of the open packet.
int LastRowId(TClientDataSet& ds)
{
    ds.Last();
    const int id = ds.FieldByName(QStringLiteral("Id"))->AsInteger();
    ds.First();
    return id;
}

// Packets of one label kind, asked for through ahead (its first one perhaps already), into
// the array of kind (steps of the pipe and section labels). Returns the packet number after the
// last request. onShortPacket, when given, runs once when a packet shorter than asked for is in
// hand, its successor (most likely none) already asked for: the rows are probably at their end.
int LoadLabelPackets(
    TLoadingWindow& win, TPacketsAhead& ahead, TObjType kind, int packetNo, std::function<void()> onShortPacket = {})
{
    TClientDataSet& ds = DataSet(&TDm::cdsSchema);
    int last = 0;
    const auto showPacket = [&win, &ds, &packetNo] {
        win.SetStep(QStringLiteral("Загрузка - Подготовка данных..."));
        win.SetPercent(QString());
        win.SetPacket(QStringLiteral("Пакет: ") + QString::number(packetNo));
        win.RepaintWindow();
        SwitchFilterOff(ds);
    };
    showPacket();
    ahead.AskAfter(last);
    ahead.TakeNext();
    for (;;) {
        if (ds.IsEmpty())
            break;
        const int next = LastRowId(ds);
        ahead.AskAfter(next);
        if (onShortPacket && ds.RecordCount() < SchemPacketSize)
            std::exchange(onShortPacket, nullptr)();
        const TSchemArrayAccess* target = Targets().Target(kind);
        TLoadProgress progress(ds.RecordCount());
        for (ds.First(); !ds.Eof(); ds.Next()) {
            if (target)
                target->LoadAddFromRow(target->LoadFillPos(), ds);
            if (progress.Step()) {
                win.ShowPercent(progress.Text());
                ahead.Extend();
            }
        }
        ++packetNo;
        // A server that does not move on would be asked for the same rows for ever.
        if (next <= last)
            break;
        last = next;
        showPacket();
        ahead.Extend();
        ahead.TakeNext();
    }
    return packetNo;
}

// The diameters of the section labels from the rows of GetUchParams.
void ApplyUchParams(TClientDataSet& dop);

// Array lengths cut to the fill positions on every way out of a load.
struct TTrimOnExit
{
    ~TTrimOnExit() { TrimArraysToFill(); }
};

// The objects' memory touched ahead of them while the load makes them; what was not taken is
// given back when it ends, also when it fails.
struct TPoolAhead
{
    TPoolAhead() { TSchemObject::PoolRunsAhead(true); }
    ~TPoolAhead() { TSchemObject::PoolRunsAhead(false); }
    TPoolAhead(const TPoolAhead&) = delete;
    TPoolAhead& operator=(const TPoolAhead&) = delete;
};

// An element placed for a row of the packet being read (RecNo, 1-based) at Slot of its array.
struct TRowSlot
{
    int RecNo;
    const TSchemArrayAccess* Array;
    int Slot;
    TSchemObject* Obj;
};

// The first row whose reading failed, and why; none while Error is empty.
struct TRowFailure
{
    int RecNo = std::numeric_limits<int>::max();
    std::exception_ptr Error;
};

// The threads that read rows while the window's takes the server's answers in: the decoding of
// the next packets and the server want the other cores.
QThreadPool& FillPool()
{
    struct TPool : QThreadPool
    {
        TPool() { setMaxThreadCount(std::clamp(QThread::idealThreadCount() / 2, 1, 3)); }
    };
    static TPool pool;
    return pool;
}

// Fewer rows than this are read on the window's thread alone.
constexpr std::size_t kApartFrom = 2048;

// A row of a kind read in turn, with the slot its element took.
struct TInTurnRow
{
    int RecNo;
    const TSchemArrayAccess* Array;
    int Slot = -1;
};

// How many rows read in turn between two runs of meanwhile while the pieces read theirs.
constexpr std::size_t kMeanwhileEvery = 256;

// Reads the rows of a packet: those of the elements placed apart, and those read in turn into
// their arrays one by one in the rows' order. When the apart ones are few, or while an object
// is edited (a caption then repaints as it is read), all are read on this thread, those read
// in turn after the others, each step of the percentage shown as it is reached. Else the apart
// ones are read in pieces on the fill pool, each through a view of the packet of its own,
// while this thread reads the others and runs meanwhile (the socket's frames taken in, the next
// packets asked for) until the pieces are done; nothing here then lets the window's messages
// run, which could paint the elements being read, and the percentage shows once at the end.
// Each way stops at its first failing row; the earliest of those is told. A row read in turn
// gets its slot as it is read: inTurn says which were. The percentage counts every row of the
// packet (rows), also those skipped.
TRowFailure ReadRows(TClientDataSet& packet, const std::vector<TRowSlot>& apart, std::vector<TInTurnRow>& inTurn,
    std::size_t rows, TLoadProgress& progress, const std::function<void(const QString&)>& onProgress,
    const std::function<void()>& meanwhile)
{
    const std::size_t n = apart.size();
    const bool here = n < kApartFrom || EditorState.ObjId >= 0;
    const std::size_t count = here ? 1 : std::clamp<std::size_t>(n / (kApartFrom / 2), 1, FillPool().maxThreadCount());
    std::vector<TRowFailure> failures(count + 1);
    auto piece = [&](std::size_t p) {
        const std::size_t to = n * (p + 1) / count;
        std::size_t k = n * p / count;
        try {
            TClientDataSet view(packet.ProviderName, nullptr);
            view.BrowseRowsOf(packet);
            for (; k < to; ++k) {
                view.SetRecNo(apart[k].RecNo);
                LoadRow(*apart[k].Obj, view);
            }
        } catch (...) {
            failures[p] = {k < to ? apart[k].RecNo : std::numeric_limits<int>::max(), std::current_exception()};
        }
    };
    // The rows read in turn, up to the first failing one (before), between calls of between.
    auto readInTurn = [&](int before, const std::function<void(std::size_t)>& between) {
        for (std::size_t k = 0; k < inTurn.size() && inTurn[k].RecNo < before; ++k) {
            TInTurnRow& r = inTurn[k];
            packet.SetRecNo(r.RecNo);
            r.Slot = r.Array->LoadFillPos();
            try {
                r.Array->LoadAddFromRow(r.Slot, packet);
            } catch (...) {
                failures[count] = {r.RecNo, std::current_exception()};
                return;
            }
            between(k);
        }
    };
    const auto stepRows = [&progress](std::size_t rows) {
        bool show = false;
        for (std::size_t k = 0; k < rows; ++k)
            show = progress.Step() || show;
        return show;
    };

    if (here) {
        piece(0);
        if (stepRows(rows - inTurn.size()) && onProgress)
            onProgress(progress.Text());
        readInTurn(failures[0].RecNo, [&](std::size_t) {
            if (progress.Step() && onProgress)
                onProgress(progress.Text());
        });
    } else {
        QSemaphore done;
        for (std::size_t p = 0; p < count; ++p)
            FillPool().start([&piece, &done, p] {
                piece(p);
                done.release();
            });
        // Nothing this thread runs may leave the pieces reading what is gone.
        std::exception_ptr failed;
        const auto runMeanwhile = [&] {
            try {
                if (meanwhile && !failed)
                    meanwhile();
            } catch (...) {
                failed = std::current_exception();
            }
        };
        try {
            readInTurn(std::numeric_limits<int>::max(), [&](std::size_t k) {
                if ((k + 1) % kMeanwhileEvery == 0)
                    runMeanwhile();
            });
        } catch (...) {
            failed = std::current_exception();
        }
        do
            runMeanwhile();
        while (!done.tryAcquire(int(count), 1));
        if (failed)
            std::rethrow_exception(failed);
        if (stepRows(rows) && onProgress)
            onProgress(progress.Text());
    }
    TRowFailure first;
    for (TRowFailure& f : failures)
        if (f.Error && f.RecNo < first.RecNo)
            first = std::move(f);
    return first;
}

} // namespace

// -----------------------------------------------------------------------------------------

TObjType LoaderKindOfTip(int tip)
{
    bool ok = false;
    const TObjType kind = ObjTypeFromTip(tip, &ok);
    return ok && IsLoaderKind(kind) ? kind : obNil;
}

TLoadProgress::TLoadProgress(int rowCount) : fStep(rowCount > 0 ? 100.0 / rowCount : 0) {}

bool TLoadProgress::Step()
{
    fSum += fStep;
    if (fSum - fShown > 5) {
        fShown = fSum;
        return true;
    }
    return false;
}

QString TLoadProgress::Text() const
{
    return QString::number(RoundHalfEven(fShown)) + QLatin1Char('%');
}

void ReserveFromCounts(TClientDataSet& counts)
{
    TField* tip = counts.FieldByName(QStringLiteral("elTip"));
    TField* cnt = counts.FieldByName(QStringLiteral("cnt"));
    for (counts.First(); !counts.Eof(); counts.Next()) {
        const TObjType kind = LoaderKindOfTip(tip->AsInteger());
        if (kind == obNil)
            continue;
        const TSchemArrayAccess* a = Targets().Target(kind);
        if (!a || !a->LoadReserve || !a->LoadSetFillPos)
            continue;
        a->LoadReserve(cnt->AsInteger());
        a->LoadSetFillPos(0);
    }
}

void LoadSchemElements(TClientDataSet& packet, const std::function<void(const QString&)>& onProgress,
    const std::function<void()>& meanwhile)
{
    TField* tipField = packet.FieldByName(QStringLiteral("Tip"));
    TLoadProgress progress(packet.RecordCount());
    // Nothing notes the elements' places one by one: the load ends with the index built anew,
    // and the rows of the long kinds are read on several threads.
    const TSchemGeometryNotesHeld held;

    // The elements of the kinds read apart are placed first, in the rows' order, and read
    // below all at once; the rows of the other kinds are read one by one in the rows' order,
    // meanwhile or after them.
    std::vector<TRowSlot> apart;
    std::vector<TInTurnRow> inTurn;
    int recNo = 0;
    for (packet.First(); !packet.Eof(); packet.Next()) {
        if (++recNo % 2048 == 0 && meanwhile)
            meanwhile();
        const TObjType kind = LoaderKindOfTip(tipField->AsInteger());
        if (kind == obNil || kind == obPipeLab || kind == obUchLab)
            continue;
        const TSchemArrayAccess* a = Targets().Target(kind);
        if (!a)
            continue;
        if (a->LoadPlaceApart) {
            const int slot = a->LoadFillPos();
            apart.push_back({recNo, a, slot, a->LoadPlaceApart(slot)});
        } else {
            inTurn.push_back({recNo, a});
        }
    }

    TRowFailure failure = ReadRows(packet, apart, inTurn, std::size_t(recNo), progress, onProgress, meanwhile);
    if (!failure.Error)
        return;
    // What the rows before the failing one gave stays, as when every row is read in turn; the
    // elements of the rows from it on go when the arrays are cut to their fill.
    std::vector<std::pair<const TSchemArrayAccess*, int>> cut;
    for (const TRowSlot& r : apart)
        if (r.RecNo >= failure.RecNo)
            cut.emplace_back(r.Array, r.Slot);
    for (const TInTurnRow& r : inTurn)
        if (r.RecNo >= failure.RecNo && r.Slot >= 0)
            cut.emplace_back(r.Array, r.Slot);
    std::sort(cut.begin(), cut.end());
    for (std::size_t k = 0; k < cut.size(); ++k)
        if (k == 0 || cut[k].first != cut[k - 1].first)
            cut[k].first->LoadSetFillPos(cut[k].second);
    std::rethrow_exception(failure.Error);
}

void TrimArraysToFill()
{
    for (int k = 1; k < ObjTypeCount; ++k) {
        const TSchemArrayAccess* a = RegisteredSchemArray(TObjType(k));
        if (!a || !a->LoadFillPos || !a->LoadReserve)
            continue;
        const int fill = a->LoadFillPos();
        if (fill < a->Length())
            a->LoadReserve(fill);
    }
}

void LoadSchemFromServer(int KonturId)
{
    // Between its requests the load works on what came while the window paints: the
    // connection is at work all the same, and the keep-alive waits.
    TSocketConnection::TBusyMark busy(Connection());
    int last = 0;
    int packetNo = 1;
    Targets() = TLoadTargets {};
    TLoadingWindow win;
    win.SetStep(QStringLiteral("Загрузка - Подготовка данных..."));
    win.SetPercent(QString());
    win.SetPacket(QString());
    TTrimOnExit trim;
    std::optional<TPoolAhead> poolAhead(std::in_place);

    TClientDataSet& schema = DataSet(&TDm::cdsSchema);

    // Counts: the arrays are pre-sized before any row is taken, so that a row fills a slot
    // instead of growing them. They are asked for first: the server keeps them and answers at
    // once, and the arrays are sized while the first packet of scheme elements, asked for right
    // after them, is read and decoded (asked for before them, its long frame held their short
    // answer back until it was decoded).
    TPostedRows counts(LoadCalls::PostLoadSchem(Connection(), ActiveObjectId, 10, 0, 0, KonturId, 1),
        QStringLiteral("LoadSchem"), &TDm::cdsSchema);
    const int flag = ParamSet.ViewObj.PotrNameType == 1 ? 1 : 0;
    TPacketsAhead ahead(0, KonturId, flag);
    ahead.AskAfter(last);
    ReserveFromCounts(counts.Take());
    // The first packet of each kind of labels is asked for once the rows before it are probably
    // at their end (a short packet in hand), so that it is read and decoded while those are
    // taken.
    TPacketsAhead pipeLabels(5, KonturId, 0);
    TPacketsAhead sectionLabels(51, KonturId, 0);

    win.SetPacket(QStringLiteral("Пакет: ") + QString::number(packetNo));
    win.RepaintWindow();
    ahead.TakeNext();
    for (;;) {
        if (schema.IsEmpty())
            break;
        const int next = LastRowId(schema);
        ahead.AskAfter(next);
        if (schema.RecordCount() < SchemPacketSize)
            pipeLabels.AskAfter(0);
        win.SetStep(QStringLiteral("Загрузка - элементы схемы: "));
        win.SetPercent(QStringLiteral("0%"));
        ProcessPending();
        LoadSchemElements(
            schema,
            [&win, &ahead](const QString& text) {
                win.ShowPercent(text);
                ahead.Extend();
            },
            [&ahead] {
                Connection().ReadArrived();
                ahead.Extend();
            });
        ++packetNo;
        if (next <= last)
            break;
        last = next;
        win.SetPacket(QStringLiteral("Пакет: ") + QString::number(packetNo));
        win.RepaintWindow();
        ahead.Extend();
        ahead.TakeNext();
    }

    // Pipe labels, then section labels; the packet number runs on.
    win.SetStep(QStringLiteral("Загрузка - Метки: "));
    win.SetPercent(QStringLiteral("0%"));
    ProcessPending();
    packetNo = LoadLabelPackets(win, pipeLabels, obPipeLab, packetNo, [&] { sectionLabels.AskAfter(0); });

    win.SetStep(QStringLiteral("Загрузка - Метки участков: "));
    win.SetPercent(QStringLiteral("0%"));
    ProcessPending();
    std::optional<TClosingCalls> closing;
    packetNo = LoadLabelPackets(win, sectionLabels, obUchLab, packetNo, [&] { closing.emplace(KonturId, true); });
    if (!closing)
        closing.emplace(KonturId, SchemArrayLength(obUchLab) >= 1);

    // Texts, in one answer.
    {
        TClientDataSet& info = closing->TakeTexts();
        if (const TSchemArrayAccess* texts = Targets().Target(obTxt)) {
            int n = texts->Length();
            if (texts->LoadReserve)
                texts->LoadReserve(info.RecordCount() + n);
            for (info.First(); !info.Eof(); info.Next())
                texts->LoadAddFromRow(n++, info);
        }
        info.Close();
    }

    SwitchFilterOff(schema);
    TrimArraysToFill();

    // End valves of the pipes.
    win.SetStep(QStringLiteral("Загрузка - Запорная арматура:"));
    win.SetPercent(QStringLiteral("0%"));
    win.SetPacket(QString());
    win.RepaintWindow();
    SwitchFilterOff(schema);
    closing->TakeValves();
    {
        const TSchemArrayAccess* pipes = RegisteredSchemArray(obTruba);
        if (!schema.IsEmpty() && !(pipes && pipes->LoadZads))
            qInfo("Scheme load: no pipe array reads end valves; they are skipped");
        TField* id = schema.FieldByName(QStringLiteral("Id"));
        TLoadProgress progress(schema.RecordCount());
        for (schema.First(); !schema.Eof(); schema.Next()) {
            if (pipes && pipes->LoadZads)
                pipes->LoadZads(id->AsInteger(), schema);
            if (progress.Step())
                win.ShowPercent(progress.Text());
        }
    }

    // The rows of the valves are read: their memory goes back with the rest below.
    schema.Close();

    poolAhead.reset();
    // Sorted while the pipes of the channel sections, the slowest of the last answers, may still
    // be on their way: the diameters they give the section labels change no order.
    SortAll();
    if (SchemArrayLength(obUchLab) >= 1)
        if (TClientDataSet* dop = closing->TakeSectionLinks()) {
            ApplyUchParams(*dop);
            dop->Close();
        }
    // The index over the complete arrays, the kinds built side by side, before the first paint
    // asks for them one after another; with it how far the captions reach. The packets were
    // decoded on other threads, whose freed memory the objects made here cannot take: it goes
    // back to the system meanwhile, on a thread of its own.
    {
        std::jthread trim([] { malloc_trim(0); });
        BuildPaintIndexes();
    }
}

std::vector<TLinks> GroupUchParams(TClientDataSet& ds, int IspDiam)
{
    static const std::array<std::pair<const char*, const char*>, 3> kDiamFields = {
        std::pair {"DiamV_P", "DiamV_O"}, std::pair {"DiamU_P", "DiamU_O"}, std::pair {"DiamN_P", "DiamN_O"}};
    TField* link = ds.FieldByName(QStringLiteral("LinkId"));
    TField* net = ds.FieldByName(QStringLiteral("IdNetwork"));
    TField* sign = ds.FieldByName(QStringLiteral("cSign"));
    TField* diamP = nullptr;
    TField* diamO = nullptr;
    if (IspDiam >= 0 && IspDiam <= 2) {
        diamP = ds.FieldByName(QString::fromLatin1(kDiamFields[std::size_t(IspDiam)].first));
        diamO = ds.FieldByName(QString::fromLatin1(kDiamFields[std::size_t(IspDiam)].second));
    }

    std::vector<TLinks> links;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        TLoadedUchPipe pipe;
        if (diamP) {
            pipe.DiamP = diamP->AsString();
            pipe.DiamO = diamO->AsString();
        }
        const int linkId = link->AsInteger();
        const int netId = net->AsInteger();
        if (links.empty() || links.back().Id != linkId) {
            links.push_back(TLinks {linkId, {}});
        }
        TLoadedUchNets& nets = links.back().Nets;
        if (nets.empty() || nets.back().Id != netId)
            nets.push_back(TLoadedUchNet {netId, sign->AsString(), {}});
        nets.back().Pipes.push_back(pipe);
    }
    return links;
}

void LoadUchParams(int KonturId)
{
    TClientDataSet& dop = DataSet(&TDm::cdsDop);
    int kontur = KonturId;
    dop.Close();
    LoadCalls::SectionLinks(Connection(), kontur);
    dop.Open();
    ApplyUchParams(dop);
}

namespace {

void ApplyUchParams(TClientDataSet& dop)
{
    const std::vector<TLinks> links = GroupUchParams(dop, ParamSet.Tables.IspDiam);
    const TSchemArrayAccess* labels = RegisteredSchemArray(obUchLab);
    if (!labels || !labels->LoadLinksDiams) {
        if (!links.empty())
            qInfo("Scheme load: no section-label array takes diameters; they are skipped");
        return;
    }
    TLinksDiams all;
    all.reserve(links.size());
    for (const TLinks& l : links)
        all.emplace_back(l.Id, &l.Nets);
    labels->LoadLinksDiams(all);
}

} // namespace

void LoadPipeValves(int ChamberId)
{
    ShowWait();
    struct THide
    {
        ~THide() { HideWait(); }
    } hide;
    TClientDataSet& ds = DataSet(&TDm::cdsSpisok);
    int chamber = ChamberId;
    ds.Close();
    LoadCalls::ChamberValves(Connection(), chamber);
    ds.Open();
    const TSchemArrayAccess* pipes = RegisteredSchemArray(obTruba);
    if (!pipes || !pipes->LoadZads) {
        if (!ds.IsEmpty())
            qInfo("Valve reload: no pipe array reads end valves; nothing changes");
        return;
    }
    TField* id = ds.FieldByName(QStringLiteral("Id"));
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const int pipeId = id->AsInteger();
        if (pipes->LoadZads(pipeId, ds)) {
            if (TSchemObject* pipe = pipes->FindById(pipeId))
                pipe->UpdateAllWindows(nullptr);
        }
    }
}

void LoadObjectsInfo(const QString& IdList)
{
    TClientDataSet& dop = DataSet(&TDm::cdsDop);
    dop.Close();
    LoadCalls::ObjectsGraphics(Connection(), IdList);
    dop.Open();
    TField* tip = dop.FieldByName(QStringLiteral("Tip"));
    TField* id = dop.FieldByName(QStringLiteral("Id"));
    for (dop.First(); !dop.Eof(); dop.Next()) {
        const TObjType kind = LoaderKindOfTip(tip->AsInteger());
        if (kind == obNil || !IsSchemArrayRegistered(kind))
            continue;
        if (TSchemObject* obj = SchemArrayFind(kind, id->AsInteger())) {
            LoadGraphicRow(*obj, dop);
            // It may stand elsewhere now: the indexes over the arrays refile it.
            NoteSchemGeometryChange(obj, obj->ArrayId());
        }
    }
}

void ShowLoading()
{
    if (IUnderlayListsClearer* lists = FindService<IUnderlayListsClearer>())
        lists->ClearUnderlayLists();
    TLoadingWindow win;
    win.SetPacket(QStringLiteral("Загрузка..."));
    win.RepaintWindow();
    ProcessPending();
}
