/*
 * Carries out a channel's own work on top of the shared section line: binding its two ends on the
 * server, making, reloading and removing its pipes, opening its passport and drawing it. New end
 * texts go from the shared LineEnds state through WriteNewEnds and WriteEnds to the section row,
 * and fNusel and fKusel change once the server has accepted them. Lists of pipes come back through
 * the data module's single cdsDop data set, so its users close it before a request and again after
 * reading. A question or the passport may see the channel unloaded meanwhile, hence the
 * StillLoaded checks.
 */
#include "scheme/objects/Kanal.h"

#include "platform/core/Rounding.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/RemoteError.h"
#include "platform/ui/Dialogs.h"
#include "schemdefs/EditorState.h"
#include "schemdefs/SchemColors.h"
#include "scheme/objects/LineEnds.h"
#include "schemdefs/PassportServices.h"
#include "scheme/objects/PassportObject.h"
#include "scheme/objects/Pipe.h"
#include "scheme/objects/SchemAppearance.h"
#include "scheme/objects/SchemCalls.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"
#include "shell/RequestForm.h"

#include <QPainter>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

namespace {

const QString kElement = ColElementCaption(obKanal);

constexpr int kCodeKanal = 120;
// GetUchData kinds.
constexpr int kUchChilds = 5; // the server makes the channel's pipes in every network type
constexpr int kUchCarried = 6; // the pipes the channel carries, moved with it
constexpr int kUchDelPipes = 7; // the server deletes the channel's pipes

TDm* DataModule()
{
    return RequireDataModule();
}

void CallGetUchData(int id, int kind)
{
    SchemCalls::GetUchData(id, 0, kind);
}

// The ids in the "Id" column of what GetUchData lists for a kind of request.
QList<int> UchDataIds(int id, const TArg& second, int kind)
{
    // The ids are copied out and cdsDop closed before returning, so callers can load pipes one by
    // one without holding the shared data set open.
    TClientDataSet& dop = *DataModule()->cdsDop;
    dop.Close();
    SchemCalls::GetUchData(id, second, kind);
    dop.Open();
    QList<int> ids;
    for (dop.First(); !dop.Eof(); dop.Next())
        ids << dop.FieldByName(QStringLiteral("Id"))->AsInteger();
    dop.Close();
    return ids;
}

} // namespace

QString KanalEndText(int tip, int id, int sign, bool* known)
{
    // known may be null. It starts as true and the default branch alone clears it, which tells an
    // unsupported type apart from a real text.
    if (known)
        *known = true;
    switch (ObjTypeFromTip(tip)) {
    case obPotr:
    case obTKam:
        return QString::number(id);
    case obKotel:
    case obCTP:
        // Id 12 with sign -1 gives "-12" here, while the consumer and chamber branch gives "12"
        // whatever the sign.
        return QString::number(id * sign);
    default:
        if (known)
            *known = false;
        return {};
    }
}

// ---------------------------------------------------------------------------------------
// Life and geometry

TKanal::TKanal() : TSectionLine(TLineKind::Kanal, obKanal, 5, kElement) {}

TKanal::~TKanal() = default;

void TKanal::DevideByPress(ISchemWindow* Sender, qint32 LParam, int lTip)
{
    // -1 is below 1, so no object is taken as already standing at the split point.
    Devide(Sender, LParam, lTip, -1);
}

// ---------------------------------------------------------------------------------------
// Loading and saving

bool TKanal::WriteEnds(const QString& nText, const QString& kText, bool onlyWithRow)
{
    const TEndsWrite written = WriteSectionEnds(kCodeKanal, fId, fIdKontur, nText, kText);
    // Without a row nothing was written, so both end ids stay as they are. onlyWithRow decides
    // whether that counts as success or is reported.
    if (written == TEndsWrite::NoRow) {
        if (onlyWithRow)
            return true;
        ShowMessageBox(kSectionRowError);
        return false;
    }
    // Closed after a refusal as well as a success, so neither data set keeps rows fetched before
    // the attempt.
    TDm* dm = DataModule();
    dm->cdsUchastki->Close();
    dm->cdsUchInfo->Close();
    if (written == TEndsWrite::Refused) {
        // The server keeps the ids it had; so does the channel.
        ShowMessageBox(kSectionRowError);
        return false;
    }
    fNusel = EndIdValue(nText);
    fKusel = EndIdValue(kText);
    return true;
}

void TKanal::WriteNewEnds()
{
    // Has to come first, because the texts passed to WriteEnds are read from LineEnds afterwards.
    TakeNewEndTexts();
    WriteEnds(LineEnds.NuselIdText, LineEnds.KuselIdText, false);
}

void TKanal::CreateChilds()
{
    if (!ParamSet.DoChilds || !Request(QStringLiteral("Создать наследников во всех типах сетей?")))
        return;
    // The channel may have been unloaded while the question was open, and its id must not be used
    // for a request then.
    if (!StillLoaded())
        return;
    // This request both makes the pipes on the server and lists their ids, so it is sent once,
    // after the user agreed.
    const QList<int> ids = UchDataIds(fId, TArg::Ref(ParamSet.Tables.IspDiam), kUchChilds);
    ISchemArrays* arrays = FindService<ISchemArrays>();
    if (!arrays)
        return;
    for (int id : ids) {
        TSchemObject* pipe = arrays->AddObject(obTruba);
        if (!pipe)
            continue;
        // The id goes in first: Cancel reads the pipe from the server by it.
        pipe->SetId(id);
        pipe->Cancel();
    }
}

