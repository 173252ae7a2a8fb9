#pragma once
// The view modes of the scheme: each routine asks the server for the rows of its mode
// ("SchemViewMode", or "GetNSI_MUID" for the dispatch marks) and writes colours, line widths,
// line styles or selection marks into the objects of the arrays. The main window keeps which
// modes are on (shell/ViewModeState.h) and calls the routines through ISchemViewModes.
//
// Every answer is applied in one pass: the objects of the kind once for the starting colour,
// then each row once through the arrays' id index; where the objects are walked instead (the
// CTPs of the coefficient modes, the owners of pipes and channel sections), the rows are put
// into a hash by id first, never searched per object.
//
// User-interface thread only.

#include "shell/ViewModeState.h"

#include <QString>

// The source selector of the request: 3 (the whole model) when "ObjectViewMode" is on, else
// the setting "CalcIsts".
int SourceSelectorKind();
// The sources of the request: empty for the whole model; the active source's id (-1 for none)
// for selectors 0 and 1; the ids of the selected boiler houses, then of the selected CTPs,
// joined by "," for selector 2.
QString SelectedSourcesList();

// The routines by name: the names the main window's commands give ("ViewKoefZSO",
// "UchDiam" or "ViewUchDiam", ...). The modes that are on are the main window's; without one
// (a bench) the service keeps them itself.
ISchemViewModes& SchemViewModesInstance();

// The service has a routine of that name.
bool IsSchemViewRoutine(const QString& routine);
