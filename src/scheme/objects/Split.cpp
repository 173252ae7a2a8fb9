#include "scheme/objects/Split.h"

#include "platform/core/Rounding.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/RemoteError.h"
#include "platform/ui/Dialogs.h"
#include "schemdefs/EditorState.h"
#include "scheme/objects/Kanal.h"
#include "scheme/objects/LineEnds.h"
#include "schemdefs/PassportServices.h"
#include "scheme/objects/Pipe.h"
#include "scheme/objects/RowGateway.h"
#include "scheme/objects/SchemCalls.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"
#include "shell/RequestForm.h"

#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPen>
#include <QStringList>
#include <QtDebug>

#include <cmath>
#include <exception>
#include <utility>

namespace {

// The server codes of the chamber and the node, which end both parts of a split line.
constexpr int kTipTKam = ObjKind(obTKam).Tip;
constexpr int kTipUsel = ObjKind(obUsel).Tip;
constexpr int kCodePipeSection = 100;
constexpr int kCodeKanalSection = 120;
constexpr int kCopyPipe = ObjKind(obTruba).CopyKind;
constexpr int kCopyKanal = ObjKind(obKanal).CopyKind;
constexpr int kUchCarriedForSplit = 1;

const QString kPipeDataError = QStringLiteral("Проблемы при сохранении данных трубопровода");
const QString kKanalDataError = QStringLiteral("Проблемы при записи Участка");

// A step of the split that the server refused; the split stops and is reported.
class ESplitFailed
{
public:
    explicit ESplitFailed(QString message) : fMessage(std::move(message)) {}
    const QString& Message() const { return fMessage; }

private:
    QString fMessage;
};

TDm* DataModule()
{
    return RequireDataModule();
}

QString EndFieldText(TClientDataSet& ds, const QString& field)
{
    TField* f = ds.FieldByName(field);
    return f->IsNull() || f->AsInteger() == 0 ? QString() : QString::number(f->AsInteger());
}

// Posts and applies the edited row; a refusal stops the split with the message.
void PostOrFail(TClientDataSet& ds, const QString& message)
{
    ds.Post();
    if (ds.ApplyUpdates(-1) > 0) {
        ds.Close();
        throw ESplitFailed(message);
    }
}

// Opens the section row that the previous query prepared for editing; no row stops the split.
void OpenForEdit(TClientDataSet& ds, const QString& message)
{
    ds.Open();
    if (ds.IsEmpty()) {
        ds.Close();
        throw ESplitFailed(message);
    }
    ds.Edit();
}

// The kind and default caption of the object inserted for a server type code; obNil for a
// code that inserts nothing.
TObjType InsertedType(int lTip, QString& caption, float& shift)
{
    switch (ObjTypeFromTip(lTip)) {
    case obTKam:
        caption = ParamSet.DefParams.TKname;
        shift = 3;
        return obTKam;
    case obUsel:
        caption = ParamSet.DefParams.UselName;
        shift = 4;
        return obUsel;
    case obZad:
        caption = ParamSet.DefParams.ZadName;
        shift = 4;
        return obZad;
    case obRegul:
        caption = ParamSet.DefParams.RegName;
        shift = 4;
        return obRegul;
    default:
        return obNil;
    }
}

// Creates, places and saves the object inserted at the point; its server id, or 0 when its
// own save failed (it reported that itself).
int InsertObject(int lTip, const TSchemObject& line, QPoint P, QList<std::pair<TObjType, int>>& touched)
{
    QString caption;
    float shift = 0;
    const TObjType type = InsertedType(lTip, caption, shift);
    if (type == obNil)
        return 0;
    ISchemArrays* arrays = FindService<ISchemArrays>();
    TSchemObject* o = arrays ? arrays->AddObject(type) : nullptr;
    if (!o)
        throw ESplitFailed(QStringLiteral("Не удалось создать объект в точке разделения."));
    TObjRef keep(o);
    if (auto* cap = dynamic_cast<ICapObject*>(o))
        cap->SetCaption(caption);
    o->SetXo(line.Xo() + P.x() - shift);
    o->SetYo(line.Yo() + P.y() - shift);
    o->SetIdLayer(line.IdLayer());
    EditorState.ObjId = -1;
    EditorState.SetCurIndex(o->ArrayId());
    SaveRow(*o, false);
    if (o->Id() <= 0)
        throw ESplitFailed(QStringLiteral("Объект в точке разделения не записан."));
    touched.append({type, o->Id()});
    return o->Id();
}

// Saves a line's row as the editor's current object; whether the save went through (a save
// that went through leaves no current object).
bool SaveLine(TSchemObject& line)
{
    EditorState.ObjId = line.Id();
    EditorState.SetCurIndex(line.ArrayId());
    SaveRow(line, false);
    return EditorState.ObjId == -1;
}

// Reloads what a failed split touched, after reporting the failure.
void ReloadTouched(const QString& message, const QList<std::pair<TObjType, int>>& touched)
{
    ShowMessageBox(message);
    QStringList ids;
    for (const auto& t : touched) {
        if (t.second > 0 && !ids.contains(QString::number(t.second)))
            ids << QString::number(t.second);
    }
    ISchemArrays* arrays = FindService<ISchemArrays>();
    if (ids.isEmpty() || !arrays)
        return;
    try {
        arrays->LoadObjectsInfo(QLatin1Char('(') + ids.join(QLatin1Char(',')) + QLatin1Char(')'));
    } catch (const std::exception& e) {
        qWarning("Split: reloading the touched objects failed: %s", e.what());
    }
    if (ISchemWindows* windows = FindService<ISchemWindows>())
        windows->UpdateSchemWindows();
}

void ClearEndSearch()
{
    LineEnds.NuselIndex = -1;
    LineEnds.KuselIndex = -1;
    LineEnds.NuselTip = -1;
    LineEnds.KuselTip = -1;
}

// Queries a line's section row (the section code) and opens it for editing; withInfo opens
// the section's additional data first.
void OpenSection(TDm* dm, const TSchemObject& line, int code, bool withInfo, const QString& message)
{
    dm->cdsUchastki->Close();
    dm->cdsUchInfo->Close();
    int id = line.Id();
    int kontur = line.IdKontur();
    TSchemObject::DoQuery(id, ActiveObjectId, TArg::Ref(kontur), 0, code);
    if (withInfo)
        dm->cdsUchInfo->Open();
    OpenForEdit(*dm->cdsUchastki, message);
}

// Saves the shortened first part and ends it at the object at the point (N, empty for none).
template <class TLine> void EndFirstPart(TDm* dm, TLine& line, int code, const QString& N, const QString& message)
{
    EditorState.SetObjType(obNil);
    ClearEndSearch();
    if (!SaveLine(line))
        throw ESplitFailed(message);
    OpenSection(dm, line, code, true, message);
    WriteEndIdField(*dm->cdsUchastki, QStringLiteral("Kusel"), N);
    PostOrFail(*dm->cdsUchastki, message);
    dm->cdsUchastki->Close();
    dm->cdsUchInfo->Close();
    line.SetKusel(EndIdValue(N));
}

// Loads the server's copy of the line (opened in cdsSchema) as a new object of the array.
template <class TLine>
TLine* LoadSecondPart(TDm* dm, TObjType type, const QString& message, QList<std::pair<TObjType, int>>& touched)
{
    TClientDataSet& schema = *dm->cdsSchema;
    schema.Open();
    ISchemArrays* arrays = FindService<ISchemArrays>();
    auto* second = arrays && !schema.IsEmpty() ? dynamic_cast<TLine*>(arrays->AddObject(type)) : nullptr;
    if (!second) {
        schema.Close();
        throw ESplitFailed(message);
    }
    TObjRef keepSecond(second);
    LoadRow(*second, schema);
    schema.Close();
    touched.append({type, second->Id()});
    return second;
}

// Writes the second part's ends and lengths into its section row (opened by the copy).
template <class TLine, class TLengths>
void EndSecondPart(TDm* dm, TLine& second, const QString& startText, const QString& oldKusel, const QString& message,
    TLengths writeLengths)
{
    TClientDataSet& uch = *dm->cdsUchastki;
    OpenForEdit(uch, message);
    WriteEndIdField(uch, QStringLiteral("Nusel"), startText);
    WriteEndIdField(uch, QStringLiteral("Kusel"), oldKusel);
    writeLengths(uch);
    PostOrFail(uch, message);
    uch.Close();
    second.SetNusel(EndIdValue(startText));
    second.SetKusel(EndIdValue(oldKusel));
}

// Ends the vertices (and their unscaled copy, when there is one) at the press on the segment
// before vertex i; the vertices of the second part, starting at the press.
TPixList CutAtPress(TPixList& pix, TPixList* pixTemp, int i, QPoint P)
{
    TPixList tail = pix.mid(i);
    tail.prepend(TRealPoint {float(P.x()), float(P.y())});
    pix.resize(i);
    pix.append(tail.first());
    if (pixTemp)
        *pixTemp = pix;
    return tail;
}

// Places the second part at the press with the vertices beyond it and saves it.
void PlaceSecondPart(TPolyPixObject& second, const ISchemWindow& Sender, qint32 LParam, QPoint P, const TPixList& tail,
    const QString& message)
{
    const double s = Sender.Scale();
    int x = 0;
    int y = 0;
    TObjMessage::SplitLParam(LParam, x, y);
    second.SetXo(float((x + Sender.HorzPos()) * 100 / s - P.x()));
    second.SetYo(float((y + Sender.VertPos()) * 100 / s - P.y()));
    second.SetVertexArray(tail);
    second.SavePixTemp();
    if (!SaveLine(second))
        throw ESplitFailed(message);
}

} // namespace

