#include "scheme/objects/LineEnds.h"

#include "platform/core/Rounding.h"
#include "scheme/objects/PolyPixObject.h"
#include "scheme/objects/SchemServices.h"

TLineEndState LineEnds;

namespace {

// Server type codes of end objects.
enum : int {
    tipPotr = 1,
    tipTKam = 3,
    tipUsel = 4,
    tipZad = 10,
    tipRegul = 11,
    tipShaiba = 12,
    tipPeremuchka = 13,
    tipSchetchik = 14,
    tipPozhGidr = 15,
    tipKotel = 71,
    tipCTP = 72,
    tipPNS = 73,
    tipReservuar = 74,
    tipDrKolodec = 101,
    tipDrClear = 102,
};

TSchemObject* EndObject(int tip, int index)
{
    const TObjType type = EndObjType(tip);
    if (type == obNil || index < 0)
        return nullptr;
    ISchemArrays* arrays = SchemArraysService();
    return arrays ? arrays->ObjectAt(type, index) : nullptr;
}

void Highlight(int tip, int index, bool on)
{
    if (TSchemObject* o = EndObject(tip, index)) {
        o->SetIsSelected(on);
        o->UpdateAllWindows(nullptr);
    }
}

// The objects a channel highlights: consumers, chambers, boiler houses and CTPs.
bool KanalMarks(int tip)
{
    return tip == tipPotr || tip == tipTKam || tip == tipKotel || tip == tipCTP;
}

int AskInletOutlet(ISchemWindow* Sender, const TPolyPixObject& line, int vertex, int sign)
{
    if (!Sender)
        return 1;
    const TRealPoint v = line.GetRVertex(vertex);
    const double s = Sender->dScale();
    const int x = RoundHalfEven((line.Xo() + v.X) * s) - Sender->HorzPos();
    const int y = RoundHalfEven((line.Yo() + v.Y) * s) - Sender->VertPos();
    switch (Sender->PopupUselsMenu(x, y)) {
    case 0:   // dismissed
    case 1:
        return 1;
    case 2:
        return -1;
    default:
        return sign;
    }
}

} // namespace

void TLineEndState::Clear()
{
    *this = TLineEndState();
}

bool IsPlainEndTip(int tip)
{
    switch (tip) {
    case tipPotr:
    case tipTKam:
    case tipUsel:
    case tipPozhGidr:
    case tipDrKolodec:
    case tipDrClear:
        return true;
    default:
        return false;
    }
}

bool IsSignedEndTip(int tip)
{
    return (tip >= tipZad && tip <= tipSchetchik) || (tip >= tipKotel && tip <= tipReservuar);
}

bool AsksInletOutlet(int tip)
{
    return tip == tipZad || tip == tipRegul || tip == tipShaiba || tip == tipSchetchik || tip == tipPNS;
}

TObjType EndObjType(int tip)
{
    if (!IsPlainEndTip(tip) && !IsSignedEndTip(tip))
        return obNil;
    return ObjTypeFromTip(tip);
}

QString StoredEndText(int tip, int id, int sign, bool* known)
{
    if (known)
        *known = true;
    if (IsPlainEndTip(tip))
        return QString::number(id);
    if (IsSignedEndTip(tip))
        return QString::number(id * (sign < 0 ? -1 : 1));
    if (tip == EndTipNone || tip == EndTipNotFound)
        return {};
    if (known)
        *known = false;
    return {};
}

