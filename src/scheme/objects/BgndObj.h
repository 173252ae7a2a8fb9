#pragma once

// TBgndObj: one object of the vector underlay drawn under the scheme (a building outline, a
// line of a section, a road, a water body, a city block, vegetation, a caption). Underlay
// objects are never saved. They carry an external identifier (MUID) that the user transfers
// onto the editor's current scheme object in the MUID mode, and their outlines can become new
// consumers or pipes ("Подложка -> Схема"). Their object type stays obNil, the one type that
// reacts to the mouse in the MUID mode.

#include "scheme/objects/PolyPixObject.h"

#include <QList>
#include <QPoint>
#include <QString>

class QFont;

class TBgndObj : public TPolyPixObject
{
public:
    // Kinds of underlay objects with a look of their own; any other is a thin black line.
    enum : quint8 {
        bkBuilding = 0,
        bkSection = 1,
        bkWater = 2,
        bkBlock = 3,
        bkRoad = 4,
        bkGreen = 9,
        bkTeal = 10,
        bkGreenLine = 13,
        bkSilver = 14,
        bkCaption = 100,
    };

    TBgndObj();

    quint8 Tip() const { return fTip; }
    // Stores the kind and takes its shape, width and colour.
    void SetTip(quint8 Value);
    const QString& Cap() const { return fCap; }
    void SetCap(const QString& Value) { fCap = Value; }

    // Its row gateway reads "Id", "Xo", "Yo" (whole numbers), "Tip" and the vertex list; the
    // inherited MUID is "0", the layer 1. Painting is allowed.
    VD_ROW_GATEWAY;
    // The vertex list from integer points; ready and painting allowed.
    void LoadArray(const QList<QPoint>& pts);
    // Gives Obj this object's origin and a copy of its vertex list; nothing is saved here.
    void SetPix(TPolyPixObject* Obj);
    // The MUID mode: the MUID goes to the editor's current object when the kinds fit. The
    // editor mode with "Подложка -> Схема" on: a building becomes a new consumer, a section
    // line a new pipe.
    void DoLButtonDown(ISchemWindow* Sender, TObjMessage Message) override;
    bool Paint(QPainter& Cnv, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR,
        TObjPaintMode ObjPaintMode) override;

    // The pen width in pixels of a line Tol wide: on the screen it grows with the zoom only
    // below zoom 1; in print it always does. Polygons are drawn 1 wide. Never below 1.
    static int LineWidth(int tol, double scale, bool polygon, TObjPaintMode mode);
    // The angle (degrees, positive turns clockwise on the screen) of a caption along a segment
    // (dx, dy from its first vertex to its second, screen orientation).
    static double SegmentCaptionAngle(double dx, double dy);
    // Where a caption of a polyline goes: the middle of the segment on which half of the total
    // length is passed (scaled, relative to the origin), and that segment's angle. False for a
    // line without length.
    static bool MidCaptionPlace(const TPixList& pix, double scale, QPoint& anchor, double& angle);
    // Draws a text with its centre at (x, y) turned by a degrees; at 0 its top-left corner is
    // at (x, y).
    static void DrawRotatedCap(QPainter& Cnv, const QFont& font, int x, int y, const QString& text, double a);

    // The underlay object's own id.
    int boId = 0;
    // The external identifier carried over to scheme objects; distinct from the inherited
    // MUID (TSchemObject::MUID), which an underlay object keeps at "0".
    QString MUID;

protected:
    ~TBgndObj() override;

private:
    void TransferMuid();
    void ToScheme();

    quint8 fTip = 0;
    QString fCap;
};