bool TSectionLine::SplitAtHitSegment(
    const ISchemWindow& Sender, QPoint Pp, QPoint P, bool ask, const QString& question, const TSplitStep& split)
{
    for (int i = 1; i < fPix.size(); ++i) {
        if (!SplitSegmentHit(fPix, i, Sender.dScale(), fTol, Pp))
            continue;

        EditorState.SetOperation(opNil);
        const double L0 = GetDlina();
        const TPixList tail = CutAtPress(fPix, PixTemp(), i, P);

        if (ask && !Request(question)) {
            if (!StillLoaded())
                break;
            Cancel();
            continue;
        }
        if (!StillLoaded())
            break;

        QList<std::pair<TObjType, int>> touched {{fObjType, fId}};
        bool done = true;
        try {
            split(L0 > 0 ? GetDlina() / L0 : 0, tail, touched);
        } catch (const ESplitFailed& e) {
            ReloadTouched(e.Message(), touched);
            done = false;
        } catch (const ERemoteError& e) {
            ReloadTouched(QString::fromUtf8(e.what()), touched);
            done = false;
        }
        EditorState.SetCurIndex(-1);
        return done;
    }
    return true;
}

TSplitPress SplitPressPoint(const ISchemWindow& Sender, qint32 LParam, float Xo, float Yo)
{
    int x = 0;
    int y = 0;
    TObjMessage::SplitLParam(LParam, x, y);
    const double d = Sender.dScale();
    const double h = Sender.HorzPos();
    const double v = Sender.VertPos();
    const double s = Sender.Scale();
    TSplitPress r;
    r.Pp = QPoint(RoundHalfEven(x + h - Xo * d), RoundHalfEven(y + v - Yo * d));
    r.P = QPoint(RoundHalfEven((x + h) * 100 / s - Xo), RoundHalfEven((y + v) * 100 / s - Yo));
    return r;
}

