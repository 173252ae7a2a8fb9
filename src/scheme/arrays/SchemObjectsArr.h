#pragma once

// TSchemObjectsArr<T>: every scheme object of one class while a scheme is loaded, in drawing
// order (ascending zBuf: later elements are painted over earlier ones), with an index by id,
// the operation buffer (the elements a group operation acts on, normally the selected ones)
// and the copy buffer (ids of copied elements for a later paste). There is one global array
// per object class.
//
// Ownership: the array holds the one reference an element's constructor hands out and gives
// it back through the element's KillMe. The id index and the operation buffer only point at
// elements the array owns; an element leaving the array leaves the operation buffer too. The
// copy buffer holds ids, not elements.
//
// Every element's ArrayId equals its position. Slots reserved with SetLength stay empty
// (nullptr) until Add fills them; every operation skips empty slots.
//
// Used only on the user-interface thread.

#include "scheme/arrays/GonePositions.h"
#include "scheme/arrays/SchemArrayRegistry.h"
#include "schemdefs/SchemObjTypes.h"
#include "scheme/objects/PaintState.h"
#include "scheme/objects/RowGateway.h"
#include "scheme/objects/SchemObject.h"
#include "schemdefs/SchemServices.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <QPainter>
#include <QString>

#include <algorithm>
#include <type_traits>
#include <utility>
#include <unordered_map>
#include <vector>

// Appends "," and the id in decimal: the element of every id list that callers send to the
// server.
void AppendIdToList(QString& list, int id);

