#pragma once

// Reaching the object array of a kind without knowing its element class. Each of the scheme's
// global object arrays registers itself here under its TObjType when it is defined (see
// RegisterSchemArray in SchemObjectsArr.h); the editor state (through
// TArraysEditorStateHost) and anything else that only has a kind resolve objects through it.
// All of it lives on the user-interface thread.

#include "scheme/objects/EditorState.h"
#include "scheme/objects/SchemObjTypes.h"

#include <functional>

// What the registry can ask of one array.
struct TSchemArrayAccess
{
    std::function<int()> Length;                    // number of slots
    std::function<TSchemObject*(int index)> ObjectAt;   // nullptr outside the array
    std::function<TSchemObject*(int id)> FindById;      // nullptr when no element has the id
};

// Registers the array of kind, replacing an earlier registration. obNil, values outside the
// enumeration and an access with a missing function are refused with a warning.
void RegisterSchemArray(TObjType kind, TSchemArrayAccess access);
// Forgets the array of kind (an array that is being destroyed).
void UnregisterSchemArray(TObjType kind);
bool IsSchemArrayRegistered(TObjType kind);

// The following answer as an empty array when no array of kind is registered; the first
// such question per kind is logged.
int SchemArrayLength(TObjType kind);
// The object at index of the array of kind; nullptr outside the array.
TSchemObject* SchemArrayObjectAt(TObjType kind, int index);
// The object of kind with that id; nullptr when none is loaded.
TSchemObject* SchemArrayFind(TObjType kind, int id);

// The editor state's host as far as the arrays answer it: ObjectAt resolves through the
// registry above. The status bar and the editor palette belong to the main window and the
// scheme view; the program's host derives from this class and supplies them.
class TArraysEditorStateHost : public IEditorStateHost
{
public:
    TSchemObject* ObjectAt(TObjType kind, int index) override;
};
