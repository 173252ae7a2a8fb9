/*
 * Runs bulk maintenance over the loaded object arrays. A tool typically walks an array through
 * ForEach, changes or gathers its objects, and passes the result on through row saves, data sets
 * or one batch call. Tools guarded by CheckWritingTool return before touching anything when it
 * refuses. They share the data sets of Dm and the active contour, layer and network, so a data set
 * is closed before the server request that concerns it and opened only afterwards.
 */
#include "scheme/arrays/DataToolsArrays.h"

#include "platform/core/ServiceRegistry.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "scheme/arrays/SchemArrays.h"
#include "schemdefs/SchemServices.h"
#include "scheme/objects/BgndLists.h"
#include "scheme/objects/BgndObj.h"
#include "scheme/objects/RowGateway.h"
#include "scheme/objects/SchemCalls.h"
#include "scheme/objects/SchemRow.h"
#include "shell/ClientDataModul.h"
#include "shell/RequestForm.h"
#include "shell/ServerCalls.h"
#include "shell/WaitForm.h"

#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace {

// Compared exactly, case included: the hub is found by this caption, and chambers bearing it are
// left out as far ends.
const QString kHubCaption = QStringLiteral("камера предприятия");
const QString kPipeWriteError = QStringLiteral("Проблемы при записи Участка!");
constexpr int kTipPipe = 2;
// Operation codes passed last to DoQuery: the first makes the scheme row of a new pipe, the second
// removes it again, the third comes before the section row is opened for its ends.
constexpr int kRowCode = 1;
constexpr int kDeleteCode = 10;
constexpr int kSectionCode = 100;
constexpr int kKadastrRegister = 100;

// Repaints every scheme window when it goes, also after a failure.
class TRepaintGuard
{
public:
    TRepaintGuard() = default;
    TRepaintGuard(const TRepaintGuard&) = delete;
    TRepaintGuard& operator=(const TRepaintGuard&) = delete;
    ~TRepaintGuard()
    {
        // Without a registered window service there is nothing to repaint, and the guard does
        // nothing.
        if (ISchemWindows* w = FindService<ISchemWindows>())
            w->UpdateSchemWindows();
    }
};

// A missing array counts as empty and null elements are skipped. The length is read again at each
// step, so elements appended by f are visited too; a caller that must not see them has to list its
// objects first.
template <class T, class F> void ForEach(TSchemObjectsArr<T>* arr, F&& f)
{
    if (!arr)
        return;
    for (int i = 0; i < arr->Length(); ++i)
        if (T* o = arr->GetObj(i))
            f(*o);
}

template <class T> void AddTargets(QList<TGeoTarget>& out, TSchemObjectsArr<T>* arr)
{
    ForEach(arr, [&](T& o) { out.append({o.Id(), o.Xo(), o.Yo()}); });
}

// Vertices are stored relative to the object's origin, so the origin is added to get scheme
// coordinates: origin (100, 50) and last vertex (30, -10) give the end (130, 40). A line without
// vertices returns with only its Id set; one with a single vertex has both ends equal.
TLineEnds EndsOf(TPolyPixObject& line)
{
    TLineEnds e;
    e.Id = line.Id();
    if (line.PixCount() == 0)
        return e;
    const TRealPoint a = line.GetRVertex(0);
    const TRealPoint b = line.GetRVertex(line.PixCount() - 1);
    e.X1 = a.X + line.Xo();
    e.Y1 = a.Y + line.Yo();
    e.X2 = b.X + line.Xo();
    e.Y2 = b.Y + line.Yo();
    return e;
}

// A new trunk pipe while its rows are written: taken out of the pipe array again (its row on
// the server with it) unless the write went through.
class TNewTrunkPipe
{
public:
    TNewTrunkPipe() : fPipe(PipeArr->Add(-1)) {}
    ~TNewTrunkPipe()
    {
        if (fKept || !fPipe)
            return;
        // The id is positive only once the server has made the row, so a failure before that
        // removes the pipe from memory alone.
        if (fServerId > 0) {
            // The row was made empty by the server before the write failed.
            int id = fServerId;
            int model = ActiveObjectId;
            // A destructor must not let an exception out, as that would end the program. A failed
            // delete is therefore logged, and the removal from the array below still takes place.
            try {
                TSchemObject::DoQuery(id, model, fPipe->IdKontur(), kTipPipe, kDeleteCode);
            } catch (const std::exception& e) {
                qWarning("The empty row %d of a trunk pipe stays: %s", fServerId, e.what());
            }
        }
        // The pipe is searched by address, since its id is set only after its row has been
        // written.
        for (int i = 0; i < PipeArr->Length(); ++i)
            if (PipeArr->GetObj(i) == fPipe) {
                PipeArr->Del(i);
                break;
            }
    }
    TNewTrunkPipe(const TNewTrunkPipe&) = delete;
    TNewTrunkPipe& operator=(const TNewTrunkPipe&) = delete;