template <class T> class TSchemObjectsArr final : private IStaleArrayIds
{
    static_assert(std::is_base_of_v<TSchemObject, T>, "the elements are scheme objects");

public:
    // One record of the copy buffer.
    struct TCopyElement
    {
        int Id = 0; // the copied element's id
        int IdObject = 0; // the network model it comes from (ActiveObjectId when copied)
        int IdNetwork = 0; // its network
        int IntParam = 0; // sources: the source kind (IstokType); 0 for every other class
    };

    TSchemObjectsArr() = default;
    TSchemObjectsArr(const TSchemObjectsArr&) = delete;
    TSchemObjectsArr& operator=(const TSchemObjectsArr&) = delete;
    ~TSchemObjectsArr()
    {
        Clear();
        NoteArrayIdsSettled(*this);
    }

    // -- size -----------------------------------------------------------------------------
    // The fill position: where the loader places its next element.
    int Capacity() const { return fCapacity; }
    void SetCapacity(int value) { fCapacity = value; }
    int Length() const { return static_cast<int>(ObjsArr.size()); }
    // Reserves slots for a load: a value above 0 resizes the array (new slots empty, the fill
    // position unchanged); 0 or less empties it and sets the fill position to 0. Elements
    // that a smaller size cuts off are released.
    void SetLength(int Value);
    int OperLength() const { return static_cast<int>(OperElemsArr.size()); }
    int CopyLength() const { return static_cast<int>(CopyElems.size()); }
    // Resizes the copy buffer (a negative value counts as 0); 0 empties it.
    void SetCopyLength(int Value);

    // -- single entries -------------------------------------------------------------------
    T* GetObj(int Index) const { return InRange(Index) ? ObjsArr[std::size_t(Index)] : nullptr; }
    T* GetOperObj(int Index) const
    {
        return Index >= 0 && Index < OperLength() ? OperElemsArr[std::size_t(Index)] : nullptr;
    }
    // A copy of the record; all fields 0 outside the buffer.
    TCopyElement GetCopyElem(int Index) const
    {
        return Index >= 0 && Index < CopyLength() ? CopyElems[std::size_t(Index)] : TCopyElement {};
    }

    // -- adding and removing --------------------------------------------------------------
    // Releases every element in array order and empties the array, the index and the
    // operation buffer; the fill position becomes 0. The copy buffer stays.
    void Clear();
    // Creates a new element. Index -1 (any negative value, or one past the end) appends it:
    // it gets the zBuf of the element before it plus 1 (a lone element keeps its own), and
    // the fill position becomes the new length. An Index inside the array fills that reserved
    // slot (zBuf untouched: the loader reads it) and advances the fill position by one; an
    // element already in the slot is released.
    T* Add(int Index);
    // Releases the element at Index and closes the gap; nothing for a position outside the
    // array. The fill position goes down by one.
    void Del(int Index);
    // Drops the element's unsaved edits (its Cancel); when the editor's object id is negative
    // (a new element that was never saved), the element is removed from the array as well.
    void CancelChange(int Index);
    // Deletes every selected element on the server without asking (DeleteObj(false)); the
    // elements stay in the array, marked deleted.
    void DeleteSelected();

    // -- lookup ---------------------------------------------------------------------------
    // The element with that id, by binary search over the id index, or nullptr.
    T* Find(int Id);
    // The positions of every element with that id, ascending, through the id index (brought
    // up to date as Find brings it).
    void IndexesOfId(int Id, std::vector<int>& out);
    // Linear scan: the position of the first element with that id, or -1.
    int GetIndexById(int Id) const;
    // Id < 0: whether any element is selected; else whether the first element with that id is.
    bool IsSelected(int Id) const;
    bool HasElementByLayer(int _idLayer) const;
    // Opens the passport of the first element with that id, when its class has one.
    void InfoById(int Id);

    // -- drawing order --------------------------------------------------------------------
    void Sort() { SortByZBuf(); }
    // Moves the element to the bottom of the drawing order, below the current first one,
    // and saves its new zBuf.
    void DoFirst(int Index);
    // Moves the element to the top of the drawing order, above the current last one, and
    // saves its new zBuf.
    void DoLast(int Index);
    // Orders the elements by ascending zBuf; elements with equal zBuf keep their order.
    void SortByZBuf();
    // Rebuilds the id index now (Find rebuilds it by itself when it is out of date).
    void RebuildIdIndex();
    // How the order changed, for caches of positions (the spatial index): Reorders goes up
    // on anything but appending at the end or taking single elements out; TakenOut lists the
    // positions taken out, in order, since it last went up.
    quint64 Reorders() const { return fReorders; }
    const std::vector<int>& TakenOut() const { return fTakenOut; }

    // -- selection ------------------------------------------------------------------------
    // Index inside the array: deselects that element; Index < 0: deselects every element;
    // then the operation buffer is refilled from the selection. Nothing is invalidated.
    void UnSelect(int Index);
    // Selects every visible element and invalidates its place.
    void SelectAllVision();
    void SelectByLayer(int _IdLayer);
    void SelectByKontur(int _IdKontur);
    // Visible elements lying in R (scheme units), of the active contour only while
    // ParamSet.SelCurrKont is on.
    void SelectInRect(const TIntRect& R);
    // Selects the first element with that id (an invisible one stays unselected but still
    // counts as found); refills the operation buffer; false when no element has the id.
    bool SelectById(int Id);
    void SetLayerForSelected(int IdLayer);

    // -- operation buffer -----------------------------------------------------------------
    void ClearOper() { OperElemsArr.clear(); }
    // The selected elements in array order.
    void FillOpers();
    // Appends the element at Index; its position in the buffer, -1 outside the array.
    int ElementToOper(int Index);
    void OffsetOpers(float dX, float dY);
    void ScaleOpers(double dX, double dY, TRealPoint LP);
    void SaveOpers();
    void CancelOpers();
    void PaintAllOpers(
        QPainter& Cnv, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR, TObjPaintMode ObjPaintMode);
    // P lowered to the smallest origin coordinates of the operation elements.
    TRealPoint SetMinOperPoint(TRealPoint P) const;
    // Lowers delX and delY to the left point and the caption corner of one operation element.
    void GetOperLeftMin(int Index, float& delX, float& delY);
    // Widens the box to cover the rectangles of the operation elements.
    void ChangeGlobBorder(int& MinX, int& MinY, int& MaxX, int& MaxY);

    // -- copy buffer ----------------------------------------------------------------------
    // Appends a record for the element at Index; its position in the buffer, -1 outside the
    // array.
    int ElementToCopy(int Index);

    // -- id lists: ",12,345,-1" (array order) ---------------------------------------------
    QString GetSelectIds(bool _IsTrim) const;
    // Also moves the listed elements to the contour (in memory).
    QString GetSelectIds_SetKontur(int _IdKont);
    // Only selected elements of a network (IdNetwork > 0), which move to _IdNet (in memory).
    QString GetSelectIds_SetNetwork(int _IdNet);
    QString GetIdsInKontur(int IdKont);
    // Without the leading comma.
    QString GetStrByPriznak(int Value) const;
    QString GetIds() const;
    QString GetOperIds() const;

    // -- attributes over all elements -----------------------------------------------------
    // Marks each element with the id of the area polygon of the layer that contains it (the
    // last one in the areas' order), 0 when none does. Areas are the closed polygons of the
    // line array.
    template <class TArea> void UpdatePriznak(int _IdLayer, TSchemObjectsArr<TArea>& Areas);
    void UpdateColors(TColor Border, TColor Bgnd, TColor EDITBorder, TColor EDITBgnd);
    // Takes every element off the piezometric route.
    void UncheckPezoWay();
    // Paints every element on the window's canvas at the zoom factor, with the window's
    // scroll positions and clip rectangle.
    void PaintAll(ISchemWindow& Sender, QPainter& Cnv, float _Sc);
    // Paints the elements at the listed indexes (ascending) as PaintAll does; InView, when not
    // empty, tells for each whether it is known to be in view (PaintCandidates).
    void PaintListed(ISchemWindow& Sender, QPainter& Cnv, float _Sc, const std::vector<int>& Indexes,
        const std::vector<char>& InView = {});

private:
    // One entry of the id index.
    struct TIdEntry
    {
        int Id;
        int Pos;
    };

    bool InRange(int Index) const { return Index >= 0 && Index < Length(); }
    // Paints at(0) .. at(n - 1), fetching ahead; known(k): at(k) is known to be in view.
    template <class At, class Known>
    void PaintSequence(ISchemWindow& Sender, QPainter& Cnv, float _Sc, std::size_t n, At at, Known known);
    void NoteReorder()
    {
        ++fReorders;
        fTakenOut.clear();
    }
    void NoteTakenOut(int Index)
    {
        if (fTakenOut.size() >= kMaxTakenOut)
            NoteReorder();
        else
            fTakenOut.push_back(Index);
    }
    // Releases an element that has left the array (after the array is consistent again).
    static void ReleaseElement(T* obj)
    {
        if (obj)
            obj->KillMe();
    }
    void ForgetOper(const T* obj)
    {
        OperElemsArr.erase(std::remove(OperElemsArr.begin(), OperElemsArr.end(), obj), OperElemsArr.end());
    }
    // Renumbers the elements from first on, and those erases left owing.
    void RenumberFrom(int first)
    {
        if (!fGone.empty())
            first = std::min(first, fGone.front());
        for (int i = std::max(first, 0); i < Length(); ++i) {
            if (T* o = ObjsArr[std::size_t(i)])
                o->SetArrayId(i);
        }
        if (!fGone.empty()) {
            fGone.clear();
            NoteArrayIdsSettled(*this);
        }
    }
    // The element at Index left and the later ones moved down by one. A million-element array
    // would touch every later element to renumber them, so they keep the positions they had
    // before the first erase that moved them, and fGone lists the positions taken out since,
    // in those terms; ArrayId translates until enough erases gathered to renumber once.
    void RenumberLater(int Index)
    {
        if (Index >= Length())
            return;
        const int stored = StoredPosOf(Index);
        if (fGone.empty())
            NoteArrayIdsStale(*this);
        fGone.insert(std::upper_bound(fGone.begin(), fGone.end(), stored), stored);
        if (fGone.size() > std::max<std::size_t>(64, ObjsArr.size() / 16))
            RenumberFrom(fGone.front());
    }
    int StoredPosOf(int Index) const { return PositionBeforeErases(fGone, Index); }
    void SettleArrayIds() override { RenumberFrom(Length()); }
    int CurrentArrayId(const TSchemObject& o, int stored) const override
    {
        const int pos = PositionAfterErases(fGone, stored);
        return pos >= 0 && pos < Length() && ObjsArr[std::size_t(pos)] == &o ? pos : -1;
    }
    // Removes the element at Index, closing the gap; returns it (to be released by the caller).
    T* TakeOut(int Index);
    void InvalidateIdIndex()
    {
        fIdsValid = false;
        fUnindexed.clear();
        fIdTakenOut.clear();
    }
    // Applies the positions taken out since the index entries were last renumbered.
    void SettleIdIndex();
    // Files the kept-apart elements that have an id now into the index; false when too many
    // are still without one (the index is then out of date).
    bool MergeUnindexed();
    // An index entry's position as it stands now, after the elements taken out since;
    // false when the entry's own element was taken out.
    bool CurrentPos(int& pos) const
    {
        for (int t : fIdTakenOut) {
            if (pos == t)
                return false;
            if (pos > t)
                --pos;
        }
        return true;
    }
    T* SearchIdIndex(int Id) const;
    // The element at Index left the array and the ones after it moved down: the index entries
    // are renumbered once a few such erases gathered (CurrentPos translates them meanwhile),
    // so that the index needs no new sort.
    void TakeOutOfIdIndex(int Index)
    {
        if (!fIdsValid)
            return;
        fIdTakenOut.push_back(Index);
        if (fIdTakenOut.size() > kMaxIdTakenOut)
            SettleIdIndex();
        fUnindexed.erase(std::remove(fUnindexed.begin(), fUnindexed.end(), Index), fUnindexed.end());
        for (int& p : fUnindexed) {
            if (p > Index)
                --p;
        }
    }
    static int IntParamOf(T& obj)
    {
        if constexpr (requires(T & t) { t.IstokType(); })
            return static_cast<int>(obj.IstokType());
        else
            return 0;
    }
    template <class Pred> QString IdList(Pred pred) const
    {
        QString s;
        for (T* o : ObjsArr) {
            if (o && pred(*o))
                AppendIdToList(s, o->Id());
        }
        return s;
    }
    template <class Pred> void SelectWhere(Pred pred)
    {
        for (std::size_t i = 0; i < ObjsArr.size(); ++i) {
            T* o = ObjsArr[i];
            if (o && o->IsVisible() && pred(*o)) {
                o->SetIsSelected(true);
                o->ClearPlace(nullptr);
            }
        }
        FillOpers();
    }
    // A snapshot of elements, each kept alive while the operation runs over them: the
    // elements' own operations may show dialogs or reach the arrays again.
    static std::vector<TObjRef> Keep(const std::vector<T*>& objs)
    {
        std::vector<TObjRef> refs;
        refs.reserve(objs.size());
        for (T* o : objs) {
            if (o)
                refs.emplace_back(o);
        }
        return refs;
    }

    int fCapacity = 0;
    std::vector<T*> ObjsArr;
    // The id index: elements with an id of 0 or more, ordered by id. An element's id changes
    // only once, from -1 to the server's id at its first save; so elements whose id was
    // negative when the index was built, and elements added since, are kept apart in
    // fUnindexed (positions) and searched one by one. Moving elements makes the index out of
    // date (fIdsValid false); Find rebuilds it then.
    static constexpr std::size_t kMaxUnindexed = 32;
    std::vector<TIdEntry> IdsArr;
    std::vector<int> fUnindexed;
    bool fIdsValid = true;
    // Positions taken out, in order, since the entries of IdsArr were last renumbered.
    static constexpr std::size_t kMaxIdTakenOut = 64;
    std::vector<int> fIdTakenOut;
    // Positions taken out since the elements were last renumbered, ascending, in the terms of
    // the positions the elements keep meanwhile (RenumberLater).
    std::vector<int> fGone;
    // For caches of positions: see Reorders and TakenOut.
    static constexpr std::size_t kMaxTakenOut = 1 << 16;
    quint64 fReorders = 0;
    std::vector<int> fTakenOut;
    std::vector<T*> OperElemsArr;
    std::vector<TCopyElement> CopyElems;
};

