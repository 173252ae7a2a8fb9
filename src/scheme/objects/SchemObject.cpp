/*
 * Gives scheme objects their common behaviour: pooled memory, reference counting, painting in the
 * open windows, editing by mouse and keys, and deleting, cancelling and saving through the server.
 * A mouse message enters MessageHandler, which filters it by mode, visibility and hit test and
 * passes it to the Do methods. A change of geometry has to follow the invalidation of the old
 * place, because that place is computed from the current rectangle. EditorState, ParamSet and the
 * active network are shared by the objects, and windows and arrays are reached through services
 * that may be absent.
 */
#include "scheme/objects/SchemObject.h"

#include "platform/core/LargeBlocks.h"
#include "platform/core/Rounding.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/RemoteError.h"
#include "platform/ui/Dialogs.h"
#include "schemdefs/EditorState.h"
#include "scheme/objects/FoundMarker.h"
#include "scheme/objects/PaintState.h"
#include "scheme/objects/RowGateway.h"
#include "scheme/objects/SchemCalls.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"
#include "shell/RequestForm.h"
#include "shell/WaitForm.h"

#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <QStringList>
#include <QtDebug>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <vector>

namespace {

// Blocks of the objects' sizes rounded up to 16 bytes, carved from 64 KiB chunks and kept on
// one free list per size. A scheme holds objects of a couple of dozen classes, so a handful
// of lists serve every load; freed blocks wait for the next load instead of going back to
// the heap. Larger sizes go to the heap directly. The chunks are cut one after another from
// large blocks in huge pages: a town's objects take well over a hundred megabytes new to the
// process, whose first touch page by page would cost more than filling them.
class TObjectPool
{
public:
    static constexpr std::size_t kGrain = 16;
    static constexpr std::size_t kMaxPooled = 1024;

    void* Allocate(std::size_t size)
    {
        // Deallocate makes the same test, so a block must be given back with the size it was asked
        // for; otherwise it would end up on the wrong list or in the heap.
        if (size > kMaxPooled)
            return ::operator new(size);
        // The class is the size in grains, rounded up: 40 bytes give (40 + 15) / 16 = 3, a block
        // of 48 bytes.
        const std::size_t cls = (size + kGrain - 1) / kGrain;
        std::lock_guard lock(fMutex);
        // A reference to the list's head, so the blocks Refill pushes are seen through it without
        // another lookup.
        TFree*& head = fFree[cls];
        if (!head)
            Refill(cls);
        TFree* block = head;
        head = block->Next;
        return block;
    }

    void Deallocate(void* p, std::size_t size)
    {
        if (size > kMaxPooled) {
            ::operator delete(p);
            return;
        }
        const std::size_t cls = (size + kGrain - 1) / kGrain;
        std::lock_guard lock(fMutex);
        // The link is written into the freed block itself, so the lists need no memory of their
        // own. The next request of this class gets this block first.
        auto* block = static_cast<TFree*>(p);
        block->Next = fFree[cls];
        fFree[cls] = block;
    }

private:
    // Lies over the start of a free block; the smallest block, 16 bytes, has room for the pointer.
    struct TFree
    {
        TFree* Next;
    };
    static constexpr std::size_t kChunk = 64 * 1024;

    // Cuts one chunk into blocks of a single class. The caller must hold fMutex. For class 3 a
    // chunk yields 65536 / 48 = 1365 blocks and leaves 16 bytes unused.
    void Refill(std::size_t cls)
    {
        const std::size_t blockSize = cls * kGrain;
        if (fBlockLeft < kChunk) {
            // A block touched beforehand is preferred; without one the load allocates here and
            // meets the untouched pages itself.
            if (!fReady.empty()) {
                fBlock = fReady.back();
                fReady.pop_back();
            } else {
                fBlock = static_cast<char*>(AllocLarge(kHugePageBytes));
                if (!fBlock)
                    throw std::bad_alloc();
            }
            fBlockLeft = kHugePageBytes;
            // A block has just been used up, so the thread is woken to check whether it should
            // make another.
            if (fAhead > 0)
                fWake.notify_one();
        }
        char* chunk = fBlock;
        fBlock += kChunk;
        fBlockLeft -= kChunk;
        // The bound keeps a last partial block out. Blocks are pushed on the front, so the highest
        // addresses are handed out first.
        for (std::size_t off = 0; off + blockSize <= kChunk; off += blockSize) {
            auto* block = reinterpret_cast<TFree*>(chunk + off);
            block->Next = fFree[cls];
            fFree[cls] = block;
        }
    }

    // A thread of the pool's own keeps blocks touched ahead (RunAhead): the system's clearing of
    // the new memory then takes place beside the load instead of within it.
    void TouchAhead()
    {
        // The loop has no exit, which is why RunAhead detaches the thread and the pool it works on
        // must not be destroyed.
        std::unique_lock lock(fMutex);
        for (;;) {
            // With fAhead at 0 the condition cannot hold, so the thread sleeps until RunAhead
            // turns it on again.
            fWake.wait(lock, [this] { return fReady.size() < fAhead; });
            // Allocating and touching take time, so they run without the lock and objects can be
            // allocated meanwhile.
            lock.unlock();
            auto* block = static_cast<char*>(AllocLarge(kHugePageBytes));
            if (block) {
                // One write in every 4096 bytes makes the system provide that page; volatile keeps
                // the compiler from dropping writes whose value is not read.
                for (std::size_t off = 0; off < kHugePageBytes; off += 4096)
                    static_cast<volatile char*>(block)[off] = 0;
            }
            lock.lock();
            // fAhead may have changed while the lock was off, so a block no longer wanted is given
            // back. After a failed allocation fAhead drops to 0, which puts the thread to sleep
            // instead of letting it retry at once.
            if (!block || fReady.size() >= fAhead) {
                FreeLarge(block, kHugePageBytes);
                if (!block)
                    fAhead = 0;
                continue;
            }
            fReady.push_back(block);
        }
    }

public:
    // Turning it on starts the thread the first time and wakes it later. Turning it off frees the
    // ready blocks that are still uncut; memory already cut into chunks stays with the pool.
    void RunAhead(bool on)
    {
        std::lock_guard lock(fMutex);
        fAhead = on ? kAheadBlocks : 0;
        // Tested and set under the lock, so two callers cannot start two threads.
        if (on && !fToucherStarted) {
            std::thread([this] { TouchAhead(); }).detach();
            fToucherStarted = true;
        }
        if (!on) {
            for (char* block : fReady)
                FreeLarge(block, kHugePageBytes);
            fReady.clear();
        }
        fWake.notify_one();
    }

private:
    static constexpr std::size_t kAheadBlocks = 4;

