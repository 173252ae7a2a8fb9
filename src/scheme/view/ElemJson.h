#pragma once

// The element JSON text with which the client sends the geometry of several scheme elements to
// the server in one call (SaveElements): one object {"Elems": [...]} with one object per
// element in the order given ("Id", "Xo", "Yo", for line and area elements "isTxt", "XYCount"
// and the vertices "Points" relative to the origin, else "XYCount" 0, then the colours "bCol"
// and "bgCol" of a line or polygon, -1 for every other element), written without blanks or
// line breaks. Without elements it is an empty object.

#include "schemdefs/SchemObjTypes.h"

#include <QList>
#include <QString>

class TSchemObject;

// The text of the elements, in order; null entries are skipped. Throws std::exception when an
// element cannot be written (a coordinate that is not a finite number).
QString ElemsJsonText(const QList<const TSchemObject*>& elems);

// The text of the dependents' lines (entries without a line are skipped). On any failure the
// user is told that the data could not be prepared and the text is empty.
QString ElemsToJson(const TDependsArr& depends);