namespace SchemArrDetail {

// Section labels carry the link id and the per-network diameter list that the loader fills.
template <class T> int LinkIdOf(T& t)
{
    if constexpr (requires { t.LinkId(); })
        return t.LinkId();
    else
        return t.fLinkId;
}

template <class D>
concept LoadedUchDiamsTarget = requires(
    D d, typename D::value_type n, typename decltype(std::declval<typename D::value_type&>().Pipes)::value_type p)
{
    n.Id = 0;
    n.cSign = QString();
    p.Id = 0;
    p.DiamP = QString();
    p.DiamO = QString();
    n.Pipes.push_back(p);
    d.push_back(n);
};

template <class T>
concept HasLoadedUchDiams = requires(T& t)
{
    t.UpdateCaps();
    requires LoadedUchDiamsTarget<std::remove_cvref_t<decltype(t.Diams)>>;
}
&&(
    requires(T& t) { int(t.LinkId()); } || requires(T & t) { int(t.fLinkId); });

template <class D> D ToDiams(const TLoadedUchNets& nets)
{
    D d;
    d.reserve(qsizetype(nets.size()));
    for (const TLoadedUchNet& net : nets) {
        typename D::value_type n;
        n.Id = net.Id;
        n.cSign = net.cSign;
        n.Pipes.reserve(qsizetype(net.Pipes.size()));
        for (const TLoadedUchPipe& pipe : net.Pipes) {
            typename decltype(n.Pipes)::value_type p;
            p.Id = pipe.Id;
            p.DiamP = pipe.DiamP;
            p.DiamO = pipe.DiamO;
            n.Pipes.push_back(std::move(p));
        }
        d.push_back(std::move(n));
    }
    return d;
}

// Every element of each link gets the networks' diameters of its link (a link named twice,
// the later) and rebuilds its captions, in one pass over the array; the number changed. Each
// element's diameters are made for it alone: shared, its captions' rebuilding would copy them
// again.
template <class TArr> int LoadLinksDiams(TArr& arr, const TLinksDiams& links)
{
    using T = std::remove_pointer_t<decltype(arr.GetObj(0))>;
    using TDiams = std::remove_cvref_t<decltype(std::declval<T&>().Diams)>;
    std::unordered_map<int, const TLoadedUchNets*> byLink;
    byLink.reserve(links.size());
    for (const auto& [linkId, nets] : links)
        byLink[linkId] = nets;
    int changed = 0;
    for (int i = 0; i < arr.Length(); ++i) {
        T* lab = arr.GetObj(i);
        if (!lab)
            continue;
        const auto it = byLink.find(LinkIdOf(*lab));
        if (it == byLink.end())
            continue;
        lab->Diams = ToDiams<TDiams>(*it->second);
        lab->UpdateCaps();
        ++changed;
    }
    return changed;
}

} // namespace SchemArrDetail

