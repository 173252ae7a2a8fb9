#pragma once

// The editor state shared by the scheme windows, the editor palette, the main window's mode
// commands and the scheme objects, and the other module state of the scheme objects. All of
// it lives on the user-interface thread.

#include "platform/core/ServiceRegistry.h"
#include "schemdefs/SchemObjTypes.h"

#include <QList>
#include <QSize>
#include <QString>

// What the editor state needs from higher layers: the main window's status bar, the object
// arrays and the editor palette, registered in the service registry at start. Without a host
// the status text is only kept in the state, the current object is always none and the
// palette is not refreshed; the first such use logs a warning.
class IEditorStateHost
{
public:
    virtual ~IEditorStateHost() = default;
    // Writes panel 1 of the main window's status bar.
    virtual void SetStatusPanel1(const QString& text) = 0;
    // The object at index of the array of kind; may throw when there is none.
    virtual TSchemObject* ObjectAt(TObjType kind, int index) = 0;
    // Lets the editor palette refresh its controls from the editor state.
    virtual void RefreshPalette() = 0;
    // The id and caption of the object at index of the array of kind when it carries a
    // caption; false when there is none there or it has no caption. May throw, as ObjectAt.
    // The default finds none.
    virtual bool CaptionedObjectAt(TObjType kind, int index, int& id, QString& caption);
};

class TEditorState
{
public:
    // Back to the start state: information mode, no operation, no kind, no current object.
    // Neither the status bar nor the palette is told.
    void Init();

    // Stores the modes and writes their words into the status bar.
    void SetModeFlags(TEditModes value);
    // Stores the operation; nothing else.
    void SetOperation(TOper value);
    // Stores the kind; for a kind other than obNil writes "РЕД -> " + its caption into the
    // status bar; then resolves the current object.
    void SetObjType(TObjType value);
    // Stores the array index and resolves the current object; then, with an index of 0 or
    // more, a kind, the editor mode on and an operation other than opFastElems, lets the
    // palette refresh itself.
    void SetCurIndex(int value);

    TEditModes ModeFlags() const { return fModeFlags; }
    TOper Operation() const { return fOperation; }
    TObjType ObjType() const { return fObjType; }
    int ObjIndex() const { return fObjIndex; }
    // The current object, resolved from ObjType and ObjIndex; nullptr for none. Not owned.
    TSchemObject* Obj() const { return fObj; }

    // The last text written into the status bar through this state.
    const QString& StatusText() const { return fStatusText; }

    // The modes saved while the scheme is moved by hand, restored when that ends.
    TEditModes SavedModeFlags;
    // Id of the object being edited: -1 none, -2 while a pipe or channel is being split
    // (and from the main window's first showing until the first edit or save).
    int ObjId = -1;

private:
    void ResolveObj();
    void WriteStatus(const QString& text);

    TEditModes fModeFlags {emInfo};
    TOper fOperation = opNil;
    TObjType fObjType = obNil;
    int fObjIndex = -1;
    TSchemObject* fObj = nullptr;
    QString fStatusText;
};

extern TEditorState EditorState;

// Module state of the scheme objects.
extern int LastMouseX; // anchor of drags: the last press or move an object handled
extern int LastMouseY;
extern int CurVertex; // vertex under the cursor of the edited line; -1 none
extern int DevideTip; // server code of the element inserted when splitting
extern bool SchemPaintOn; // scheme windows paint objects only while it is true
extern int NewObjState; // -1 while a new element opens its first passport, else 0
extern QList<TPezoWay> PezoWay; // the piezometric route in the order the objects were picked
extern TObjClipBoard ObjClipBoard; // the copied shape
extern QList<TSelObjects> SelObjects; // kinds a selection takes; filled by the scheme loader
// Measurements shared for one paint or one dispatch instead of taken per object: the cell of
// "0" in the label font while the pipe labels or the section labels are painted (empty
// otherwise), and the caption size of the cadastral plots, reset before every dispatch.
extern QSize PipeLabCharSize;
extern QSize UchLabCharSize;
extern QSize KadastrCapExtent;
