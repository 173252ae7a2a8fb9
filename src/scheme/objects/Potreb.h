#pragma once

// The consumer (TPotreb): a building connected to one network, drawn as a filled outline with
// a caption built from its address (or its entrance or subscriber number, as the user's
// caption setting says). The server keeps the building and the consumer's systems; the same
// building has one consumer in each network it is connected to. In the information mode a
// left press opens the passport of the active network's kind and a right press the result
// window; in the editor a consumer can be cut in two along a line drawn across it.

#include "scheme/objects/CapObject.h"

#include <QList>
#include <QPoint>
#include <QString>

#include <optional>
#include <span>

// The parts a consumer's caption is built from.
struct TPotrebCapParts
{
    QString ShortCap; // short street name
    QString Cap; // full street name
    QString Number; // house number
    QString Block;
    QString Structure;
    QString VvodNumber; // entrance number
    QString AbonNumber; // subscriber number
    bool HasAddress = true;
};

// The caption by the caption setting (ParamSet.ViewObj.PotrNameType): 0 the address with the
// short street name, 1 with the full one (any other value as 0), 2 the subscriber number as
// it stands. Without an address the first two give the trimmed entrance number. Address
// parts are trimmed before they are joined.
QString PotrebCaption(const TPotrebCapParts& parts, int nameType);

// The crossing of the cut segment (x1, y1)-(x2, y2) with the edge (ax, ay)-(bx, by), both ends
// of each counting, rounded to whole units; none for parallel segments or segments that do
// not meet.
std::optional<TRealPoint> SegIntersection(int x1, int y1, int x2, int y2, int ax, int ay, int bx, int by);

// The two outlines of a consumer cut along a segment (the consumer's own coordinates): A keeps
// the part before the first edge crossed and after the last, B the part between. None when
// the segment crosses the outline fewer than twice, or when either part would not be an area
// (fewer than three vertices).
struct TPotrebCut
{
    QList<TRealPoint> A;
    QList<TRealPoint> B;
};
std::optional<TPotrebCut> CutOutline(std::span<const TRealPoint> pix, QPoint from, QPoint to);

class TPotreb : public TCapPolyPixObject, public IObjInfo
{
public:
    // Its row is read touching nothing but the object: a load reads such rows on several
    // threads at once.
    static constexpr bool RowReadApart = true;
    TPotreb();

    void DoLButtonUp(ISchemWindow* Sender) override;
    VD_ROW_GATEWAY;
    bool Paint(QPainter& Cnv, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR,
        TObjPaintMode ObjPaintMode) override;
    void CopyObject() override;
    void PastObject() override;

    // IObjInfo: the passport of the active network's kind (modal) and the result window.
    void GetInfo() override;
    void GetHintInfo() override;

    // Cuts the consumer along (X1, Y1)-(X2, Y2); all six values in scheme units, the last two
    // the scroll positions of the window the line was drawn in.
    void Devide(int X1, int Y1, int X2, int Y2, int SBoxHorzSP, int SBoxVertSP);

protected:
    ~TPotreb() override;

private:
    // The save; false when it stopped with its message (the object then stays as it was).
    bool SaveRow();
    // The consumers that the server made in the other networks of the building.
    void MakeHeirs();
    // Ends a cut: out of edit, repainted, the palette told.
    void EndDevide();
};