// Registers a global array under its kind (see SchemArrayRegistry.h). The array must outlive
// its registration: unregister it before it is destroyed.
template <class T> void RegisterSchemArray(TObjType kind, TSchemObjectsArr<T>& arr)
{
    TSchemArrayAccess access;
    access.Length = [&arr] { return arr.Length(); };
    access.ObjectAt = [&arr](int index) -> TSchemObject* { return arr.GetObj(index); };
    access.FindById = [&arr](int id) -> TSchemObject* { return arr.Find(id); };
    access.IndexesOfId = [&arr](int id, std::vector<int>& out) { arr.IndexesOfId(id, out); };
    access.PaintAll = [&arr](ISchemWindow& window, QPainter& cnv, float scale) { arr.PaintAll(window, cnv, scale); };
    access.PaintListed = [&arr](ISchemWindow& window, QPainter& cnv, float scale, const std::vector<int>& indexes,
                             const std::vector<char>& inView) { arr.PaintListed(window, cnv, scale, indexes, inView); };
    access.Del = [&arr](int index) { arr.Del(index); };
    access.SelectInRect = [&arr](const TIntRect& r) { arr.SelectInRect(r); };
    access.UnSelect = [&arr](int index) { arr.UnSelect(index); };
    access.IsSelected = [&arr](int id) { return arr.IsSelected(id); };
    access.Clear = [&arr] { arr.Clear(); };
    access.ClearOper = [&arr] { arr.ClearOper(); };
    access.FillOpers = [&arr] { arr.FillOpers(); };
    access.Sort = [&arr] { arr.Sort(); };
    access.OffsetOpers = [&arr](float dX, float dY) { arr.OffsetOpers(dX, dY); };
    access.SetMinOperPoint = [&arr](TRealPoint p) { return arr.SetMinOperPoint(p); };
    access.ElementToOper = [&arr](int index) { return arr.ElementToOper(index); };
    access.OperLength = [&arr] { return arr.OperLength(); };
    access.OperObjectAt = [&arr](int index) -> TSchemObject* { return arr.GetOperObj(index); };
    access.AddNew = [&arr]() -> TSchemObject* { return arr.Add(-1); };
    access.Reorders = [&arr] { return arr.Reorders(); };
    access.TakenOut = [&arr]() -> const std::vector<int>& { return arr.TakenOut(); };
    if constexpr (requires(const T& t) { int(t.Nusel()) + int(t.Kusel()); }) {
        access.EndNodes = [&arr](int index, int& startNode, int& endNode) {
            const T* o = arr.GetObj(index);
            if (!o)
                return false;
            startNode = o->Nusel();
            endNode = o->Kusel();
            return true;
        };
    } else if constexpr (requires(const T& t) { int(t.UNusel()) + int(t.UKusel()); }) {
        access.EndNodes = [&arr](int index, int& startNode, int& endNode) {
            const T* o = arr.GetObj(index);
            if (!o)
                return false;
            startNode = o->UNusel();
            endNode = o->UKusel();
            return true;
        };
    }
    access.LoadReserve = [&arr](int n) { arr.SetLength(n); };
    access.LoadFillPos = [&arr] { return arr.Capacity(); };
    access.LoadSetFillPos = [&arr](int pos) { arr.SetCapacity(pos); };
    access.LoadAddFromRow = [&arr](int index, TClientDataSet& ds) -> TSchemObject* {
        T* obj = arr.Add(index);
        LoadRow(*obj, ds);
        return obj;
    };
    if constexpr (requires { requires T::RowReadApart; })
        access.LoadPlaceApart = [&arr](int index) -> TSchemObject* { return arr.Add(index); };
    if constexpr (requires(T & t, TClientDataSet & ds) { t.LoadZads(ds); }) {
        access.LoadZads = [&arr](int id, TClientDataSet& ds) {
            T* pipe = arr.Find(id);
            if (pipe)
                pipe->LoadZads(ds);
            return pipe != nullptr;
        };
    }
    if constexpr (SchemArrDetail::HasLoadedUchDiams<T>) {
        access.LoadUchDiams = [&arr](int linkId, const TLoadedUchNets& nets) {
            return SchemArrDetail::LoadLinksDiams(arr, {{linkId, &nets}});
        };
        access.LoadLinksDiams = [&arr](const TLinksDiams& links) { return SchemArrDetail::LoadLinksDiams(arr, links); };
    }
    RegisterSchemArray(kind, std::move(access));
}

