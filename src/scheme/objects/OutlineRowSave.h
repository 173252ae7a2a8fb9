#pragma once

// The row save of a captioned outline with vertices of its own and a kind of passport that
// opens on every save (a source, a treatment facility).

#include "scheme/objects/CapObject.h"

#include <QString>

// The pipe's row save (own contour by value, the vertices, hidden after the erase) with
// "Tip" (fieldTip), the caption's offsets, "Cod", "Vid" (when vid is not negative) and "CapAng"
// written, the passport opened on every save and the dependents saved after the row.
TSchemRowSave OutlineRowSave(
    TCapPolyPixObject& o, int tip, int fieldTip, int vid, const QString& rowError, const QString& vertexError);