    TPipe* operator->() const { return fPipe; }
    TPipe* Pipe() const { return fPipe; }
    void SetServerId(int id) { fServerId = id; }
    void Keep() { fKept = true; }

private:
    // The element is held by PipeArr; this is only a reference to it, not to be used after Del.
    TPipe* fPipe;
    int fServerId = 0;
    bool fKept = false;
};

// Writes the scheme row and the ends of a new pipe from the hub to the chamber; false after
// a failed write (the pipe is gone again).
bool WriteTrunkPipe(const TTKam& hub, const TTKam& chamber)
{
    TNewTrunkPipe pipe;
    if (!pipe.Pipe())
        return false;
    pipe->SetXo(hub.Xo());
    pipe->SetYo(hub.Yo());
    pipe->SetIdKontur(ActiveKontur.Id);
    pipe->SetIdLayer(ActiveLayerId);
    pipe->SetIdNetwork(ActiveNetwork.Id);
    // The pipe's origin is the hub, so the first vertex is zero and the second is the difference:
    // hub (100, 200) and chamber (130, 180) give (30, -20).
    const QList<TRealPoint> pix = {{0, 0}, {chamber.Xo() - hub.Xo(), chamber.Yo() - hub.Yo()}};
    pipe->SetVertexArray(pix);

    TClientDataSet& ds = *Dm->cdsSchema;
    ds.Close();
    int id = -1;
    int model = ActiveObjectId;
    TSchemObject::DoQuery(id, model, pipe->IdKontur(), kTipPipe, kRowCode);
    // Told to the guard at once, before Open or any field access can throw, so that each later
    // failure also removes the server row.
    pipe.SetServerId(id);
    ds.Open();
    ds.Edit();
    try {
        WriteVertexFields(ds, pix);
    } catch (const std::exception& e) {
        // A pipe without its geometry is no trunk pipe: the row is not written.
        qWarning("Trunk pipe geometry: %s", e.what());
        ds.Cancel();
        ds.Close();
        ShowMessageBox(kPipeWriteError);
        return false;
    }
    ds.FieldByName(QStringLiteral("Xo"))->SetAsFloat(hub.Xo());
    ds.FieldByName(QStringLiteral("Yo"))->SetAsFloat(hub.Yo());
    ds.FieldByName(QStringLiteral("Tip"))->SetAsInteger(kTipPipe);
    ds.FieldByName(QStringLiteral("IdObject"))->SetAsInteger(ActiveObjectId);
    ds.FieldByName(QStringLiteral("IdKontur"))->SetAsInteger(ActiveKontur.Id);
    ds.FieldByName(QStringLiteral("IdLayer"))->SetAsInteger(ActiveLayerId);
    ds.FieldByName(QStringLiteral("IdNetwork"))->SetAsInteger(ActiveNetwork.Id);
    ds.FieldByName(QStringLiteral("zBuf"))->SetAsInteger(1000);
    ds.Post();
    // ApplyUpdates returns the number of errors, so zero means that the row was accepted.
    const bool rowWritten = ds.ApplyUpdates(0) == 0;
    ds.Close();
    if (!rowWritten) {
        ds.CancelUpdates();
        ShowMessageBox(kPipeWriteError);
        return false;
    }
    pipe->SetId(id);
    pipe->SetzBuf(1000);
    // The row is on the server now, so the guard must no longer remove the pipe; what follows only
    // adds its ends.
    pipe.Keep();

    Dm->cdsSchema->Close();
    Dm->cdsUchastki->Close();
    Dm->cdsUchInfo->Close();
    int pipeId = id;
    TSchemObject::DoQuery(pipeId, model, pipe->IdKontur(), 0, kSectionCode);
    TClientDataSet& ends = *Dm->cdsUchastki;
    ends.Open();
    ends.Edit();
    ends.FieldByName(QStringLiteral("Nusel"))->SetAsString(QString::number(hub.Id()));
    ends.FieldByName(QStringLiteral("Kusel"))->SetAsString(QString::number(chamber.Id()));
    ends.Post();
    const bool endsWritten = ends.ApplyUpdates(0) == 0;
    ends.Close();
    if (!endsWritten) {
        ends.CancelUpdates();
        ShowMessageBox(kPipeWriteError);
        return false;
    }
    // The ends are set in memory only after the server has taken them.
    pipe->SetNusel(hub.Id());
    pipe->SetKusel(chamber.Id());
    return true;
}

} // namespace

