#pragma once

// Heat chambers (TTKam) and nodes (TUsel): the points where pipe sections meet. A chamber is
// a small building of the network with the sign, shape, fill colour and size of its chamber
// type; it belongs to no network. A node is a plain junction of one network, drawn as a
// small circle. Both are captioned fixed-size objects with a passport and a result window;
// their captions show only while the view command of chamber and node names is on.

#include "scheme/objects/CapObject.h"
#include "scheme/objects/RowObjectMembers.h"

#include <QString>

// The chamber type's fields as the type directory ("TKTypes") gives them.
struct TTKamType
{
    QString Sign;
    TColor Color = 0;
    int Geom = 0;
    int Size = 10;
};

class TTKam : public TCapFixedObject, public IObjInfo
{
public:
    // Its row is read touching nothing but the object: a load reads such rows on several
    // threads at once.
    static constexpr bool RowReadApart = true;
    TTKam();

    // Shapes of the chamber types; any other value draws no shape.
    enum : int { geomRect = 0, geomEllipse = 1 };

    VD_ROW_OBJECT_MEMBERS;
    void GetHintInfo() override;

    // The fill colour that print and drawing export use: the type's colour, else ColBgnd.
    TColor GetBgndColor() const;

    const QString& Sign() const { return fSign; }
    void SetSign(const QString& v) { fSign = v; }
    TColor FillColor() const { return fFillColor; }
    void SetFillColor(TColor v) { fFillColor = v; }
    int Geom() const { return fGeom; }
    void SetGeom(int v) { fGeom = v; }

    // Takes sign, colour, shape and size from the type directory's row for the type; false
    // (and nothing changed) when the directory has no row for it.
    bool LoadType(int typeId);

protected:
    ~TTKam() override;

    QString fSign;
    TColor fFillColor = 0;
    int fGeom = geomRect;
};

class TUsel : public TCapFixedObject, public IObjInfo
{
public:
    // Its row is read touching nothing but the object: a load reads such rows on several
    // threads at once.
    static constexpr bool RowReadApart = true;
    TUsel();

    VD_ROW_OBJECT_MEMBERS;
    void GetHintInfo() override;

protected:
    ~TUsel() override;
};

// The pen and brush colours of a chamber or node by the scheme objects' colour rule: black-
// and-white print, editing, selection (not in print with the selection setting on), inside
// the active contour or with all contours shown (own), else the out-of-contour colours.
struct TTkColors
{
    TColor Pen = 0;
    TColor Brush = 0;
};
TTkColors TkPaintColors(const TSchemObject& o, TObjPaintMode mode, TColor ownBgnd);