    std::mutex fMutex;
    // Indexed by class: 1024-byte blocks use entry 64, hence the one entry more than the division
    // gives.
    TFree* fFree[kMaxPooled / kGrain + 1] = {};
    char* fBlock = nullptr; // the rest of the block chunks are cut from
    std::size_t fBlockLeft = 0;
    std::condition_variable fWake;
    std::vector<char*> fReady; // touched blocks not yet cut
    std::size_t fAhead = 0; // how many the thread keeps ready
    bool fToucherStarted = false;
};

TObjectPool& ObjectPool()
{
    // Never destroyed: objects released during static destruction still return here.
    static auto* pool = new TObjectPool();
    return *pool;
}

// Virtual-key codes of the keys that move an object.
enum : quint16 {
    VK_LEFT = 37,
    VK_UP = 38,
    VK_RIGHT = 39,
    VK_DOWN = 40,
    VK_A = 65,
    VK_D = 68,
    VK_S = 83,
    VK_W = 87,
};

const QString kSaveDependsError = QStringLiteral("Ошибка сохранения! Необходимо перезагрузить комплекс!");
const QString kCancelDependsError = QStringLiteral("Ошибка отмены изменений! Необходимо перезагрузить комплекс!");

// Without the window service the list is empty, so the loops that invalidate and paint simply have
// nothing to do.
QList<ISchemWindow*> OpenWindows()
{
    if (ISchemWindows* w = FindService<ISchemWindows>())
        return w->OpenWindows();
    return {};
}

// The ids of the dependents' lines as the reload of listed objects takes them, "(12,40)";
// empty without lines.
QString DependLineIds(const TDependsArr& depends)
{
    // Dependents whose line cannot be found are left out. A line bound twice is listed twice.
    QStringList ids;
    if (ISchemArrays* arrays = FindService<ISchemArrays>()) {
        for (const TDepend& d : depends)
            if (TSchemObject* line = arrays->DependLine(d))
                ids << QString::number(line->Id());
    }
    return ids.isEmpty() ? QString() : QLatin1Char('(') + ids.join(QLatin1Char(',')) + QLatin1Char(')');
}

// Reloads the listed lines from the server; throws as the server call does.
void ReloadLines(const QString& ids)
{
    ISchemArrays* arrays = FindService<ISchemArrays>();
    if (arrays && !ids.isEmpty())
        arrays->LoadObjectsInfo(ids);
}

// The callers use the result without a test, so a missing module has to end in an exception here.
TDm* DataModule()
{
    if (!Dm)
        throw EDataSetError(QStringLiteral("Модуль данных не создан"));
    return Dm;
}

// A scheme rectangle scaled by a zoom factor and shifted by scroll positions, each side
// rounded.
TIntRect ScreenRect(const TIntRect& r, double s, int h, int v)
{
    // Every object a repaint meets passes here: the corners are rounded a pair at a time.
    TIntRect out;
    // The scroll position is taken off before rounding: Left 100 at zoom 0.5 with h = 20 gives 30.
    RoundHalfEvenPair(r.Left * s - h, r.Top * s - v, out.Left, out.Top);
    RoundHalfEvenPair(r.Right * s - h, r.Bottom * s - v, out.Right, out.Bottom);
    return out;
}

} // namespace

// Tells whether any array still owes its objects new positions; the two functions below keep it in
// step with the list.
bool gArrayIdsStale = false;

namespace {

// The list holds plain pointers and owns nothing, so an array has to take itself off before it is
// destroyed. Being local to the function, it is built at first use.
std::vector<IStaleArrayIds*>& StaleArrays()
{
    static std::vector<IStaleArrayIds*> arrays;
    return arrays;
}

} // namespace

void NoteArrayIdsStale(IStaleArrayIds& array)
{
    std::vector<IStaleArrayIds*>& arrays = StaleArrays();
    // An array may report itself again and again and is still listed once.
    if (std::find(arrays.begin(), arrays.end(), &array) == arrays.end())
        arrays.push_back(&array);
    gArrayIdsStale = true;
}

void NoteArrayIdsSettled(IStaleArrayIds& array)
{
    std::vector<IStaleArrayIds*>& arrays = StaleArrays();
    arrays.erase(std::remove(arrays.begin(), arrays.end(), &array), arrays.end());
    // The flag stays up while another array is still waiting.
    gArrayIdsStale = !arrays.empty();
}

// Finds the current position without renumbering anything: each stale array is asked in turn, a
// negative answer means the object is not its own, and the stored number is used when none claims
// it. fArrayId itself is left unchanged.
int TSchemObject::OwedArrayId() const
{
    for (const IStaleArrayIds* array : StaleArrays()) {
        const int pos = array->CurrentArrayId(*this, fArrayId);
        if (pos >= 0)
            return pos;
    }
    return fArrayId;
}

void TSchemObject::TakeArrayIdNow(int v)
{
    // Pending renumbering is finished first, so that it cannot later overwrite the number set
    // here.
    SettleArrayIds();
    fArrayId = v;
}

// The list shrinks during the calls, so the last entry is taken afresh each time instead of
// iterating. An array that settles without calling NoteArrayIdsSettled would keep this loop
// running forever.
void SettleArrayIds()
{
    // Each array takes itself off the list as it settles.
    while (!StaleArrays().empty())
        StaleArrays().back()->SettleArrayIds();
}