void TArraysDataTools::SelectProblemPipes()
{
    const TWaitScope wait;
    // Declared after the wait scope and so destroyed before it: the repaint happens while the wait
    // still lasts.
    TRepaintGuard repaint;
    GetProblemElements(ActiveKontur.Id, 2);
    TClientDataSet& ds = *Dm->cdsSpisok;
    SetWaitMax(ds.RecordCount());
    for (; !ds.Eof(); ds.Next()) {
        StepWait(1);
        PipeArr->SelectById(ds.FieldByName(QStringLiteral("ID2D"))->AsInteger());
    }
}

void TArraysDataTools::AlignPipesToMuid()
{
    if (!CheckWritingTool())
        return;
    const TWaitScope wait;
    TRepaintGuard repaint;
    // Has to come before the loop, which searches the underlay sections for each pipe.
    EnsureUnderlayLists();
    ForEach(PipeArr, [](TPipe& p) {
        // An empty MUID and "0" both mean that the pipe has no section to follow; pipes of other
        // contours are left alone.
        if (p.MUID().isEmpty() || p.MUID() == QLatin1String("0") || p.IdKontur() != ActiveKontur.Id)
            return;
        // The first section with the same MUID wins. The pipe's row is saved right after its
        // geometry changes, one save for each matched pipe.
        for (TBgndObj* o : BgndObjs[kBgndSections])
            if (o && o->MUID == p.MUID()) {
                o->SetPix(&p);
                SaveRow(p, true);
                break;
            }
    });
}

void TArraysDataTools::AssignKadastrs()
{
    if (!CheckWritingTool())
        return;
    if (!Request(QStringLiteral("Назначить кадастры строениям?")))
        return;
    {
        // The inner block ends the wait before the message box appears.
        const TWaitScope wait;
        ForEach(PotrebArr, [](TPotreb& consumer) {
            // A consumer gets the first plot in array order that it intersects; further
            // overlapping plots are not looked at.
            for (int i = 0; i < KadastrObjArr->Length(); ++i) {
                TKadastrObj* plot = KadastrObjArr->GetObj(i);
                if (!plot || !consumer.IntersectPoly(*plot))
                    continue;
                Dm->cdsBuilding->Close();
                SchemCalls::AssignBuildingPlot(consumer.Id(), plot->Id());
                break;
            }
        });
    }
    ShowMessageBox(QStringLiteral("Кадастры назначены строениям!"));
}

void TArraysDataTools::AnalyseTopology()
{
    if (!CheckWritingTool())
        return;
    if (Request(QStringLiteral("Анализ топологии. Продолжить?"))) {
        const TWaitScope wait;
        // With a network active only its own pipes are checked; otherwise the channels are, all of
        // them.
        if (ActiveNetwork.Id >= 1)
            ForEach(PipeArr, [](TPipe& p) {
                if (p.IdNetwork() == ActiveNetwork.Id)
                    p.CheckTopology();
            });
        else
            ForEach(KanalArr, [](TKanal& k) { k.CheckTopology(); });
    }
    ShowMessageBox(QStringLiteral("Анализ закончен!"));
}

void TArraysDataTools::MakeTrunkPipes()
{
    if (!CheckWritingTool())
        return;
    {
        const TWaitScope wait;
        const TTKam* hub = nullptr;
        ForEach(TKamArr, [&](TTKam& k) {
            // The first match in array order becomes the hub and later ones are ignored.
            if (!hub && k.GetCaption() == kHubCaption && k.IdKontur() == ActiveKontur.Id)
                hub = &k;
        });
        // The hub's id is written as the start of each pipe, so a hub without a positive id joins
        // nothing.
        if (hub && hub->Id() > 0) {
            // The chambers are listed first: the pipe array grows while they are joined.
            QList<const TTKam*> chambers;
            ForEach(TKamArr, [&](TTKam& k) {
                if (k.IdKontur() == ActiveKontur.Id && k.GetCaption() != kHubCaption)
                    chambers.append(&k);
            });
            // The result is not used: after a refused write the user sees the message and the next
            // chamber is tried.
            for (const TTKam* chamber : chambers)
                WriteTrunkPipe(*hub, *chamber);
        }
    }
    ShowMessageBox(QStringLiteral("Конец!"));
}

