/*
 * Holds the shared editor state and keeps the cached current object in step with its kind and
 * index. Setting either one resolves the object again through the registered host. The host is
 * looked up at each use, so one registered later serves the next setter call.
 */
#include "schemdefs/EditorState.h"

#include <QtDebug>

TEditorState EditorState;

int LastMouseX = 0;
int LastMouseY = 0;
int CurVertex = -1;
int DevideTip = 0;
// Painting is allowed from the start; a reload of objects switches it off for its duration.
bool SchemPaintOn = true;
int NewObjState = 0;
QList<TPezoWay> PezoWay;
TObjClipBoard ObjClipBoard;
QList<TSelObjects> SelObjects;
QSize PipeLabCharSize;
QSize UchLabCharSize;
QSize KadastrCapExtent;

bool IEditorStateHost::CaptionedObjectAt(TObjType, int, int&, QString&)
{
    return false;
}

void TEditorState::Init()
{
    fModeFlags = TEditModes {emInfo};
    SavedModeFlags = TEditModes {};
    fOperation = opNil;
    fObjType = obNil;
    ObjId = -1;
    fObjIndex = -1;
    fObj = nullptr;
}

void TEditorState::SetModeFlags(TEditModes value)
{
    fModeFlags = value;
    WriteStatus(EditModesText(value));
}

void TEditorState::SetOperation(TOper value)
{
    fOperation = value;
}

void TEditorState::SetObjType(TObjType value)
{
    fObjType = value;
    if (value != obNil)
        WriteStatus(QStringLiteral("РЕД -> ") + ObjTypeCaption(value));
    // The index set earlier stays: until SetCurIndex follows, the object is the new kind's at the
    // old index.
    ResolveObj();
}

void TEditorState::SetCurIndex(int value)
{
    fObjIndex = value;
    // Resolved before the refresh below, so that a palette reading Obj() finds the new object.
    ResolveObj();
    if (fObjIndex >= 0 && fObjType != obNil && fModeFlags.Contains(emEditor) && fOperation != opFastElems) {
        if (IEditorStateHost* host = FindService<IEditorStateHost>())
            host->RefreshPalette();
    }
}

void TEditorState::ResolveObj()
{
    // Cleared first, so that each early return leaves none instead of the previous object.
    fObj = nullptr;
    if (fObjIndex < 0 || fObjType == obNil)
        return;
    IEditorStateHost* host = FindService<IEditorStateHost>();
    if (!host)
        return;
    // An index the array does not hold leaves no current object, whatever the array raises.
    try {
        fObj = host->ObjectAt(fObjType, fObjIndex);
    } catch (...) {
        fObj = nullptr;
    }
}

void TEditorState::WriteStatus(const QString& text)
{
    fStatusText = text;
    if (IEditorStateHost* host = FindService<IEditorStateHost>())
        host->SetStatusPanel1(text);
}
