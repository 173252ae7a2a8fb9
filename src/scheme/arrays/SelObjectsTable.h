#pragma once

// The object-kind table SelObjects (declared with the editor state): one row per kind from
// obPotr to obReservuar, in TObjType order, saying whether selections take objects of that
// kind. The flags are not stored anywhere: every start begins with all kinds selected.

#include "schemdefs/EditorState.h"

// Sizes SelObjects to its 23 rows: row i holds kind i + 1 with its caption, selected.
// Called once at program start, before anything of the scheme runs; calling it again
// restores the start state.
void InitSelObjects();

// Empties SelObjects (program end).
void DoneSelObjects();

// The row of kind, searched by ObjType; nullptr for obNil, a value outside the
// enumeration, or before InitSelObjects.
TSelObjects* SelObjectsRowOf(TObjType kind);