// =======================================================================================
// Implementation

template <class T> void TSchemObjectsArr<T>::SetLength(int Value)
{
    if (Value == Length())
        return;
    RenumberFrom(Length());
    const int n = std::max(Value, 0);
    std::vector<T*> cut(ObjsArr.begin() + std::min<std::ptrdiff_t>(n, Length()), ObjsArr.end());
    ObjsArr.resize(std::size_t(n), nullptr);
    if (Value <= 0)
        fCapacity = 0;
    InvalidateIdIndex();
    NoteReorder();
    for (T* o : cut)
        ForgetOper(o);
    for (T* o : cut)
        ReleaseElement(o);
}

template <class T> void TSchemObjectsArr<T>::SetCopyLength(int Value)
{
    const int n = std::max(Value, 0);
    if (n != CopyLength())
        CopyElems.resize(std::size_t(n));
}

template <class T> void TSchemObjectsArr<T>::Clear()
{
    // The array is emptied before the elements go, so that nothing their release triggers
    // finds a half-cleared array.
    std::vector<T*> objs;
    objs.swap(ObjsArr);
    IdsArr.clear();
    fUnindexed.clear();
    fIdTakenOut.clear();
    fIdsValid = true;
    if (!fGone.empty()) {
        fGone.clear();
        NoteArrayIdsSettled(*this);
    }
    OperElemsArr.clear();
    fCapacity = 0;
    NoteReorder();
    for (T* o : objs)
        ReleaseElement(o);
}

template <class T> T* TSchemObjectsArr<T>::Add(int Index)
{
    T* obj = new T();
    if (!InRange(Index)) {
        const int pos = Length();
        ObjsArr.push_back(obj);
        obj->SetArrayId(StoredPosOf(pos));
        if (pos > 0) {
            if (const T* prev = ObjsArr[std::size_t(pos - 1)])
                obj->SetzBuf(prev->zBuf() + 1);
        }
        if (fIdsValid) {
            // A few new elements are searched one by one; after many, Find rebuilds the index.
            if (fUnindexed.size() < kMaxUnindexed || MergeUnindexed())
                fUnindexed.push_back(pos);
        }
        fCapacity = Length();
        return obj;
    }
    RenumberFrom(Length());
    T* old = ObjsArr[std::size_t(Index)];
    ObjsArr[std::size_t(Index)] = obj;
    obj->SetArrayId(Index);
    ++fCapacity;
    InvalidateIdIndex();
    NoteReorder();
    if (old) {
        ForgetOper(old);
        ReleaseElement(old);
    }
    return obj;
}

template <class T> T* TSchemObjectsArr<T>::TakeOut(int Index)
{
    T* obj = ObjsArr[std::size_t(Index)];
    ObjsArr.erase(ObjsArr.begin() + Index);
    NoteTakenOut(Index);
    RenumberLater(Index);
    TakeOutOfIdIndex(Index);
    ForgetOper(obj);
    --fCapacity;
    return obj;
}

template <class T> void TSchemObjectsArr<T>::Del(int Index)
{
    if (!InRange(Index))
        return;
    ReleaseElement(TakeOut(Index));
}

template <class T> void TSchemObjectsArr<T>::CancelChange(int Index)
{
    T* obj = GetObj(Index);
    if (!obj)
        return;
    TObjRef keep(obj);
    obj->Cancel();
    if (EditorState.ObjId >= 0)
        return;
    // The cancel may have changed the array; remove the element only where it still is.
    if (GetObj(Index) != obj)
        return;
    if (Index == Length() - 1) {
        // The usual case: a new element is the last one, and its index entry is one of the
        // entries kept apart, so the index stays valid.
        ObjsArr.pop_back();
        NoteTakenOut(Index);
        auto it = std::find(fUnindexed.begin(), fUnindexed.end(), Index);
        if (it != fUnindexed.end())
            fUnindexed.erase(it);
        else
            InvalidateIdIndex();
        ForgetOper(obj);
        --fCapacity;
        ReleaseElement(obj);
    } else {
        ReleaseElement(TakeOut(Index));
    }
}

template <class T> void TSchemObjectsArr<T>::DeleteSelected()
{
    for (int i = 0; i < Length(); ++i) {
        T* o = ObjsArr[std::size_t(i)];
        if (o && o->IsSelected()) {
            TObjRef keep(o);
            o->DeleteObj(false);
        }
    }
}

template <class T> void TSchemObjectsArr<T>::RebuildIdIndex()
{
    IdsArr.clear();
    fUnindexed.clear();
    fIdTakenOut.clear();
    IdsArr.reserve(ObjsArr.size());
    for (int p = 0; p < Length(); ++p) {
        const T* o = ObjsArr[std::size_t(p)];
        if (!o)
            continue;
        if (o->Id() < 0)
            fUnindexed.push_back(p);
        else
            IdsArr.push_back(TIdEntry {o->Id(), p});
    }
    const auto below = [](const TIdEntry& a, const TIdEntry& b) { return a.Id < b.Id; };
    if (!std::is_sorted(IdsArr.begin(), IdsArr.end(), below))
        std::stable_sort(IdsArr.begin(), IdsArr.end(), below);
    fIdsValid = true;
}

