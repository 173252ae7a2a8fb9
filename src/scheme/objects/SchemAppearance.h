#pragma once

// What the captioned objects read of the scheme window layer's look: the label font of each
// object type (ObjFonts, loaded per user) and the scheme colour table (ColElements). The
// scheme window layer owns both; its implementation is registered at start; without it a
// caption has an empty face and zero sizes (and so is neither measured nor drawn) and a
// colour of the table is black.

#include "platform/core/Color.h"
#include "platform/core/ServiceRegistry.h"
#include "schemdefs/SchemObjTypes.h"

#include <QString>

// The label font of one object type. Heights in pixels of the scheme window's font
// resolution.
struct TObjFont
{
    int fSize = 0; // normal height
    int fMaxSize = 0; // the largest height on the screen
    QString fName; // face
    QString fPref;
    bool isUsed = false;
};

class ISchemAppearance
{
public:
    virtual ~ISchemAppearance() = default;
    // ObjFonts[type].
    virtual TObjFont ObjFont(TObjType type) = 0;
    // The current colour of row pos (from 0) of the colour element with that caption
    // ("Общие", "Кадастровые участки", ...).
    virtual TColor ElementColor(const QString& element, int pos) = 0;
};

// The label font of a type; an empty one without the service.
TObjFont LabelFont(TObjType type);
// A colour of the table; black without the service.
TColor SchemElementColor(const QString& element, int pos);