// ---------------------------------------------------------------------------------------
// Messages

quint32 KeyStateFromQt(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    // The handlers compare most of these masks for equality, so an extra button or key held down
    // makes a combination a different one. Alt and the other modifiers are not carried over.
    quint32 k = 0;
    if (buttons & Qt::LeftButton)
        k |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        k |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        k |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier)
        k |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        k |= MK_CONTROL;
    return k;
}

qint32 TObjMessage::LParam() const
{
    // Y goes into the high 16 bits and X into the low ones: X = -5, Y = 3 gives 0x0003FFFB. The
    // casts through quint16 keep a negative X from spilling into Y's half.
    return static_cast<qint32>(quint32(quint16(X)) | (quint32(quint16(Y)) << 16));
}

void TObjMessage::SplitLParam(qint32 lParam, int& x, int& y)
{
    // The cast to qint16 brings the sign back: 0xFFFB becomes -5 again.
    x = qint16(quint32(lParam) & 0xFFFF);
    y = qint16(quint32(lParam) >> 16);
}

// ---------------------------------------------------------------------------------------
// Life

struct TSchemObject::TRareFields
{
    // Left unset for the value "0", which is what MUID() returns then, so an object with the
    // default needs no entry in the table.
    std::optional<QString> MUID;
    TDependsArr Depends;
};

// A new object belongs to the contour, layer and network that are active when it is created.
TSchemObject::TSchemObject() : fIdKontur(ActiveKontur.Id), fIdLayer(ActiveLayerId), fIdNetwork(ActiveNetwork.Id)
{
    NoteSchemGeometryChange(this, ArrayId());
}

TSchemObject::~TSchemObject()
{
    // The position it last had: an object that left its array is not renumbered with it, and
    // asking would renumber the array for an object no longer in it.
    NoteSchemGeometryChange(this, fArrayId);
    // The entry is found by the object's address, which the pool hands out again, so it must not
    // outlive the object.
    if (fHasRare)
        TRareTable::Drop(this);
}

void TSchemObject::AddRef()
{
    ++fRefCount;
}

// The last release deletes the object, so a caller without another reference must not touch it
// afterwards. A count already at zero is logged and nothing is deleted.
void TSchemObject::Release()
{
    if (fRefCount <= 0) {
        qWarning("Scheme object %d released once too often", fId);
        return;
    }
    if (--fRefCount == 0)
        delete this;
}

// Makes the table entry at the first call, so it is meant for writing; readers test fHasRare first
// and use a default, which keeps ordinary objects out of the table.
TSchemObject::TRareFields& TSchemObject::Rare()
{
    if (!fHasRare) {
        fHasRare = true;
        return TRareTable::Make(this);
    }
    return TRareTable::Of(this);
}

// Called after a field has been cleared. The entry goes once both the MUID is unset and the
// dependents are empty, and any reference into it ends with it.
void TSchemObject::DropRareIfEmpty()
{
    if (!fHasRare)
        return;
    const TRareFields& r = TRareTable::Of(this);
    if (!r.MUID && r.Depends.isEmpty()) {
        TRareTable::Drop(this);
        fHasRare = false;
    }
}

// The result refers to the table entry or to a shared "0"; copy it if it has to survive a later
// SetMUID.
const QString& TSchemObject::MUID() const
{
    static const QString none = QStringLiteral("0");
    if (!fHasRare)
        return none;
    const TRareFields& r = TRareTable::Of(this);
    return r.MUID ? *r.MUID : none;
}

void TSchemObject::SetMUID(const QString& v)
{
    // Setting "0" removes a stored value instead of storing one, and may remove the whole entry.
    if (v == QLatin1String("0")) {
        if (fHasRare)
            TRareTable::Of(this).MUID.reset();
        DropRareIfEmpty();
    } else {
        Rare().MUID = v;
    }
}

void* TSchemObject::operator new(std::size_t size)
{
    return ObjectPool().Allocate(size);
}

void TSchemObject::operator delete(void* p, std::size_t size)
{
    ObjectPool().Deallocate(p, size);
}

void TSchemObject::PoolRunsAhead(bool on)
{
    ObjectPool().RunAhead(on);
}

void TSchemObject::KillMe()
{
    // The current index is cleared before the release, since the object may be gone after it.
    EditorState.SetCurIndex(-1);
    Release();
}

const TDependsArr& TSchemObject::depends() const
{
    static const TDependsArr empty;
    return fHasRare ? TRareTable::Of(this).Depends : empty;
}

// Creates the entry even if nothing is then added, so FindDepends calls it just for a list that is
// not empty.
TDependsArr& TSchemObject::MutableDepends()
{
    return Rare().Depends;
}

// The lookup goes by type and id but the comparison by address: if a reload has put a new object
// under the same id, the old one counts as gone.
bool TSchemObject::StillLoaded() const
{
    if (fIsDeleted)
        return false;
    // A new object has no id to be found by; the caller's reference keeps it alive.
    if (fId < 0)
        return true;
    ISchemArrays* arrays = FindService<ISchemArrays>();
    if (!arrays)
        return true;
    return arrays->FindObject(fObjType, fId) == this;
}

// ---------------------------------------------------------------------------------------
// Repainting

void TSchemObject::ClearPlaceNow(ISchemWindow* Sender)
{
    // Painting is off while the window updates at once, so the place is redrawn without this
    // object. With a null Sender the open windows are invalidated but none is forced to update.
    fCanPaint = false;
    ClearPlace(Sender);
    if (Sender)
        Sender->UpdateNow();
    fCanPaint = true;
}

// The old place is invalidated before the change runs, because afterwards GetRect describes the
// new one.
void TSchemObject::RedrawAround(const std::function<void()>& change)
{
    fCanPaint = false;
    ClearPlace(nullptr);
    change();
    fCanPaint = true;
    PaintAllWindows(nullptr);
}