template <class T> void TSchemObjectsArr<T>::SettleIdIndex()
{
    if (fIdTakenOut.empty())
        return;
    // The taken-out positions as entry positions (before any of them), ascending.
    std::vector<int> gone;
    gone.reserve(fIdTakenOut.size());
    for (int t : fIdTakenOut) {
        int pos = t;
        for (int g : gone) {
            if (g <= pos)
                ++pos;
            else
                break;
        }
        gone.insert(std::upper_bound(gone.begin(), gone.end(), pos), pos);
    }
    std::size_t to = 0;
    for (const TIdEntry& e : IdsArr) {
        const auto below = std::lower_bound(gone.begin(), gone.end(), e.Pos);
        if (below != gone.end() && *below == e.Pos)
            continue;
        IdsArr[to++] = TIdEntry {e.Id, e.Pos - int(below - gone.begin())};
    }
    IdsArr.resize(to);
    fIdTakenOut.clear();
}

template <class T> bool TSchemObjectsArr<T>::MergeUnindexed()
{
    SettleIdIndex();
    std::vector<TIdEntry> add;
    std::vector<int> keep;
    for (int p : fUnindexed) {
        const T* o = GetObj(p);
        if (o && o->Id() >= 0)
            add.push_back(TIdEntry {o->Id(), p});
        else if (o)
            keep.push_back(p);
    }
    if (keep.size() >= kMaxUnindexed) {
        InvalidateIdIndex();
        return false;
    }
    // The entries are ordered by id and, among equal ids, by position, as a rebuild orders them.
    const auto byId = [](const TIdEntry& a, const TIdEntry& b) { return a.Id != b.Id ? a.Id < b.Id : a.Pos < b.Pos; };
    std::sort(add.begin(), add.end(), byId);
    const std::ptrdiff_t mid = std::ptrdiff_t(IdsArr.size());
    IdsArr.insert(IdsArr.end(), add.begin(), add.end());
    std::inplace_merge(IdsArr.begin(), IdsArr.begin() + mid, IdsArr.end(), byId);
    fUnindexed = std::move(keep);
    return true;
}

template <class T> T* TSchemObjectsArr<T>::SearchIdIndex(int Id) const
{
    auto it = std::lower_bound(IdsArr.begin(), IdsArr.end(), Id, [](const TIdEntry& e, int id) { return e.Id < id; });
    for (; it != IdsArr.end() && it->Id == Id; ++it) {
        int pos = it->Pos;
        if (!CurrentPos(pos))
            continue;
        T* o = GetObj(pos);
        if (o && o->Id() == Id)
            return o;
    }
    for (int p : fUnindexed) {
        T* o = GetObj(p);
        if (o && o->Id() == Id)
            return o;
    }
    return nullptr;
}

template <class T> T* TSchemObjectsArr<T>::Find(int Id)
{
    if (!fIdsValid)
        RebuildIdIndex();
    return SearchIdIndex(Id);
}