void TArraysDataTools::AssignGeodesy()
{
    // Objects of six arrays go into one list as id and origin; the marks go separately with their
    // captions.
    QList<TGeoTarget> objects;
    AddTargets(objects, PotrebArr);
    AddTargets(objects, TKamArr);
    AddTargets(objects, UselArr);
    AddTargets(objects, KotelArr);
    AddTargets(objects, CTPArr);
    AddTargets(objects, PNSArr);
    QList<TGeoMark> marks;
    ForEach(GeoLabelArr, [&](TGeoLabel& m) { marks.append({m.Xo(), m.Yo(), m.GetCaption()}); });
    RunGeodesy(objects, marks, ActiveNetwork.Id >= 1);
}

// "10.5 20, 30 40" splits into four items, hence two vertices with means Xc = 20.25 and Yc = 30. A
// ring that repeats its first point counts that point twice in the means.
void ReadKadastrPoly(TKrKadastr& k)
{
    const QStringList items = k.Poly.split(QRegularExpression(QStringLiteral("[, ]")), Qt::SkipEmptyParts);
    const int count = int(items.size()) / 2;
    k.Vertexes.clear();
    k.Xc = k.Yc = 0;
    for (int i = 0; i < count; ++i) {
        bool okX = false, okY = false;
        const double x = QString(items[2 * i]).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&okX);
        const double y = QString(items[2 * i + 1]).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&okY);
        if (!okX || !okY || !std::isfinite(x) || !std::isfinite(y)) {
            k.isGood = false;
            return;
        }
        k.Vertexes.append({float(x), float(y)});
        k.Xc += x;
        k.Yc += y;
    }
    // An empty outline would divide by zero; it stays good but has no vertices, and ReadKadastrs
    // drops it by their number.
    if (count > 0) {
        k.Xc /= count;
        k.Yc /= count;
    }
}

void TArraysDataTools::ReadKadastrs()
{
    if (!CheckWritingTool())
        return;
    const TWaitScope wait;
    TClientDataSet& ds = *Dm->cdsDop;
    ds.Close();
    ServerCalls::Kadastr(*Dm->SConnection1, kKadastrRegister);
    ds.Open();
    QList<TKrKadastr> plots;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        // For "POLYGON ((1 2, 3 4))", 20 characters long, mid(10, 8) leaves "1 2, 3 4".
        const QString poly = ds.FieldByName(QStringLiteral("PolyArr"))->AsString();
        TKrKadastr k;
        // "POLYGON ((" before the coordinates and "))" after them.
        k.Poly = poly.mid(10, poly.size() - 12);
        k.Cap = ds.FieldByName(QStringLiteral("Cap"))->AsString();
        plots.append(k);
    }
    ds.Close();

    // A plot the model already has stays as it is: reading the register again adds only the
    // new ones.
    QSet<QString> known;
    ForEach(KadastrObjArr, [&](TKadastrObj& k) { known.insert(k.GetCaption()); });
    SetWaitMax(int(plots.size()));
    for (TKrKadastr& k : plots) {
        StepWait(1);
        ReadKadastrPoly(k);
        // Fewer than three vertices enclose no area. Captions are the identity of a plot, and each
        // accepted one joins the known set, so a repeat within the register is skipped too.
        if (!k.isGood || k.Vertexes.size() < 3 || known.contains(k.Cap)) {
            if (!k.isGood)
                qWarning("Cadastral plot \"%s\": its outline is no list of numbers", qPrintable(k.Cap));
            continue;
        }
        known.insert(k.Cap);
        TKadastrObj* plot = KadastrObjArr->Add(-1);
        plot->SetCaption(k.Cap);
        // With the origin at zero the vertices keep the register's own coordinates; the caption
        // goes to their mean point.
        plot->SetXo(0);
        plot->SetYo(0);
        plot->SetxCap(k.Xc);
        plot->SetyCap(k.Yc);
        plot->SetIdKontur(ActiveKontur.Id);
        plot->SetIdLayer(ActiveLayerId);
        plot->SetVertexArray(k.Vertexes);
        SaveRow(*plot, true);
    }
}

// Reduces the pipes of the active network and all channels to their end points, then sends the
// whole binding as one batch instead of a call for each pipe.
void TArraysDataTools::BindPipesToChannels()
{
    if (!CheckWritingTool())
        return;
    const TWaitScope wait;
    QList<TLineEnds> pipes;
    ForEach(PipeArr, [&](TPipe& p) {
        if (p.IdNetwork() == ActiveNetwork.Id)
            pipes.append(EndsOf(p));
    });
    QList<TLineEnds> channels;
    ForEach(KanalArr, [&](TKanal& k) { channels.append(EndsOf(k)); });
    SendClientQuery(BuildChannelBatch(pipes, channels, ActiveObjectId));
}

TArraysDataTools& ArraysDataToolsInstance()
{
    static TArraysDataTools tools;
    return tools;
}
