#pragma once

// What the equipment and the drainage objects share: the colour rule, the screen box, the
// call of their passport request, and TEquipFixed, the captioned fixed-size symbol most of
// them are.

#include "scheme/objects/CapObject.h"
#include "schemdefs/PassportServices.h"
#include "scheme/objects/RowGateway.h"
#include "scheme/objects/RowObjectMembers.h"

#include <QList>
#include <QString>

#include <functional>
#include <span>

class QColor;
class QPolygon;

// The pen and brush colours by the objects' colour rule: black-and-white print (the
// element's rows given), editing, selection (not in print with the selection setting on),
// inside the active contour or with all contours shown (own), else the out-of-contour colours.
struct TEquipColors
{
    TColor Pen = 0;
    TColor Brush = 0;
};
TEquipColors EquipPaintColors(
    const TSchemObject& o, TObjPaintMode mode, const QString& element, int bwBorderRow, int bwBgndRow);

// The screen box of a fixed-size object: the scaled origin less the scroll positions, then
// the scaled size; right and bottom are outside it.
struct TEquipBox
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};
TEquipBox EquipBox(const TFixedObject& o, float Scale, int HorzPos, int VertPos);

// What an object does with a saved passport's answer after the caption and its visibility
// were taken back, with painting off.
using TEquipAfterSave = TPassportAnswer<TEquipPassport>;
using TElemAfterSave = TPassportAnswer<TElemPassport>;

// The passport of p's kind, run by the registered passport requests over the object
// (IPassportRequests::RunEquipPassport): the object gives only its kind, caption and window
// caption and what a saved answer changes on it.
void RunEquipPassport(TCapFixedObject& o, const TEquipPassport& p, const TEquipAfterSave& afterSave = {});
void RunEquipPassport(TCapPolyPixObject& o, const TEquipPassport& p, const TEquipAfterSave& afterSave = {});
// The same for the passport of a chamber or a node.
void RunElemPassport(TCapFixedObject& o, const TElemPassport& p, const TElemAfterSave& afterSave = {});

// The four own colours (border, fill, edit border, edit fill) from the first rows of an element.
void TakeElementColors(TSchemObject& o, const QString& element);

// The caption's offsets and angle of a row; with byVid a row of another view ("Vid" not 0)
// keeps the offsets given and gets angle 0.
void ReadEquipCaption(TClientDataSet& ds, bool byVid, double& xCap, double& yCap, qint16& angle);

// The outline of a polygon object on the screen.
QPolygon EquipScreenPolygon(std::span<const TRealPoint> pix, float xo, float yo, float Scale, int HorzPos, int VertPos);

// Draws a filled outline with a one-pixel pen, in XOR when asked (drawing it again takes it away).
void PaintEquipPolygon(QPainter& Cnv, const QPolygon& pts, bool xorPaint, const QColor& pen, const QColor& brush);

// The scale from which captions of the family are drawn.
inline constexpr double kEquipCaptionMinScale = 0.6;

// A captioned fixed-size symbol on a network that opens a passport: set up by its element's
// colours and size, it reads its caption part of a row and paints its outlined box in one way.
class TEquipFixed : public TCapFixedObject, public IObjInfo
{
public:
    void GetHintInfo() override {}

protected:
    VD_ROW_GATEWAY_ACCESS;

    TEquipFixed(TObjType type, int width, int height, const QString& element);
    ~TEquipFixed() override;

    // How the box is drawn: the element and its black-and-white rows, the pen, a circle or a
    // rectangle, and the scale from which the caption is shown.
    struct TFrame
    {
        const QString& Element;
        int BwBorderRow;
        int BwBgndRow;
        int PenWidth = 1;
        bool Round = false;
        float CaptionFrom = 0.0f;
    };
    using TSymbol = std::function<void(const TEquipBox&, const TEquipColors&)>;
    // The visibility test, the box in the colour rule (XOR while rubber-banding), the symbol
    // drawn inside it with the box's pen and brush, then the caption (not in XOR) and the way flag.
    bool PaintEquipBox(QPainter& Cnv, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR,
        TObjPaintMode ObjPaintMode, const TFrame& f, const TSymbol& symbol = {});
};