// Turns pixels into scheme units by the zoom in percent: at 50, a drag of 10 pixels moves the
// object by 20. The plain left button moves freely, Shift along X, and the remaining case along Y.
void TSchemObject::DragWithDepends(double dx, double dy, double s, bool left, bool shift)
{
    if (left)
        MoveWithDepends(dx / s * 100, dy / s * 100);
    else if (shift)
        MoveWithDepends(dx / s * 100, 0);
    else
        MoveWithDepends(0, dy / s * 100);
}

// Must come before the change it makes room for, and Repaint after it; between the two the object
// does not paint.
void TSchemObject::Erase()
{
    fCanPaint = false;
    ClearPlace(nullptr);
}

void TSchemObject::Repaint()
{
    fCanPaint = true;
    PaintAllWindows(nullptr);
}

void TSchemObject::PaintOnWindow(ISchemWindow* Form)
{
    if (!Form || !fCanPaint)
        return;
    PaintIntoWindow(Form,
        [&](QPainter& p) { Paint(p, Form->dScale(), Form->HorzPos(), Form->VertPos(), Form->ClipR(), opmScreen); });
}

// Marks the place for redrawing but draws nothing itself. Sender is the one window concerned; null
// means every open window.
void TSchemObject::ClearPlace(ISchemWindow* Sender)
{
    NoteSchemGeometryChange(this, ArrayId());
    if (Sender) {
        InvalidateOnForm(Sender);
        return;
    }
    for (ISchemWindow* w : OpenWindows())
        InvalidateOnForm(w);
}

// Here Sender is the window to leave out, the opposite of its part in ClearPlace; null leaves out
// none.
void TSchemObject::PaintAllWindows(ISchemWindow* Sender)
{
    for (ISchemWindow* w : OpenWindows())
        if (w != Sender)
            PaintOnWindow(w);
}

void TSchemObject::UpdateAllWindows(ISchemWindow* Sender)
{
    NoteSchemGeometryChange(this, ArrayId());
    for (ISchemWindow* w : OpenWindows()) {
        if (w == Sender)
            continue;
        // Painting is off just for the invalidation and back on before UpdateNow, so that the
        // update can draw the object.
        fCanPaint = false;
        InvalidateOnForm(w);
        fCanPaint = true;
        w->UpdateNow();
    }
}

void TSchemObject::InvalidateOnForm(ISchemWindow* Form)
{
    if (!Form)
        return;
    TIntRect r = ScreenRect(GetRect(), Form->dScale(), Form->HorzPos(), Form->VertPos());
    // The margin covers pixels drawn just outside the rounded rectangle, such as part of a wide
    // outline.
    r.Left -= 2;
    r.Top -= 2;
    r.Right += 2;
    r.Bottom += 2;
    Form->Invalidate(r, true);
}

bool ScreenRectMeets(const TIntRect& r, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR)
{
    return RectsOverlap(ScreenRect(r, Scale, HorzPos, VertPos), ClipR);
}

// An object that is not ready counts as in view. The two questions to TPaintRun come first because
// a yes spares computing and scaling the rectangle.
bool TSchemObject::IsInView(int HorzPos, int VertPos, const TIntRect& ClipR, float Scale)
{
    if (!fIsReady || TPaintRun::KnownInView(this) || TPaintRun::AllInView(fObjType, HorzPos, VertPos, ClipR, Scale))
        return true;
    return ScreenRectMeets(GetRect(), Scale, HorzPos, VertPos, ClipR);
}

void TSchemObject::DrawSelFrame(ISchemWindow* Form)
{
    if (!Form)
        return;
    const TIntRect r = GetRect();
    const int h = Form->HorzPos();
    const int v = Form->VertPos();
    PaintIntoWindow(Form, [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, false);
        // In XOR a second call with the same rectangle and scroll position removes the frame
        // again.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        QPen pen(QColor(255, 255, 0), 0, Qt::DotLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush); // a black brush leaves everything as it is in XOR
        // The outline runs from Left to Right - 1 and from Top to Bottom - 1.
        p.drawRect(QRect(r.Left - h, r.Top - v, r.Right - r.Left - 1, r.Bottom - r.Top - 1));
    });
}

void TSchemObject::ShowMe(ISchemWindow* Sender)
{
    TObjPoint::Start(Sender, GetRect(), 5, 2);
}

// ---------------------------------------------------------------------------------------
// Setters

void TSchemObject::SetAngle(double Value)
{
    Erase();
    fAngle = WrappedAngle(Value);
    Repaint();
}

// Takes off or adds a single turn: 365 becomes 5 and -365 becomes -5, while 360 and -360 stay as
// they are.
double TSchemObject::WrappedAngle(double Value)
{
    if (Value > 360)
        return Value - 360;
    if (Value < -360)
        return Value + 360;
    return Value;
}

bool TSchemObject::ShowsSelection(TObjPaintMode mode) const
{
    return fIsSelected && !(mode == opmPrint && ParamSet.PrintOpt.PrintSel);
}

// The dependents are looked up again on leaving the edit as well as on entering it; Cancel relies
// on this.
void TSchemObject::SetInEdit(bool Value)
{
    fInEdit = Value;
    FindDepends();
}

void TSchemObject::SetObjMode(TObjMode Value)
{
    // Setting the same mode again causes no redraw.
    if (Value == fObjMode)
        return;
    Erase();
    fObjMode = Value;
    Repaint();
}

void TSchemObject::SetIsSelected(bool Value)
{
    if (Value == fIsSelected)
        return;
    // Hidden objects cannot be selected, but a selection can be removed from one. Nothing is
    // redrawn here; the caller has to invalidate the place.
    if (!Value || IsVisible())
        fIsSelected = Value;
}

// A negative colour means "leave as it is", so a caller can change some of the four and keep the
// rest.
void TSchemObject::UpdateColors(TColor Border, TColor Bgnd, TColor EDITBorder, TColor EDITBgnd)
{
    if (Border >= 0)
        fColBorder = Border;
    if (Bgnd >= 0)
        fColBgnd = Bgnd;
    if (EDITBorder >= 0)
        fColEditBorder = EDITBorder;
    if (EDITBgnd >= 0)
        fColEditBgnd = EDITBgnd;
}

