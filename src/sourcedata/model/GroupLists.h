#pragma once
// The groups a source-data grid loads its rows by: the active contour with its nested
// contours, or the active source with the sources it feeds.

#include "sourcedata/model/TabValue.h"

// The active contour; with nested, then every contour under it, depth first in the server's
// order. A contour met a second time (a cyclic list) is not walked again.
TTabKontsArr GetKonturList(bool withNested);
// The active source; with fed, exactly the server's list of the source and the sources it
// feeds (empty when the server lists none).
TTabKontsArr GetIstokList(bool withFed);
