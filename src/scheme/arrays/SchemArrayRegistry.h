#pragma once

// Reaching the object array of a kind without knowing its element class. Each of the scheme's
// global object arrays registers itself here under its TObjType when it is defined (see
// RegisterSchemArray in SchemObjectsArr.h); the editor state (through
// TArraysEditorStateHost) and anything else that only has a kind resolve objects through it.
// All of it lives on the user-interface thread.

#include "schemdefs/EditorState.h"
#include "schemdefs/SchemObjTypes.h"

#include <QString>

#include <functional>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

class ISchemWindow;
class QPainter;

class TClientDataSet;

// The diameters of one network of a channel section as the loader reads them for the section
// labels (field for field the label's own diameter records).
struct TLoadedUchPipe
{
    int Id = 0;
    QString DiamP; // supply diameter text
    QString DiamO; // return diameter text
};
struct TLoadedUchNet
{
    int Id = 0; // network type
    QString cSign;
    std::vector<TLoadedUchPipe> Pipes;
};
using TLoadedUchNets = std::vector<TLoadedUchNet>;
// Links (channel sections) by id with their networks' diameters, in the order they came.
using TLinksDiams = std::vector<std::pair<int, const TLoadedUchNets*>>;

// What the registry can ask of one array.
struct TSchemArrayAccess
{
    std::function<int()> Length; // number of slots
    std::function<TSchemObject*(int index)> ObjectAt; // nullptr outside the array
    std::function<TSchemObject*(int id)> FindById; // nullptr when no element has the id
    // The positions of every element with the id, ascending (none when no element has it).
    // May be empty for arrays registered by hand: the caller walks the array instead.
    std::function<void(int id, std::vector<int>& out)> IndexesOfId;
    // The operations over all arrays (AllArrays.h); filled by the array template.
    std::function<void(ISchemWindow& window, QPainter& cnv, float scale)> PaintAll;
    // Paints the elements at the listed array indexes (ascending), as PaintAll paints them;
    // inView, when not empty, tells for each whether it is known to be in view.
    std::function<void(ISchemWindow& window, QPainter& cnv, float scale, const std::vector<int>& indexes,
        const std::vector<char>& inView)>
        PaintListed;
    std::function<void(int index)> Del;
    std::function<void(const TIntRect& r)> SelectInRect;
    std::function<void(int index)> UnSelect; // -1: every element
    std::function<bool(int id)> IsSelected; // -1: any element
    std::function<void()> Clear;
    std::function<void()> ClearOper;
    std::function<void()> FillOpers;
    std::function<void()> Sort;
    std::function<void(float dX, float dY)> OffsetOpers;
    std::function<TRealPoint(TRealPoint p)> SetMinOperPoint;
    // The operation buffer one element at a time (the print takes its objects into it).
    std::function<int(int index)> ElementToOper; // its place in the buffer, -1 outside the array
    std::function<int()> OperLength;
    std::function<TSchemObject*(int index)> OperObjectAt; // nullptr outside the buffer
    // Pipes and channels: the start and end node ids of the element at index (as stored,
    // signed); false for an empty slot. Empty for the other classes.
    std::function<bool(int index, int& startNode, int& endNode)> EndNodes;
    // Add(-1): a new element appended with the class's defaults.
    std::function<TSchemObject*()> AddNew;
    // How the order changed (TSchemObjectsArr::Reorders, TakenOut); may be empty, and the
    // caches of positions then rebuild after any change of length.
    std::function<quint64()> Reorders;
    std::function<const std::vector<int>&()> TakenOut;
    // Loading (SchemLoader.h); filled by the array template, empty for arrays registered by
    // hand. Reserve: Length := n (slots for a load); FillPos / SetFillPos: the Capacity.
    std::function<void(int n)> LoadReserve;
    std::function<int()> LoadFillPos;
    std::function<void(int pos)> LoadSetFillPos;
    // Add(index), then the data set's current row read into the new element (LoadRow).
    std::function<TSchemObject*(int index, TClientDataSet& ds)> LoadAddFromRow;
    // Kinds whose rows are read touching nothing but the element: Add(index) alone, the row
    // read into the element later (LoadRow), perhaps on another thread; unset for the others.
    std::function<TSchemObject*(int index)> LoadPlaceApart;
    // Pipes: the end valves of the element with the row's id from the current row
    // (LoadZads); false when no such element is loaded.
    std::function<bool(int id, TClientDataSet& ds)> LoadZads;
    // Section labels: every element of the link gets the networks' diameters and rebuilds its
    // captions; the number of elements changed.
    std::function<int(int linkId, const TLoadedUchNets& nets)> LoadUchDiams;
    // The same for many links at once, in one pass over the array.
    std::function<int(const TLinksDiams& links)> LoadLinksDiams;
};

// Registers the array of kind, replacing an earlier registration. obNil, values outside the
// enumeration and an access with a missing function are refused with a warning.
void RegisterSchemArray(TObjType kind, TSchemArrayAccess access);
// Forgets the array of kind (an array that is being destroyed).
void UnregisterSchemArray(TObjType kind);
bool IsSchemArrayRegistered(TObjType kind);
// The registered access of kind, or nullptr (quietly: the operations over all arrays skip the
// kinds that have no array).
const TSchemArrayAccess* RegisteredSchemArray(TObjType kind);

// The following answer as an empty array when no array of kind is registered; the first
// such question per kind is logged.
int SchemArrayLength(TObjType kind);
// The object at index of the array of kind; nullptr outside the array.
TSchemObject* SchemArrayObjectAt(TObjType kind, int index);
// The object of kind with that id; nullptr when none is loaded.
TSchemObject* SchemArrayFind(TObjType kind, int id);

// The ids of the selected objects of the kinds, in that order, as the server takes an id list:
// "(1,2)", empty when none is selected. onlyNetworked keeps the objects of a network.
QString SelectedIdList(std::span<const TObjType> kinds, bool onlyNetworked = false);
inline QString SelectedIdList(std::initializer_list<TObjType> kinds, bool onlyNetworked = false)
{
    return SelectedIdList(std::span<const TObjType>(kinds.begin(), kinds.size()), onlyNetworked);
}

// The editor state's host as far as the arrays answer it: ObjectAt resolves through the
// registry above. The status bar and the editor palette belong to the main window and the
// scheme view; the program's host derives from this class and supplies them.
class TArraysEditorStateHost : public IEditorStateHost
{
public:
    TSchemObject* ObjectAt(TObjType kind, int index) override;
    bool CaptionedObjectAt(TObjType kind, int index, int& id, QString& caption) override;
};