// The old list is dropped before any test, so with automatic binding off, for a type outside
// NodeTypes or without arrays the object ends up with no dependents.
void TSchemObject::FindDepends()
{
    if (fHasRare)
        TRareTable::Of(this).Depends.clear();
    DropRareIfEmpty();
    if (!ParamSet.AutoUsels || !NodeTypes.Contains(fObjType))
        return;
    ISchemArrays* arrays = FindService<ISchemArrays>();
    if (!arrays)
        return;
    TDependsArr found = arrays->FindDepends(*this);
    if (!found.isEmpty())
        MutableDepends() = std::move(found);
}

// ---------------------------------------------------------------------------------------
// Geometry

void TSchemObject::OffsetObj(float X, float Y)
{
    // Moves this object alone; the lines bound to it stay. The old place is invalidated before the
    // coordinates change.
    ClearPlace(nullptr);
    fXo += X;
    fYo += Y;
    PaintAllWindows(nullptr);
}

// Shifts the object and the bound ends of its lines by the same distance. The object itself is not
// redrawn here: DoMouseMove paints it before and after the drag step.
void TSchemObject::MoveWithDepends(double dX, double dY)
{
    NoteSchemGeometryChange(this, ArrayId());
    fXo = float(fXo + dX);
    fYo = float(fYo + dY);
    if (depends().isEmpty())
        return;
    ISchemArrays* arrays = FindService<ISchemArrays>();
    if (!arrays)
        return;
    ISchemWindows* windows = FindService<ISchemWindows>();
    ISchemWindow* form = windows ? windows->SchemForm() : nullptr;
    for (const TDepend& d : depends()) {
        TSchemObject* line = arrays->DependLine(d);
        if (!line)
            continue;
        // The line's rectangle changes with its vertex, so the old place has to be invalidated
        // first. The other windows are painted directly afterwards.
        line->InvalidateOnForm(form);
        arrays->MoveDependVertex(d, dX, dY);
        line->PaintAllWindows(form);
    }
}

// The given point stays fixed and distances from it are multiplied: with LeftPoint.X = 100 and sX
// = 0.5, an fXo of 160 becomes 130.
void TSchemObject::ScaleObjLeftPoint(float sX, float sY, TRealPoint LeftPoint)
{
    fXo = LeftPoint.X + (fXo - LeftPoint.X) * sX;
    fYo = LeftPoint.Y + (fYo - LeftPoint.Y) * sY;
}

TRealPoint TSchemObject::LeftPoint()
{
    return {fXo, fYo};
}

bool TSchemObject::InSelectionRect(const TIntRect& R)
{
    // Both corners must lie within R, its edges included, so an object that merely crosses the
    // frame is not taken. R must have Left not above Right and Top not above Bottom, or nothing
    // matches.
    const TIntRect r = GetRect();
    auto inside = [&R](int x, int y) { return R.Left <= x && x <= R.Right && R.Top <= y && y <= R.Bottom; };
    return inside(r.Left, r.Top) && inside(r.Right, r.Bottom);
}

// X and Y are pixels counted from the scheme's origin, so the caller adds the scroll position
// first. The right and bottom edges do not count: at 50 % a rectangle from 100 to 200 covers X
// from 50 to 99.
bool TSchemObject::HitTest(int X, int Y, int Scale)
{
    // At 100 % the screen rectangle is the scheme's: whole numbers times one round to themselves.
    const TIntRect r = Scale == 100 ? GetRect() : ScreenRect(GetRect(), Scale / 100.0, 0, 0);
    return X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom;
}

// Types in AlwaysVisibleTypes show whatever network is active, yet even they are hidden with their
// layer.
bool TSchemObject::IsVisible()
{
    return IsLayerVisible() && (AlwaysVisibleTypes.Contains(fObjType) || fIdNetwork == ActiveNetwork.Id);
}

bool TSchemObject::IsLayerVisible() const
{
    ISchemWindows* windows = FindService<ISchemWindows>();
    return windows ? windows->IsLayerVisible(fIdLayer) : true;
}

bool TSchemObject::IsLocked()
{
    ISchemWindows* windows = FindService<ISchemWindows>();
    return windows ? windows->IsLayerUnlocked(fIdLayer) : true;
}

// Tests whether the object lies wholly within the area and, if so, records the area's id in
// fPriznak; otherwise fPriznak is left at 0.
bool TSchemObject::GetPriznak(TSchemObject& _Area)
{
    fPriznak = 0;
    ISchemWindows* windows = FindService<ISchemWindows>();
    ISchemWindow* form = windows ? windows->SchemForm() : nullptr;
    const double sc = form ? form->dScale() : 1.0;
    const QRegion area = _Area.GetRegion(sc);
    const QRegion own = GetRegion(sc);
    // Joining the object's region to the area leaves the area unchanged exactly when nothing
    // sticks out; an empty region therefore counts as inside.
    if (area.united(own) != area)
        return false;
    fPriznak = _Area.Id();
    return true;
}

int TSchemObject::GetTip() const
{
    const auto i = static_cast<std::size_t>(fObjType);
    // A type beyond the table's end gives 0 instead of reading past it.
    return i < ObjTypeTips.size() ? ObjTypeTips[i] : 0;
}

void TSchemObject::AddVertex(ISchemWindow*, float, float, quint8) {}

