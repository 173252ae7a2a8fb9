#pragma once

// Handing the colour table to the objects already on the scheme. Objects read the table when
// they are created; after the user changed colours, the objects loaded before take the new
// ones through ApplySchemColors.
//
// User-interface thread only.

#include "platform/core/Color.h"
#include "schemdefs/SchemObjTypes.h"

#include <QString>

#include <vector>

// Where one array takes its four colours from (UpdateColors: border, fill, edit border, edit
// fill). Each names a key of the colour table; KeepOwn leaves the object's own colour, Black
// gives black.
struct TArrayColorKeys
{
    TObjType Kind;
    QString Border;
    QString Bgnd;
    QString EditBorder;
    QString EditBgnd;
};

// The markers that stand in place of a key.
inline const QString KeepOwnColor = QStringLiteral("-");
inline const QString BlackColor = QStringLiteral("0");

// The 22 arrays that take the table's colours (the kinds' Colors), in the order of the table of
// kinds. Section labels are not among them: they keep the colours they were created with.
const std::vector<TArrayColorKeys>& ArrayColorKeys();

// The colour that one entry names: the current colour of the key, -1 for KeepOwnColor, 0 for
// BlackColor.
TColor ArrayColorOf(const QString& key);

// Every object of each array of ArrayColorKeys gets its four colours (those that are not -1).
// Colours a view mode gave are replaced; the view modes are not applied again.
void ApplySchemColors();