int EndIdValue(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

QPoint LineVertexPoint(const TPolyPixObject& line, int vertex)
{
    const TRealPoint v = line.GetRVertex(vertex);
    return {RoundHalfEven(double(line.Xo()) + v.X), RoundHalfEven(double(line.Yo()) + v.Y)};
}

void FindEndAt(const TPolyPixObject& line, int vertex, int network, int& tip, QString& idText, int& index)
{
    idText.clear();
    index = -1;
    ISchemArrays* arrays = SchemArraysService();
    if (!arrays)
        return;
    const QPoint p = LineVertexPoint(line, vertex);
    arrays->FindUselAt(p.x(), p.y(), tip, idText, network, index);
    if (index < 0)
        idText.clear();
}

int EndObjectId(int tip, int index)
{
    TSchemObject* o = EndObject(tip, index);
    return o ? o->Id() : 0;
}

void MarkEndObject(TLineKind kind, ISchemWindow* Sender, const TPolyPixObject& line, int tip, int& sign, int vertex,
                   int index)
{
    if (kind == TLineKind::Kanal) {
        if (!KanalMarks(tip))
            return;
        Highlight(tip, index, true);
        if (tip == tipKotel || tip == tipCTP)
            sign = 1;
        return;
    }
    if (tip == tipKotel || tip == tipCTP || tip == tipReservuar) {
        Highlight(tip, index, true);
        sign = 1;
    } else if (AsksInletOutlet(tip)) {
        Highlight(tip, index, true);
        sign = AskInletOutlet(Sender, line, vertex, sign);
    } else if (IsPlainEndTip(tip) || tip == tipPeremuchka) {
        Highlight(tip, index, true);
    }
}

void UnmarkEndObject(TLineKind kind, int tip, int index)
{
    if (kind == TLineKind::Kanal ? KanalMarks(tip) : EndObjType(tip) != obNil)
        Highlight(tip, index, false);
}

void ResolveLineEnds(TLineKind kind, ISchemWindow* Sender, const TPolyPixObject& line, int network)
{
    TLineEndState& s = LineEnds;
    const int last = line.PixCount() - 1;
    QString text;
    if (s.NuselTip == EndTipResolve) {
        s.NuselSign = 1;
        s.KuselSign = 1;
        s.NuselTip = EndTipNotFound;
        FindEndAt(line, 0, network, s.NuselTip, text, s.NuselIndex);
        if (line.PixCount() >= 2)
            FindEndAt(line, last, network, s.KuselTip, text, s.KuselIndex);
        if (s.NuselIndex >= 0)
            MarkEndObject(kind, Sender, line, s.NuselTip, s.NuselSign, 0, s.NuselIndex);
        if (s.KuselIndex >= 0)
            MarkEndObject(kind, Sender, line, s.KuselTip, s.KuselSign, last, s.KuselIndex);
        return;
    }
    const int oldNIndex = s.NuselIndex;
    const int oldNTip = s.NuselTip;
    const int oldKIndex = s.KuselIndex;
    const int oldKTip = s.KuselTip;
    FindEndAt(line, 0, network, s.NuselTip, text, s.NuselIndex);
    FindEndAt(line, last, network, s.KuselTip, text, s.KuselIndex);
    if (s.NuselIndex != oldNIndex || s.NuselTip != oldNTip) {
        if (oldNIndex >= 0)
            UnmarkEndObject(kind, oldNTip, oldNIndex);
        if (s.NuselIndex >= 0)
            MarkEndObject(kind, Sender, line, s.NuselTip, s.NuselSign, 0, s.NuselIndex);
    }
    if (s.KuselIndex != oldKIndex || s.KuselTip != oldKTip) {
        if (oldKIndex >= 0)
            UnmarkEndObject(kind, oldKTip, oldKIndex);
        if (s.KuselIndex >= 0)
            MarkEndObject(kind, Sender, line, s.KuselTip, s.KuselSign, last, s.KuselIndex);
    }
}

void ReleaseLineEnds(TLineKind kind)
{
    TLineEndState& s = LineEnds;
    auto release = [kind](int tip, int index) {
        if (index >= 0 && (tip == tipPotr || tip == tipTKam || (kind == TLineKind::Pipe && tip == tipUsel)))
            Highlight(tip, index, false);
    };
    release(s.NuselTip, s.NuselIndex);
    release(s.KuselTip, s.KuselIndex);
    s.NuselIndex = -1;
    s.KuselIndex = -1;
    s.NuselTip = EndTipNone;
    s.KuselTip = EndTipNone;
}