// Param is the step in scheme units; up is negative because Y grows downwards. OffsetObj does the
// redrawing, and other keys are ignored.
void TSchemObject::KeyPress(ISchemWindow*, quint16 Key, float Param)
{
    switch (Key) {
    case VK_LEFT:
    case VK_A:
        OffsetObj(-Param, 0);
        break;
    case VK_RIGHT:
    case VK_D:
        OffsetObj(Param, 0);
        break;
    case VK_UP:
    case VK_W:
        OffsetObj(0, -Param);
        break;
    case VK_DOWN:
    case VK_S:
        OffsetObj(0, Param);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------
// Piezometric route

void TSchemObject::ToggleOnWay()
{
    QString cap;
    if (auto* c = dynamic_cast<ICapObject*>(this))
        cap = c->GetCaption();
    // The caption is cut before it is either stored or compared, so that the entry made when
    // switching on can be found when switching off.
    cap = TPezoWay::CutCap(cap);
    Erase();
    if (fOnWay) {
        for (qsizetype i = 0; i < PezoWay.size(); ++i) {
            const TPezoWay& e = PezoWay[i];
            if (e.idObj != fId || e.IdInArr != ArrayId() || e.Tip != fObjType || e.Cap() != cap)
                continue;
            // The last entry is simply removed. One in the middle is overwritten with an empty
            // obNil entry, so the entries after it keep their positions.
            if (i == PezoWay.size() - 1)
                PezoWay.removeLast();
            else
                PezoWay[i] = TPezoWay(0, 0, QString(), obNil);
            break;
        }
    } else {
        PezoWay.append(TPezoWay(fId, ArrayId(), cap, fObjType));
    }
    fOnWay = !fOnWay;
    Repaint();
}

void TSchemObject::DrawWayFlag(QPainter& Cnv, double X, double Y)
{
    const int x = RoundHalfEven(X);
    const int y = RoundHalfEven(Y);
    Cnv.save();
    Cnv.setPen(QPen(QColor(255, 0, 0), 1));
    Cnv.setBrush(QColor(255, 0, 0));
    // The flag stands on the given point: a pole 20 pixels high, with the tip 10 pixels to the
    // right and 14 up.
    const QPoint pts[4] = {{x, y}, {x, y - 20}, {x + 10, y - 14}, {x, y - 8}};
    Cnv.drawPolygon(pts, 4);
    Cnv.restore();
}

// ---------------------------------------------------------------------------------------
// Mouse dispatch

bool TSchemObject::MessageHandler(ISchemWindow* Sender, TObjMessage& Message)
{
    // A Result above zero means another object has already taken the message. The return value
    // tells whether this object accepted it.
    if (Message.Result > 0 || fIsDeleted || !IsVisible())
        return false;
    const TEditModes modes = EditorState.ModeFlags();
    // In emMUID mode messages are left to obNil objects, and while the screen is being moved no
    // object takes them.
    if ((modes.Contains(emMUID) && fObjType != obNil) || modes.Contains(emMoveScreen))
        return false;
    // While one object is edited only it, and the underlay objects, get messages.
    if (EditorState.ObjId > 0 && EditorState.ObjId != fId && fObjType != obNil)
        return false;
    const int x = Message.X;
    const int y = Message.Y;
    // While an object is current it gets the messages without a hit test, so that a drag
    // continues off its outline.
    if (EditorState.ObjIndex() < 0 || (modes.Contains(emMUID) && fObjType == obNil)) {
        // The scroll position turns window coordinates into those HitTest expects. Without a
        // window neither scroll nor zoom is known, so the test fails.
        if (!Sender || !HitTest(x + Sender->HorzPos(), y + Sender->VertPos(), Sender->Scale()))
            return false;
    }
    // The object just reports that it was hit; the message, its Result included, stays untouched.
    if (EditorState.Operation() == opGetGeom)
        return true;

    // A passport or a question may run inside; the object outlives it whatever the arrays do.
    TObjRef self(this);
    const bool selecting = modes.Contains(emSelect) || modes.Contains(emGroupEdit);
    // Used on both press and release to find the vertex under the pointer; a negative CurVertex
    // means none, and the cursor shows which it is.
    auto pickVertex = [&] {
        if (!HasVisibleVertices() || EditorState.ObjType() == obTxt)
            return;
        CurVertex = InVertex(Sender, x, y);
        if (Sender)
            Sender->SetCursor(CurVertex >= 0 ? Qt::CrossCursor : Qt::ArrowCursor);
    };

    switch (Message.Msg) {
    case TMouseMsg::MouseMove:
        if (fIsReady && !selecting) {
            // The message is copied into DoMouseMove, so it is marked as used here; Result then
            // makes other objects refuse it.
            DoMouseMove(Sender, Message);
            Message.Result = 1;
            Message.Msg = TMouseMsg::Null;
        }
        break;
    case TMouseMsg::LButtonDown: {
        Message.Result = 1;
        const TOper op = EditorState.Operation();
        // Adding a vertex does not end the press: it goes on below, where the vertex under the
        // pointer is picked.
        if (op == opAddPointE || op == opAddPointB || op == opAddPointEdge)
            AddVertex(Sender, float(x), float(y), quint8(Message.WParam & 0xFF));
        // Dividing ends the press here, so no drag starts and the last mouse position stays as it
        // was.
        if (op == opDevideUch && modes.Contains(emEditor) && (fObjType == obTruba || fObjType == obKanal)) {
            DevideByPress(Sender, Message.LParam(), DevideTip);
            if (ISchemEditorTools* tools = FindService<ISchemEditorTools>())
                tools->PaletteUpdateStatus();
            break;
        }
        // Needs exactly Ctrl and the left button. With route building off the press continues as
        // an ordinary one.
        if (Message.WParam == (MK_LBUTTON | MK_CONTROL) && WayTypes.Contains(fObjType)) {
            ISchemEditorTools* tools = FindService<ISchemEditorTools>();
            if (tools && tools->RouteBuildingOn()) {
                ToggleOnWay();
                break;
            }
        }
        // Set before the press is handled, since the next move measures its step from this point.
        LastMouseX = x;
        LastMouseY = y;
        pickVertex();
        DoLButtonDown(Sender, Message);
        break;
    }
    case TMouseMsg::LButtonUp:
        Message.Result = 1;
        pickVertex();
        // Pipes and channels get the release even when not ready. The flag is set after the test,
        // so the release that makes another object ready is not passed on to it.
        if ((fIsReady || fObjType == obTruba || fObjType == obKanal) && !selecting)
            DoLButtonUp(Sender);
        fIsReady = true;
        break;
    case TMouseMsg::RButtonDown:
        DoRButtonDown(Sender, Message);
        break;
    case TMouseMsg::RButtonUp:
        DoRButtonUp(Sender, Message);
        break;
    default:
        break;
    }
    return true;
}

void TSchemObject::DoLButtonDown(ISchemWindow* Sender, TObjMessage Message)
{
    const TEditModes modes = EditorState.ModeFlags();
    if (modes.Contains(emInfo)) {
        // The object is current while its information is shown, and no object is afterwards,
        // whether or not this one offers any.
        if (IsVisible())
            EditorState.SetCurIndex(ArrayId());
        if (auto* info = dynamic_cast<IObjInfo*>(this)) {
            TObjRef self(this);
            info->GetInfo();
        }
        EditorState.SetCurIndex(-1);
        return;
    }
    if (modes.Contains(emDelete)) {
        // A click in delete mode has no effect on these types; the others go on to the questions
        // in DeleteObj.
        if (fObjType == obPotr || fObjType == obKotel || fObjType == obCTP || fObjType == obReservuar)
            return;
        DeleteObj(true);
        return;
    }
    if (!modes.Contains(emEditor))
        return;

    // The first press takes the object into editing, so its id, type and index go into EditorState
    // before SetInEdit looks up the dependents. Consumers, boiler houses and CTPs are not taken
    // this way.
    if (EditorState.ObjIndex() < 0) {
        if (fObjType == obPotr || fObjType == obKotel || fObjType == obCTP)
            return;
        fIsReady = false;
        EditorState.ObjId = fId;
        EditorState.SetObjType(fObjType);
        EditorState.SetCurIndex(ArrayId());
        fObjMode = omMove;
        fIsReady = true;
        SetInEdit(true);
        PaintOnWindow(Sender);
        UpdateAllWindows(Sender);
    }
    // Relies on the order of TObjMode: the modes before omDevide are those edited with the rubber
    // band. DoLButtonUp makes the matching test.
    if (fObjMode < omDevide) {
        if (fIsReady) {
            // The rubber band: the object leaves the scheme image and is drawn in XOR over it,
            // so that the moves can erase and redraw it.
            fXorPaint = true;
            ClearPlaceNow(Sender);
        }
        // This first XOR drawing is the one the first step of DoMouseMove wipes out.
        PaintOnWindow(Sender);
    } else if (fObjMode == omDevide && EditorState.ObjType() == obPotr) {
        // The dividing line starts as a point, with both ends where the button went down.
        if (Sender)
            Sender->DevideLine() = {Message.X, Message.Y, Message.X, Message.Y};
    }
}

void TSchemObject::DoLButtonUp(ISchemWindow* Sender)
{
    if (!EditorState.ModeFlags().Contains(emEditor) || EditorState.ObjIndex() < 0 || fObjMode >= omDevide)
        return;
    // XOR must be off before the place is cleared and painted, so that the object returns to the
    // image in its normal colours.
    fXorPaint = false;
    ClearPlaceNow(Sender);
    PaintOnWindow(Sender);
}

void TSchemObject::DoRButtonDown(ISchemWindow* Sender, TObjMessage& Message)
{
    const TEditModes modes = EditorState.ModeFlags();
    // Exactly Ctrl and the right button toggle the selection; any other mask goes on to the
    // ordinary right press below.
    if (modes.Contains(emSelect) && Message.WParam == (MK_RBUTTON | MK_CONTROL)) {
        if (modes.Contains(emGroupEdit)) {
            ISchemEditorTools* tools = FindService<ISchemEditorTools>();
            if (tools && tools->GroupOperationsPending()) {
                ShowMessageBox(QStringLiteral("Сперва завершите операции группового редактирования!"));
                return;
            }
        }
        bool toggled = false;
        if (fIsSelected) {
            SetIsSelected(false);
            toggled = true;
        } else if (!ParamSet.SelCurrKont || fIdKontur == ActiveKontur.Id) {
            SetIsSelected(true);
            toggled = true;
        }
        if (toggled)
            Message.Result = 1;
        // SetIsSelected does not redraw, so the place is invalidated here.
        ClearPlace(nullptr);
        if (ISchemArrays* arrays = FindService<ISchemArrays>())
            arrays->FillOpersAll();
        return;
    }
    Message.Result = 1;
    if (modes.Contains(emInfo)) {
        if (auto* info = dynamic_cast<IObjInfo*>(this)) {
            TObjRef self(this);
            info->GetHintInfo();
        }
        return;
    }
    LastMouseX = Message.X;
    LastMouseY = Message.Y;
}

void TSchemObject::DoRButtonUp(ISchemWindow* Sender, TObjMessage& Message)
{
    Message.Result = 1;
    // The menu opens just in the editor, with no object being edited and no button or key still
    // held.
    if (EditorState.ModeFlags().Contains(emEditor) && EditorState.ObjIndex() < 0 && Message.WParam == 0 && Sender)
        Sender->PopupZBufMenu(ArrayId(), fObjType);
}

void TSchemObject::DoMouseMove(ISchemWindow* Sender, TObjMessage Message)
{
    // Exact comparison leaves three combinations that drag; any other move returns without
    // changing the object.
    const quint32 k = Message.WParam;
    const bool left = k == MK_LBUTTON;
    const bool shift = k == (MK_LBUTTON | MK_SHIFT);
    const bool ctrl = k == (MK_LBUTTON | MK_CONTROL);
    if (!left && !shift && !ctrl)
        return;
    const int x = Message.X;
    const int y = Message.Y;
    const double dx = x - LastMouseX;
    const double dy = y - LastMouseY;
    const double s = Sender ? Sender->Scale() : 100;
    if (fObjMode == omMove || fObjMode == omVertex) {
        PaintOnWindow(Sender); // XOR: off
        DragWithDepends(dx, dy, s, left, shift);
        PaintOnWindow(Sender); // XOR: on at the new place
    } else if (fObjMode == omRotate) {
        // The vertical distance turns the object: 10 pixels give 10 degrees with the plain button,
        // 1 with Shift and 5 with Ctrl.
        SetAngle(fAngle + (left ? dy : shift ? dy / 10 : dy / 2));
        if (ISchemEditorTools* tools = FindService<ISchemEditorTools>())
            tools->PaletteShowAngle(fAngle);
    }
    // The position is moved on after each step, so the next move passes just the distance since
    // this one.
    LastMouseX = x;
    LastMouseY = y;
}

// ---------------------------------------------------------------------------------------
// Server

void TSchemObject::DoQuery(int& id, int& second, const TArg& kontur, int tip, int code)
{
    SchemCalls::DoQuery(TArg::Ref(id), second, kontur, tip, code);
}

// With NeedConfirm the user is asked first and a refusal returns false; without it the server is
// called at once. True means the server's delete call was made and returned. The object is marked
// and hidden but not freed here.
bool TSchemObject::DeleteObj(bool NeedConfirm)
{
    TObjRef self(this);
    if (NeedConfirm) {
        if (ParamSet.SafeDelete && (fObjType == obTKam || fObjType == obKotel || fObjType == obCTP)) {
            TClientDataSet& dop = *DataModule()->cdsDop;
            // The data set is shared, so it is closed before the query prepares other rows and
            // opened afterwards to read them.
            dop.Close();
            // The id goes by reference, so a copy is passed and fId cannot be changed by the call.
            int id = fId;
            DoQuery(id, ActiveNetwork.Id, 0, 0, 11);
            dop.Open();
            // No row or no column counts as no foreign pipes, and the extra question is left out.
            const int bound = dop.IsEmpty() || dop.FieldCount() == 0 ? 0 : dop.Fields(0)->AsInteger();
            if (bound >= 1) {
                if (!Request(QStringLiteral("К данному элементу привязаны трубопроводы в других коммуникационных "
                                            "сетях! Продолжить удаление?")))
                    return false;
                if (!StillLoaded())
                    return false;
            }
        }
        if (!Request(QStringLiteral("Удаление \"%1\". Продолжить?").arg(ObjTypeCaption(fObjType))))
            return false;
        // The question ran the event loop: the object may have gone meanwhile.
        if (!StillLoaded())
            return false;
        int id = fId;
        DoQuery(id, ActiveObjectId, fIdKontur, GetTip(), 10);
        // Set after the server call, so if that throws, the object is still in use and visible.
        fIsDeleted = true;
        fCanPaint = false;
        ClearPlace(nullptr);
        return true;
    }
    bool deleted = false;
    // An object already deleted is not sent to the server again; it is just hidden once more and
    // the result is false.
    if (!fIsDeleted) {
        int id = fId;
        DoQuery(id, ActiveObjectId, fIdKontur, GetTip(), 10);
        deleted = true;
    }
    fIsDeleted = true;
    fCanPaint = false;
    ClearPlace(nullptr);
    return deleted;
}

void TSchemObject::Cancel()
{
    fCanPaint = false;
    ClearPlace(nullptr);
    if (fId < 0)
        return; // a new object: its array removes it
    TObjRef self(this);
    // Rebuilds the list of bound lines while the object still has its edited geometry;
    // CancelDepends reloads the lines from that list after the row has been restored.
    SetInEdit(false);
    TClientDataSet& ds = *DataModule()->cdsSchema;
    ds.Close();
    int id = fId;
    // Code 1 prepares the object's stored row, which is then read from cdsSchema.
    DoQuery(id, ActiveObjectId, fIdKontur, GetTip(), 1);
    ds.Open();
    if (ds.IsEmpty())
        qWarning("Scheme object %d: the server has no row for it; the edits are dropped, nothing is reloaded", fId);
    else
        LoadRow(*this, ds);
    ds.Close();
    CancelDepends();
}

void TSchemObject::CancelDepends()
{
    ShowWait();
    // Scheme painting is off while the lines are being reloaded. Exceptions are caught below, so
    // the wait window is closed and painting resumes after a failure as well.
    SchemPaintOn = false;
    try {
        ReloadLines(DependLineIds(depends()));
    } catch (const std::exception& e) {
        qWarning("Cancel: reloading the bound lines failed: %s", e.what());
        ShowMessageBox(kCancelDependsError);
    }
    HideWait();
    SchemPaintOn = true;
    if (ISchemWindows* windows = FindService<ISchemWindows>())
        windows->UpdateSchemWindows();
}

void TSchemObject::SaveDepends()
{
    if (depends().isEmpty())
        return;
    // Taken before any box: the lines are found again by id afterwards.
    const QString lineIds = DependLineIds(depends());
    bool refused = false;
    ShowWait();
    try {
        ISchemEditorTools* tools = FindService<ISchemEditorTools>();
        // An empty text, as without the tools service, means there is nothing to send and does not
        // count as a refusal.
        QString text = tools ? tools->ElemsToJson(depends()) : QString();
        if (!text.isEmpty()) {
            TDm* dm = DataModule();
            dm->cdsDop->Close();
            // A result of 1 says nothing was written; an exception below is treated the same way,
            // so both lead to the message and the reload.
            refused = SchemCalls::SaveElements(text) == 1;
        }
    } catch (const std::exception& e) {
        qWarning("Saving the bound lines failed: %s", e.what());
        refused = true;
    }
    HideWait();
    if (!refused)
        return;
    ShowMessageBox(kSaveDependsError);
    // The server kept the ends it had: the lines show them again, never the unsaved ones.
    try {
        // A failure here is just logged, because the user has already been told that the program
        // must be reloaded.
        ReloadLines(lineIds);
    } catch (const std::exception& e) {
        qWarning("Reloading the bound lines after a refused save failed: %s", e.what());
    }
    if (ISchemWindows* windows = FindService<ISchemWindows>())
        windows->UpdateSchemWindows();
}