bool SplitSegmentHit(std::span<const TRealPoint> pix, int i, float dScale, int Tol, QPoint Pp)
{
    if (i < 1 || std::size_t(i) >= pix.size())
        return false;
    const QPointF a(RoundHalfEven(pix[i - 1].X * double(dScale)), RoundHalfEven(pix[i - 1].Y * double(dScale)));
    const QPointF b(RoundHalfEven(pix[i].X * double(dScale)), RoundHalfEven(pix[i].Y * double(dScale)));
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.moveTo(a);
    path.lineTo(b);
    QPen pen(Qt::black, Tol, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    pen.setMiterLimit(1);
    QPainterPathStroker stroker(pen);
    QPainterPath region = stroker.createStroke(path);
    region.setFillRule(Qt::WindingFill);
    return region.contains(QPointF(Pp));
}

QString SplitQuestion(bool kanal, int lTip)
{
    if (kanal)
        return lTip == kTipTKam ? QStringLiteral("Добавить ТК с разделением участка. Продолжить?") : QString();
    switch (ObjTypeFromTip(lTip)) {
    case obTKam:
        return QStringLiteral("Добавить ТК с разделением трубопровода. Продолжить?");
    case obUsel:
        return QStringLiteral("Добавить Узел с разделением трубопровода. Продолжить?");
    case obZad:
        return QStringLiteral("Добавить Задвижку с разделением трубопровода. Продолжить?");
    case obRegul:
        return QStringLiteral("Добавить Регулятор с разделением трубопровода. Продолжить?");
    default:
        return {};
    }
}

QString SplitCopyOptions(int base)
{
    return QStringLiteral("BaseOld=%1, BaseNew=%1").arg(base);
}

// ---------------------------------------------------------------------------------------
// Pipes

void TPipe::DevideByPress(ISchemWindow* Sender, qint32 LParam, int lTip)
{
    Devide(Sender, LParam, lTip, -1, -1);
}

void TPipe::Devide(ISchemWindow* Sender, qint32 LParam, int lTip, int _IdDev, int _NewUch)
{
    if (!Sender)
        return;
    TObjRef self(this);
    const TObjType oldType = EditorState.ObjType();
    const int oldObjId = EditorState.ObjId;
    EditorState.SetObjType(obNil);
    const TSplitPress press = SplitPressPoint(*Sender, LParam, fXo, fYo);
    TDm* dm = DataModule();

    SplitAtHitSegment(*Sender, press.Pp, press.P, _IdDev < 1, SplitQuestion(false, lTip),
        [&](double k, const TPixList& tail, QList<std::pair<TObjType, int>>& touched) {
            // The first part's section data: its lengths in proportion to the drawn ones.
            TClientDataSet& uch = *dm->cdsUchastki;
            OpenSection(dm, *this, kCodePipeSection, false, kPipeDataError);
            const QString oldKusel = EndFieldText(uch, QStringLiteral("Kusel"));
            const double D = uch.FieldByName(QStringLiteral("DlinaP"))->AsFloat();
            uch.FieldByName(QStringLiteral("DlinaP"))->SetAsFloat(D * k);
            uch.FieldByName(QStringLiteral("DlinaO"))->SetAsFloat(D * k);
            TField* idUch = uch.FieldByName(QStringLiteral("IdUch"));
            const int U = _NewUch >= 1 ? _NewUch : (idUch->IsNull() ? 0 : idUch->AsInteger());
            const double D2 = (1 - k) * D;
            PostOrFail(uch, kPipeDataError);
            uch.Close();
            dm->cdsUchInfo->Close();

            // The object at the point.
            QString N;
            if (_IdDev < 1) {
                if (const int made = InsertObject(lTip, *this, press.P, touched))
                    N = QString::number(made);
            } else {
                N = QString::number(_IdDev);
            }

            // The first part's row with the shortened vertices, then its end.
            EndFirstPart(dm, *this, kCodePipeSection, N, kPipeDataError);

            // The second part: the server's copy of the pipe.
            TClientDataSet& schema = *dm->cdsSchema;
            schema.Close();
            uch.Close();
            int copyId = fId;
            int network = fIdNetwork;
            int network2 = fIdNetwork;
            int kontur = fIdKontur;
            SchemCalls::CopyElement(TArg::Ref(copyId), ActiveObjectId, network, network2, kontur,
                SplitCopyOptions(ActiveNetwork.Base), kCopyPipe);
            TPipe* second = LoadSecondPart<TPipe>(dm, obTruba, kPipeDataError, touched);
            TObjRef keepSecond(second);

            const bool plainEnd = lTip == kTipTKam || lTip == kTipUsel;
            const QString startText = plainEnd ? N : QStringLiteral("-") + N;
            EndSecondPart(dm, *second, startText, oldKusel, kPipeDataError, [D2, U](TClientDataSet& uch) {
                uch.FieldByName(QStringLiteral("DlinaP"))->SetAsFloat(D2);
                uch.FieldByName(QStringLiteral("DlinaO"))->SetAsFloat(D2);
                if (U > 0)
                    uch.FieldByName(QStringLiteral("IdUch"))->SetAsInteger(U);
                else
                    uch.FieldByName(QStringLiteral("IdUch"))->Clear();
            });
            PlaceSecondPart(*second, *Sender, LParam, press.P, tail, kPipeDataError);
        });

    EditorState.SetOperation(opDevideUch);
    EditorState.SetObjType(oldType);
    EditorState.ObjId = oldObjId;
}

// ---------------------------------------------------------------------------------------
// Channels

void TKanal::Devide(ISchemWindow* Sender, qint32 LParam, int lTip, int _Id)
{
    if (!Sender)
        return;
    TObjRef self(this);
    // The saves of the split make each object current in turn; a refused one would leave this
    // channel the only object that takes the mouse.
    const int oldObjId = EditorState.ObjId;
    EditorState.SetObjType(obNil);
    const TSplitPress press = SplitPressPoint(*Sender, LParam, fXo, fYo);
    TDm* dm = DataModule();
    int newChamber = 0;
    int newKanal = 0;

    const bool split = SplitAtHitSegment(*Sender, press.Pp, press.P, true, SplitQuestion(true, lTip),
        [&](double k, const TPixList& tail, QList<std::pair<TObjType, int>>& touched) {
            TClientDataSet& uch = *dm->cdsUchastki;
            OpenSection(dm, *this, kCodeKanalSection, false, kKanalDataError);
            const QString oldKusel = EndFieldText(uch, QStringLiteral("Kusel"));
            const double D = uch.FieldByName(QStringLiteral("Dlina"))->AsFloat();
            uch.FieldByName(QStringLiteral("Dlina"))->SetAsFloat(D * k);
            const double D2 = (1 - k) * D;
            PostOrFail(uch, kKanalDataError);
            uch.Close();
            dm->cdsUchInfo->Close();

            // Only a chamber is recorded as a channel end.
            QString N;
            if (_Id >= 1) {
                N = QString::number(_Id);
            } else if (lTip == kTipTKam) {
                newChamber = InsertObject(lTip, *this, press.P, touched);
                if (newChamber > 0)
                    N = QString::number(newChamber);
            }

            EndFirstPart(dm, *this, kCodeKanalSection, N, kKanalDataError);

            TClientDataSet& schema = *dm->cdsSchema;
            schema.Close();
            uch.Close();
            int network = fIdNetwork;
            int network2 = fIdNetwork;
            int kontur = fIdKontur;
            SchemCalls::CopyElement(
                fId, ActiveObjectId, network, network2, kontur, SplitCopyOptions(ActiveNetwork.Base), kCopyKanal);
            TKanal* second = LoadSecondPart<TKanal>(dm, obKanal, kKanalDataError, touched);
            TObjRef keepSecond(second);

            const QString startText = lTip == kTipTKam ? N : QString();
            EndSecondPart(dm, *second, startText, oldKusel, kKanalDataError,
                [D2](TClientDataSet& uch) { uch.FieldByName(QStringLiteral("Dlina"))->SetAsFloat(D2); });
            PlaceSecondPart(*second, *Sender, LParam, press.P, tail, kKanalDataError);
            newKanal = second->Id();
        });
    if (!split)
        newChamber = 0;

    // The pipes the channel carries are split at the new chamber too, where the same press
    // touches them; their second parts belong to the new channel.
    if (newChamber > 0 && newKanal > 0 && StillLoaded()) {
        QList<int> carried;
        try {
            TClientDataSet& dop = *dm->cdsDop;
            dop.Close();
            SchemCalls::GetUchData(fId, 0, kUchCarriedForSplit);
            dop.Open();
            for (dop.First(); !dop.Eof(); dop.Next())
                carried << dop.FieldByName(QStringLiteral("Id2D"))->AsInteger();
            dop.Close();
        } catch (const ERemoteError& e) {
            ShowMessageBox(QString::fromUtf8(e.what()));
            carried.clear();
        }
        ISchemArrays* arrays = FindService<ISchemArrays>();
        for (int pipeId : carried) {
            auto* pipe = arrays ? dynamic_cast<TPipe*>(arrays->FindObject(obTruba, pipeId)) : nullptr;
            if (pipe) {
                TObjRef keep(pipe);
                pipe->Devide(Sender, LParam, DevideTip, newChamber, newKanal);
            }
        }
    }
    EditorState.SetObjType(obTKam);
    EditorState.ObjId = oldObjId;
}