void TKanal::ReloadCarriedPipes()
{
    const QList<int> ids = UchDataIds(fId, 0, kUchCarried);
    ISchemArrays* arrays = FindService<ISchemArrays>();
    if (!arrays)
        return;
    for (int id : ids) {
        if (TSchemObject* pipe = arrays->FindObject(obTruba, id))
            pipe->Cancel();
    }
}

bool TKanal::CheckTopology()
{
    TLineEndState& s = LineEnds;
    QString nText;
    QString kText;
    FindEndAt(*this, 0, 0, s.NuselFoundTip, nText, s.NuselIndex);
    // A line without vertices would give index -1 here, so the index is held at 0.
    FindEndAt(*this, std::max(0, PixCount() - 1), 0, s.KuselFoundTip, kText, s.KuselIndex);
    // The result can be dropped, since WriteEnds has already shown the message for a refusal or a
    // missing row.
    WriteEnds(nText, kText, false);
    return false;
}

bool TKanal::DeleteObj(bool NeedConfirm)
{
    // fId is still read after the inherited delete, so the object is held until the method ends.
    TObjRef self(this);
    const bool deleted = TPolyPixObject::DeleteObj(NeedConfirm);
    // The question stands last in the condition, so it is put after a confirmed and successful
    // delete with DelChilds switched on.
    if (!deleted || !NeedConfirm || !ParamSet.DelChilds ||
        !Request(QStringLiteral("Произвести удаление трубопроводов данного участка?")))
        return false;
    TDm* dm = DataModule();
    TClientDataSet& dop = *dm->cdsDop;
    dop.Close();
    CallGetUchData(fId, kUchDelPipes);
    dop.Open();
    // Every listed pipe is gone on the server, whatever number of rows lists them.
    QList<int> ids;
    for (dop.First(); !dop.Eof(); dop.Next()) {
        // One field may list several ids: "12, 15" yields 12 and 15, and an empty or non-numeric
        // part is skipped because toInt fails on it.
        for (const QString& part : dop.FieldByName(QStringLiteral("Ids"))->AsString().split(QLatin1Char(','))) {
            bool ok = false;
            const int id = part.trimmed().toInt(&ok);
            if (ok)
                ids << id;
        }
    }
    dop.Close();
    if (ISchemArrays* arrays = FindService<ISchemArrays>()) {
        for (int id : ids)
            arrays->RemoveObject(obTruba, id);
    }
    if (ISchemWindows* windows = FindService<ISchemWindows>())
        windows->UpdateSchemWindows();
    return false;
}

// ---------------------------------------------------------------------------------------
// Passport

void TKanal::GetInfo()
{
    TObjRef self(this);
    // The flag is cleared as it is read. During the first save this tells the row gateway that the
    // ends are written and need no second write.
    if (std::exchange(fEndsPending, false))
        WriteNewEnds();

    TKanalPassport p;
    FillSectionPassport(p);
    TPassportObject view(*this);
    Service<IPassportRequests>().RunKanalPassport(view, p, [this](const TKanalPassport& r) {
        if (r.NodesSwapped && StillLoaded())
            ConvertPix();
        if (!r.newPipes.isEmpty()) {
            try {
                ISchemArrays* arrays = FindService<ISchemArrays>();
                // The first failure ends the loop: pipes loaded before it stay, the later ones are
                // not tried, and the message asks for a reload.
                for (int id : r.newPipes) {
                    TSchemObject* pipe = arrays ? arrays->AddObject(obTruba) : nullptr;
                    if (!pipe)
                        throw std::runtime_error("no pipe array");
                    pipe->SetId(id);
                    pipe->Cancel();
                }
            } catch (const std::exception& e) {
                qWarning("Channel %d: the pipes made in its passport were not loaded: %s", fId, e.what());
                ShowMessageBox(
                    QStringLiteral("Ошибка загрузки созданных трубопроводов! Необходимо перезагрузить комплекс!"));
            }
        }
        // The passport ran the event loop: the channel may have gone meanwhile.
        if (StillLoaded())
            UpdateAllWindows(nullptr);
    });
}

// ---------------------------------------------------------------------------------------
// Painting

bool TKanal::Paint(
    QPainter& Cnv, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR, TObjPaintMode ObjPaintMode)
{
    if (!fCanPaint || !IsVisible())
        return false;
    // XOR drawing skips the view test, because drawing the same line a second time is what erases
    // it and neither pass may be left out.
    if (!fXorPaint && !IsInView(HorzPos, VertPos, ClipR, Scale))
        return false;
    const QPolygon pts = ScreenPoints(Scale, HorzPos, VertPos);
    const int w = TPipe::PenWidth(fTol, Scale, ObjPaintMode);

    if (fXorPaint) {
        DrawLinePolyline(Cnv, pts, w, true, QColor(), Qt::SolidLine);
        return true;
    }
    DrawLinePolyline(Cnv, pts, w, false, ColorToQColor(LineColor(*this, kElement, ObjPaintMode)), Qt::SolidLine);

    if (fIsVisibleVertex)
        DrawVertices(Cnv, HorzPos, VertPos, Scale);
    return true;
}
