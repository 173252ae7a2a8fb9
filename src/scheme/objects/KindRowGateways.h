#pragma once

// The row gateways and row saves that several kinds share: the line and area objects, whose
// geometry comes with their vertices, and the equipment family, whose rows begin alike.

#include "scheme/objects/EquipmentCommon.h"
#include "scheme/objects/PolyPixObject.h"
#include "scheme/objects/RowGateway.h"

#include <QString>

// Line and area objects: the geometry read alone is the origin, a drawn line's colours and the
// vertices.
template <> class TKindRowGateway<TPolyPixObject> : public TSchemRowGateway
{
public:
    void LoadGraphic(TSchemObject& obj, TClientDataSet& ds) const override;
};

// The captioned fixed-size symbols of the equipment family.
template <> class TKindRowGateway<TEquipFixed> : public TSchemRowGateway
{
public:
    // The common start of reading a row: head, caption visibility, place with the network,
    // the caption's offsets and angle (a row of another view, "Vid" not 0, keeps the offsets
    // the object has when captionByVid) and "Cod". Returns the id the object had.
    static int LoadEquipRow(TEquipFixed& o, TClientDataSet& ds, bool captionByVid);
    // Measures the caption and, for an object reloaded, repaints it in every window.
    static void EndEquipLoad(TEquipFixed& o, int remembered);
};

// The row save common to the family: the active object as the second key, the active
// contour by reference, the dependents saved after the row.
TSchemRowSave EquipRowSave(int tip, const QString& rowError);

// How a line object (a pipe, a channel, a label) writes its scheme row: the type code as "Tip", the vertices, the
// vertex marks hidden once the line is erased.
TSchemRowSave LineRowSave(TPolyPixObject& line, int tip, const QString& rowError, const QString& vertexError);

// The pipe's row save (own contour by value, the vertices, hidden after the erase) with
// "Tip" (fieldTip), the caption's offsets, "Cod", "Vid" (when vid is not negative) and "CapAng"
// written, the passport opened on every save and the dependents saved after the row.
TSchemRowSave OutlineRowSave(
    TCapPolyPixObject& o, int tip, int fieldTip, int vid, const QString& rowError, const QString& vertexError);
