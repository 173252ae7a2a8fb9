#pragma once

// TKanal: a channel section, a duct or channel drawn as a polyline between two scheme objects
// (usually heat chambers). The pipes laid in it refer to it through their section data
// ("IdUch"). It is drawn as a solid line, binds its ends to consumers, chambers, boiler houses
// and CTPs only, opens the channel passport, may create its pipes in every network type after
// its first save and delete them with it, and reloads the pipes it carries after it moved.

#include "scheme/objects/LineEnds.h"

#include <QPolygon>

class TKanal : public TSectionLine
{
public:
    // The stored end ids (Nusel, Kusel) are 0 unbound; boiler houses and CTPs carry the sign
    // (+1).
    TKanal();

    // -- overrides -----------------------------------------------------------------------
    // The inherited delete; a channel deleted with confirmation may take its pipes along.
    // The answer carries nothing (always false).
    bool DeleteObj(bool NeedConfirm) override;
    VD_ROW_GATEWAY;
    bool Paint(QPainter& Cnv, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR,
        TObjPaintMode ObjPaintMode) override;
    void DevideByPress(ISchemWindow* Sender, qint32 LParam, int lTip) override;

    // The channel passport.
    void GetInfo() override;
    // A channel has no information window.
    void GetHintInfo() override {}

    // -- public methods ------------------------------------------------------------------
    // Splits the channel at a press of the split operation (Split.cpp); _Id, when 1 or more,
    // is the object already standing at the point.
    void Devide(ISchemWindow* Sender, qint32 LParam, int lTip, int _Id);
    // Searches both ends again (network 0) and writes them to the server. The answer carries
    // nothing (always false).
    bool CheckTopology();

protected:
    ~TKanal() override;

private:
    // Writes the two end texts into the channel's section row (DoQuery code 120) and takes
    // them as the end ids; false (after a message, the ids as the server holds them) when the
    // server refused them or has no row. onlyWithRow: an empty answer is no error.
    bool WriteEnds(const QString& nText, const QString& kText, bool onlyWithRow);
    // The end ids of a new channel, written before its passport opens.
    void WriteNewEnds();
    // The pipes the server made in every network type after the first save.
    void CreateChilds();
    // The carried pipes reloaded after the channel moved.
    void ReloadCarriedPipes();
};

// The stored text of a channel end found with a server type code: the id for a consumer or a
// chamber (1, 3), the id times the sign for a boiler house or CTP (71, 72), empty for anything
// else. *known is false for a code outside those four (the stored value is then kept).
QString KanalEndText(int tip, int id, int sign, bool* known = nullptr);