template <class T> void TSchemObjectsArr<T>::IndexesOfId(int Id, std::vector<int>& out)
{
    out.clear();
    if (!fIdsValid)
        RebuildIdIndex();
    auto it = std::lower_bound(IdsArr.begin(), IdsArr.end(), Id, [](const TIdEntry& e, int id) { return e.Id < id; });
    for (; it != IdsArr.end() && it->Id == Id; ++it) {
        int pos = it->Pos;
        if (!CurrentPos(pos))
            continue;
        const T* o = GetObj(pos);
        if (o && o->Id() == Id)
            out.push_back(pos);
    }
    for (int p : fUnindexed) {
        const T* o = GetObj(p);
        if (o && o->Id() == Id)
            out.push_back(p);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

template <class T> int TSchemObjectsArr<T>::GetIndexById(int Id) const
{
    for (const T* o : ObjsArr) {
        if (o && o->Id() == Id)
            return o->ArrayId();
    }
    return -1;
}

template <class T> bool TSchemObjectsArr<T>::IsSelected(int Id) const
{
    for (const T* o : ObjsArr) {
        if (!o)
            continue;
        if (Id < 0) {
            if (o->IsSelected())
                return true;
        } else if (o->Id() == Id) {
            return o->IsSelected();
        }
    }
    return false;
}

template <class T> bool TSchemObjectsArr<T>::HasElementByLayer(int _idLayer) const
{
    return std::any_of(
        ObjsArr.begin(), ObjsArr.end(), [_idLayer](const T* o) { return o && o->IdLayer() == _idLayer; });
}

template <class T> void TSchemObjectsArr<T>::InfoById(int Id)
{
    for (T* o : ObjsArr) {
        if (!o || o->Id() != Id)
            continue;
        if (auto* info = dynamic_cast<IObjInfo*>(o)) {
            TObjRef keep(o);
            info->GetInfo();
        }
        return;
    }
}

template <class T> void TSchemObjectsArr<T>::SortByZBuf()
{
    // Empty slots (a load that delivered fewer rows than announced) go to the end.
    const auto below = [](const T* a, const T* b) {
        if (!a || !b)
            return a && !b;
        return a->zBuf() < b->zBuf();
    };
    // A loaded scheme mostly comes in its drawing order already: one pass tells, where sorting a
    // million elements in place would take a hundred times longer.
    if (!std::is_sorted(ObjsArr.begin(), ObjsArr.end(), below))
        std::stable_sort(ObjsArr.begin(), ObjsArr.end(), below);
    RenumberFrom(0);
    NoteReorder();
    RebuildIdIndex();
}

template <class T> void TSchemObjectsArr<T>::DoFirst(int Index)
{
    if (Length() < 2 || Index <= 0 || Index >= Length())
        return;
    T* obj = ObjsArr[std::size_t(Index)];
    std::move_backward(ObjsArr.begin(), ObjsArr.begin() + Index, ObjsArr.begin() + Index + 1);
    ObjsArr[0] = obj;
    NoteReorder();
    RenumberFrom(0);
    InvalidateIdIndex();
    if (!obj)
        return;
    if (const T* next = ObjsArr[1])
        obj->SetzBuf(next->zBuf() - 1);
    TObjRef keep(obj);
    SaveRow(*obj, false);
}

template <class T> void TSchemObjectsArr<T>::DoLast(int Index)
{
    const int last = Length() - 1;
    if (Length() < 2 || Index < 0 || Index >= last)
        return;
    T* obj = ObjsArr[std::size_t(Index)];
    std::move(ObjsArr.begin() + Index + 1, ObjsArr.end(), ObjsArr.begin() + Index);
    ObjsArr[std::size_t(last)] = obj;
    NoteReorder();
    RenumberFrom(Index);
    InvalidateIdIndex();
    if (!obj)
        return;
    if (const T* prev = ObjsArr[std::size_t(last - 1)])
        obj->SetzBuf(prev->zBuf() + 1);
    TObjRef keep(obj);
    SaveRow(*obj, false);
}

template <class T> void TSchemObjectsArr<T>::UnSelect(int Index)
{
    if (InRange(Index)) {
        if (T* o = ObjsArr[std::size_t(Index)])
            o->SetIsSelected(false);
    } else if (Index < 0) {
        for (T* o : ObjsArr) {
            if (o && o->IsSelected())
                o->SetIsSelected(false);
        }
        OperElemsArr.clear();
    }
    FillOpers();
}

template <class T> void TSchemObjectsArr<T>::SelectAllVision()
{
    SelectWhere([](T&) { return true; });
}

template <class T> void TSchemObjectsArr<T>::SelectByLayer(int _IdLayer)
{
    SelectWhere([_IdLayer](T& o) { return o.IdLayer() == _IdLayer; });
}

template <class T> void TSchemObjectsArr<T>::SelectByKontur(int _IdKontur)
{
    SelectWhere([_IdKontur](T& o) { return o.IdKontur() == _IdKontur; });
}

template <class T> void TSchemObjectsArr<T>::SelectInRect(const TIntRect& R)
{
    const bool currentOnly = ParamSet.SelCurrKont;
    const int kontur = ActiveKontur.Id;
    SelectWhere([&](T& o) { return (!currentOnly || o.IdKontur() == kontur) && o.InSelectionRect(R); });
}

template <class T> bool TSchemObjectsArr<T>::SelectById(int Id)
{
    bool found = false;
    for (T* o : ObjsArr) {
        if (o && o->Id() == Id) {
            o->SetIsSelected(true);
            found = true;
            break;
        }
    }
    FillOpers();
    return found;
}

template <class T> void TSchemObjectsArr<T>::SetLayerForSelected(int IdLayer)
{
    for (T* o : ObjsArr) {
        if (o && o->IsSelected())
            o->SetIdLayer(IdLayer);
    }
}

template <class T> void TSchemObjectsArr<T>::FillOpers()
{
    OperElemsArr.clear();
    for (T* o : ObjsArr) {
        if (o && o->IsSelected())
            OperElemsArr.push_back(o);
    }
}

template <class T> int TSchemObjectsArr<T>::ElementToOper(int Index)
{
    T* o = GetObj(Index);
    if (!o)
        return -1;
    OperElemsArr.push_back(o);
    return OperLength() - 1;
}

template <class T> void TSchemObjectsArr<T>::OffsetOpers(float dX, float dY)
{
    for (const TObjRef& r : Keep(OperElemsArr))
        r->OffsetObj(dX, dY);
}

template <class T> void TSchemObjectsArr<T>::ScaleOpers(double dX, double dY, TRealPoint LP)
{
    for (const TObjRef& r : Keep(OperElemsArr))
        r->ScaleObjLeftPoint(static_cast<float>(dX), static_cast<float>(dY), LP);
}

template <class T> void TSchemObjectsArr<T>::SaveOpers()
{
    for (const TObjRef& r : Keep(OperElemsArr))
        SaveRow(*r.get(), false);
}

template <class T> void TSchemObjectsArr<T>::CancelOpers()
{
    for (const TObjRef& r : Keep(OperElemsArr))
        r->Cancel();
}

template <class T>
void TSchemObjectsArr<T>::PaintAllOpers(
    QPainter& Cnv, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR, TObjPaintMode ObjPaintMode)
{
    // Objects may hand their pen and brush on to the next one (PaintState.h).
    Cnv.save();
    for (T* o : OperElemsArr)
        o->Paint(Cnv, Scale, HorzPos, VertPos, ClipR, ObjPaintMode);
    Cnv.restore();
}

template <class T> TRealPoint TSchemObjectsArr<T>::SetMinOperPoint(TRealPoint P) const
{
    for (const T* o : OperElemsArr) {
        P.X = std::min(P.X, o->Xo());
        P.Y = std::min(P.Y, o->Yo());
    }
    return P;
}

template <class T> void TSchemObjectsArr<T>::GetOperLeftMin(int Index, float& delX, float& delY)
{
    T* o = GetOperObj(Index);
    if (!o)
        return;
    const TRealPoint p = o->LeftPoint();
    if (p.X < delX)
        delX = p.X;
    if (p.Y < delY)
        delY = p.Y;
    if (const auto* cap = dynamic_cast<const ICapObject*>(o)) {
        const double xCap = cap->GetxCap();
        const double yCap = cap->GetyCap();
        if (xCap < 0 && double(o->Xo()) + xCap < delX)
            delX = static_cast<float>(double(o->Xo()) + xCap);
        if (yCap < 0 && double(o->Yo()) + yCap < delY)
            delY = static_cast<float>(double(o->Yo()) + yCap);
    }
}

template <class T> void TSchemObjectsArr<T>::ChangeGlobBorder(int& MinX, int& MinY, int& MaxX, int& MaxY)
{
    for (T* o : OperElemsArr) {
        const TIntRect r = o->GetRect();
        MinX = std::min(MinX, r.Left);
        MinY = std::min(MinY, r.Top);
        MaxX = std::max(MaxX, r.Right);
        MaxY = std::max(MaxY, r.Bottom);
    }
}

template <class T> int TSchemObjectsArr<T>::ElementToCopy(int Index)
{
    T* o = GetObj(Index);
    if (!o)
        return -1;
    CopyElems.push_back(TCopyElement {o->Id(), ActiveObjectId, o->IdNetwork(), IntParamOf(*o)});
    return CopyLength() - 1;
}

template <class T> QString TSchemObjectsArr<T>::GetSelectIds(bool _IsTrim) const
{
    QString s = IdList([](const T& o) { return o.IsSelected(); });
    if (_IsTrim && !s.isEmpty())
        s.remove(0, 1);
    return s;
}

template <class T> QString TSchemObjectsArr<T>::GetSelectIds_SetKontur(int _IdKont)
{
    QString s;
    for (T* o : ObjsArr) {
        if (o && o->IsSelected()) {
            AppendIdToList(s, o->Id());
            o->SetIdKontur(_IdKont);
        }
    }
    return s;
}

template <class T> QString TSchemObjectsArr<T>::GetSelectIds_SetNetwork(int _IdNet)
{
    QString s;
    for (T* o : ObjsArr) {
        if (o && o->IsSelected() && o->IdNetwork() > 0) {
            AppendIdToList(s, o->Id());
            o->SetIdNetwork(_IdNet);
        }
    }
    return s;
}

template <class T> QString TSchemObjectsArr<T>::GetIdsInKontur(int IdKont)
{
    QString s;
    for (T* o : ObjsArr) {
        if (o && o->IdKontur() == IdKont && o->IsVisible())
            AppendIdToList(s, o->Id());
    }
    return s;
}

template <class T> QString TSchemObjectsArr<T>::GetStrByPriznak(int Value) const
{
    QString s = IdList([Value](const T& o) { return o.Priznak() == Value; });
    if (!s.isEmpty())
        s.remove(0, 1);
    return s;
}

template <class T> QString TSchemObjectsArr<T>::GetIds() const
{
    return IdList([](const T&) { return true; });
}

template <class T> QString TSchemObjectsArr<T>::GetOperIds() const
{
    QString s;
    for (const T* o : OperElemsArr)
        AppendIdToList(s, o->Id());
    return s;
}

template <class T>
template <class TArea>
void TSchemObjectsArr<T>::UpdatePriznak(int _IdLayer, TSchemObjectsArr<TArea>& Areas)
{
    static_assert(
        requires(TArea & a) { bool(a.IsPolygon()); }, "areas are line objects that can be closed polygons");
    for (T* o : ObjsArr) {
        if (o)
            o->SetPriznak(0);
    }
    for (int a = 0; a < Areas.Length(); ++a) {
        TArea* area = Areas.GetObj(a);
        if (!area || area->IdLayer() != _IdLayer || !area->IsPolygon())
            continue;
        for (T* o : ObjsArr) {
            if (!o)
                continue;
            // An element outside this area keeps the area it was found in before.
            const int before = o->Priznak();
            if (!o->GetPriznak(*area))
                o->SetPriznak(before);
        }
    }
}

template <class T>
void TSchemObjectsArr<T>::UpdateColors(TColor Border, TColor Bgnd, TColor EDITBorder, TColor EDITBgnd)
{
    for (T* o : ObjsArr) {
        if (o)
            o->UpdateColors(Border, Bgnd, EDITBorder, EDITBgnd);
    }
}

template <class T> void TSchemObjectsArr<T>::UncheckPezoWay()
{
    for (T* o : ObjsArr) {
        if (o)
            o->SetOnWay(false);
    }
}

template <class T>
template <class At, class Known>
void TSchemObjectsArr<T>::PaintSequence(
    ISchemWindow& Sender, QPainter& Cnv, float _Sc, std::size_t n, At at, Known known)
{
    const int horz = Sender.HorzPos();
    const int vert = Sender.VertPos();
    const TIntRect clip = Sender.ClipR();
    // Painting a town walks over a hundred thousand objects: an object some steps ahead is
    // fetched before its turn, and a vertex list too long to lie inside its object a little
    // later, so that the waits for memory overlap instead of following one another.
    constexpr std::size_t kAhead = 40;
    for (std::size_t i = 0; i < n; ++i) {
        if (i + 2 * kAhead < n) {
            const char* obj = reinterpret_cast<const char*>(at(i + 2 * kAhead));
            for (std::size_t off = 0; obj && off < sizeof(T); off += 64)
                __builtin_prefetch(obj + off);
        }
        if constexpr (requires(const T& o) { o.Pix().IsOnHeap(); }) {
            if (i + kAhead < n) {
                if (const T* ahead = at(i + kAhead); ahead && ahead->Pix().IsOnHeap())
                    __builtin_prefetch(ahead->Pix().constData());
            }
        }
        if (T* o = at(i)) {
            TPaintRun::SetKnownInView(known(i) ? o : nullptr);
            o->Paint(Cnv, _Sc, horz, vert, clip, opmScreen);
        }
    }
    TPaintRun::SetKnownInView(nullptr);
}

template <class T> void TSchemObjectsArr<T>::PaintAll(ISchemWindow& Sender, QPainter& Cnv, float _Sc)
{
    PaintSequence(
        Sender, Cnv, _Sc, ObjsArr.size(), [this](std::size_t i) { return ObjsArr[i]; },
        [](std::size_t) { return false; });
}

template <class T>
void TSchemObjectsArr<T>::PaintListed(
    ISchemWindow& Sender, QPainter& Cnv, float _Sc, const std::vector<int>& Indexes, const std::vector<char>& InView)
{
    const bool known = InView.size() == Indexes.size();
    PaintSequence(
        Sender, Cnv, _Sc, Indexes.size(), [this, &Indexes](std::size_t k) { return GetObj(Indexes[k]); },
        [known, &InView](std::size_t k) { return known && InView[k] != 0; });
}
