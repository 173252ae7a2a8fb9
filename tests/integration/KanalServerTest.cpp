// Channels and the splitting of pipes and channels against the stand-in server: a split
// divides the stored lengths in proportion to the drawn ones and binds both parts to the
// inserted object (an outlet as minus the valve's id); a refused write is reported and the
// touched lines are reloaded while the server keeps its data; a declined question reloads
// the line; a channel split at a new chamber also splits the carried pipes that the press
// touches; a new channel records only chambers and consumers as ends; deleting a channel may
// take its pipes along.

#include "SchemeServerFixture.h"

#include "scheme/objects/RowGateway.h"
#include "scheme/objects/SchemTestKit.h"

#include "platform/remote/ClientDataSet.h"
#include "platform/remote/RemoteError.h"
#include "schemdefs/EditorState.h"
#include "scheme/objects/Equipment.h"
#include "scheme/objects/Kanal.h"
#include "scheme/objects/LineEnds.h"
#include "schemdefs/PassportServices.h"
#include "scheme/objects/Pipe.h"
#include "scheme/objects/TKam.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// kUser opens the writable session in SetUp. kReader is handed to the same call and later opens
// the session in which writes are refused.
const QString kUser = QStringLiteral("ivanov");
const QString kReader = QStringLiteral("reader");
constexpr int kRole = 2;
// AddObject stamps the network and the contour on every client object it makes, and the row
// helpers store the same network on nodes and pipes, so the loaded objects and the server's rows
// agree.
constexpr int kNetwork = 5;
constexpr int kKontur = 4;

// Answers each passport request with true at once, so no test waits for a window. Only the
// channel's passport is recorded, since the tests look at its contents.
class TPassports : public TRegisteredPassports
{
public:
    bool ShowElementPassport(TElemPassport&) override { return true; }
    bool ShowEquipPassport(TEquipPassport&) override { return true; }
    bool ShowPipePassport(TPipePassport&) override { return true; }
    bool ShowKanalPassport(TKanalPassport& p) override
    {
        // The list goes into the caller's passport by reference, so the channel's code sees these
        // ids as pipes the user has just created. It is set before the copy below, so the recorded
        // passport holds it too.
        p.newPipes = NewPipes;
        Kanals.push_back(p);
        return true;
    }
    // One entry per channel passport shown, in call order. A test that expects no passport must
    // clear it first.
    std::vector<TKanalPassport> Kanals;
    QList<int> NewPipes; // what the passport reports as created
};

// The arrays: real objects made on demand, found by id and index, removed by id.
class TKanalArrays : public TFakeServices
{
public:
    // Makes an object of one of six kinds and gives null for any other. The helpers and tests cast
    // or use the result unchecked, so a new kind needs its own case here first.
    TSchemObject* AddObject(TObjType type) override
    {
        TSchemObject* o = nullptr;
        switch (type) {
        case obTruba:
            o = new TPipe;
            break;
        case obKanal:
            o = new TKanal;
            break;
        case obTKam:
            o = new TTKam;
            break;
        case obUsel:
            o = new TUsel;
            break;
        case obZad:
            o = new TZadvizhka;
            break;
        case obRegul:
            o = new TRegul;
            break;
        default:
            return nullptr;
        }
        // The index is the number of objects of the same kind already loaded, counted before the
        // new one is appended. With two pipes and one channel loaded, the next pipe gets 2 and the
        // next channel 1.
        int n = 0;
        for (TSchemObject* x : Loaded)
            n += x->ObjType() == type ? 1 : 0;
        o->SetArrayId(n);
        o->SetIdKontur(kKontur);
        o->SetIdNetwork(kNetwork);
        Loaded.push_back(o);
        return o;
    }
    TSchemObject* ObjectAt(TObjType type, int index) override
    {
        for (TSchemObject* o : Loaded)
            if (o->ObjType() == type && o->ArrayId() == index)
                return o;
        return nullptr;
    }
    // Gives false and records nothing when the id is not loaded. Otherwise the object leaves
    // Loaded before KillMe, so that the cleanup loops over Loaded do not kill it a second time.
    bool RemoveObject(TObjType type, int id) override
    {
        TSchemObject* o = FindObject(type, id);
        if (!o)
            return false;
        Removed.push_back(id);
        Loaded.removeOne(o);
        o->KillMe();
        return true;
    }
    // Keeps the order of loading, which lets the tests take the last element as the part a split
    // has just added.
    QList<TSchemObject*> OfType(TObjType type) const
    {
        QList<TSchemObject*> r;
        for (TSchemObject* o : Loaded)
            if (o->ObjType() == type)
                r << o;
        return r;
    }
    // Ids taken out through RemoveObject, in order. It grows over a whole test, so a test with
    // several cases clears it before each.
    std::vector<int> Removed;
};

class KanalServerTest : public TSchemeServerTest
{
protected:
    void SetUp() override
    {
        // The editor state, line ends, active network and settings are globals that outlive a
        // fixture object, so each test starts by setting them anew. Both child settings start off,
        // and the tests that need them turn them on.
        EditorState.Init();
        LineEnds.Clear();
        ActiveNetwork = {kNetwork, 0, {}};
        ActiveKontur.Id = kKontur;
        ParamSet.DefParams.TKname = QStringLiteral("ТК");
        ParamSet.DefParams.ZadName = QStringLiteral("З");
        ParamSet.DoChilds = false;
        ParamSet.DelChilds = false;
        OpenInNewModel(kUser, kReader, kRole);
        Services.Windows = {&Win};
        EditorState.SetModeFlags({emEditor});
    }

    // The objects are killed while the session is still open, and only then is it closed. The
    // globals changed by the tests are put back, so later tests in the same process do not inherit
    // them.
    void TearDown() override
    {
        for (TSchemObject* o : Services.Loaded)
            o->KillMe();
        // KillMe leaves the pointers in the list, so it is emptied at once and nothing can reach a
        // killed object through it.
        Services.Loaded.clear();
        CloseAndReset();
        LineEnds.Clear();
        ParamSet.DefParams = {};
        ParamSet.DoChilds = false;
        ParamSet.DelChilds = false;
    }

    // Stores a node row and returns its id. The tests pass 3 for a chamber and 10 for a valve.
    int NewNode(int tip)
    {
        return NewRow(
            tip, [](TClientDataSet& ds) { ds.FieldByName(QStringLiteral("IdNetwork"))->SetAsInteger(kNetwork); });
    }
    // Stores a pipe (2) or a channel (20) with its two ends and returns the id. An end of 0 means
    // that nothing is attached. No client object is made; Line does that.
    int NewLineRow(int tip, int nusel, int kusel)
    {
        return NewRow(tip, [&](TClientDataSet& ds) {
            // The two kinds keep their ends in different columns: a pipe in Nusel and Kusel, a
            // channel in UNusel and UKusel. Only the pipe gets the network; the channel's is 0.
            ds.FieldByName(QStringLiteral("IdNetwork"))->SetAsInteger(tip == 2 ? kNetwork : 0);
            ds.FieldByName(QString::fromLatin1(tip == 2 ? "Nusel" : "UNusel"))->SetAsInteger(nusel);
            ds.FieldByName(QString::fromLatin1(tip == 2 ? "Kusel" : "UKusel"))->SetAsInteger(kusel);
        });
    }

    // The section row of a pipe (code 100) or a channel (code 120): edited, or read.
    void EditSection(int id, int code, const std::function<void(TClientDataSet&)>& write)
    {
        // The query takes the contour through TArg::Ref, so a local variable is passed instead of
        // the constant.
        int model = ActiveObjectId;
        int kontur = kKontur;
        TClientDataSet& ds = *Dm->cdsUchastki;
        // The dataset belongs to the data module and is shared with the code under test, so it is
        // closed before the new query is set and again after use.
        ds.Close();
        TSchemObject::DoQuery(id, model, TArg::Ref(kontur), 0, code);
        ds.Open();
        // A fatal assertion ends only this helper, not the calling test, which goes on with the
        // section unchanged.
        ASSERT_FALSE(ds.IsEmpty());
        ds.Edit();
        write(ds);
        ds.Post();
        // With -1 the number of errors is not limited, and the result is the count of refused
        // rows, so 0 means that the edit is stored.
        ASSERT_EQ(ds.ApplyUpdates(-1), 0);
        ds.Close();
    }
    // A section as the server holds it. The fields stay 0 when the query finds no row, so a
    // comparison with a real id or length then fails instead of reading stale values.
    struct TSection
    {
        int nusel = 0, kusel = 0, idUch = 0;
        double dlinaP = 0, dlinaO = 0;
    };
    // Reads the ends and the channel with one query and the lengths with a second, which differs
    // only in its fourth argument, 10 instead of 0. Each answer is checked for being empty on its
    // own.
    TSection PipeSection(int id)
    {
        int model = ActiveObjectId;
        int kontur = kKontur;
        TClientDataSet& ds = *Dm->cdsUchastki;
        ds.Close();
        TSchemObject::DoQuery(id, model, TArg::Ref(kontur), 0, 100);
        ds.Open();
        TSection s;
        if (!ds.IsEmpty()) {
            s.nusel = ds.FieldByName(QStringLiteral("Nusel"))->AsInteger();
            s.kusel = ds.FieldByName(QStringLiteral("Kusel"))->AsInteger();
            s.idUch = ds.FieldByName(QStringLiteral("IdUch"))->AsInteger();
        }
        ds.Close();
        // The lengths as the pipe passport reads them.
        TSchemObject::DoQuery(id, model, TArg::Ref(kontur), 10, 100);
        ds.Open();
        if (!ds.IsEmpty()) {
            s.dlinaP = ds.FieldByName(QStringLiteral("DlinaP"))->AsFloat();
            s.dlinaO = ds.FieldByName(QStringLiteral("DlinaO"))->AsFloat();
        }
        ds.Close();
        return s;
    }
    // A channel has a single length, Dlina, which is returned in dlinaP. The fields dlinaO and
    // idUch are not filled and stay 0.
    TSection KanalSection(int id)
    {
        int model = ActiveObjectId;
        int kontur = kKontur;
        TClientDataSet& ds = *Dm->cdsUchastki;
        ds.Close();
        TSchemObject::DoQuery(id, model, TArg::Ref(kontur), 0, 120);
        ds.Open();
        TSection s;
        if (!ds.IsEmpty()) {
            s.nusel = ds.FieldByName(QStringLiteral("Nusel"))->AsInteger();
            s.kusel = ds.FieldByName(QStringLiteral("Kusel"))->AsInteger();
            s.dlinaP = ds.FieldByName(QStringLiteral("Dlina"))->AsFloat();
        }
        ds.Close();
        return s;
    }
    // Asks the server, not the loaded arrays, so it tells whether a deletion was really stored.
    bool RowExists(int id)
    {
        int model = ActiveObjectId;
        TClientDataSet& ds = *Dm->cdsSchema;
        ds.Close();
        TSchemObject::DoQuery(id, model, kKontur, 2, 1);
        ds.Open();
        const bool found = !ds.IsEmpty();
        ds.Close();
        return found;
    }
    // Lists the ids of the pipes that the channel carries. The remote call prepares the answer,
    // and opening cdsDop fetches it, so the dataset must be closed before the call. The last
    // argument picks the action: 1 lists, while 7, used further down, deletes.
    QList<int> Carried(int kanal, int kind = 1)
    {
        TClientDataSet& dop = *Dm->cdsDop;
        dop.Close();
        Dm->SConnection1->Call(QStringLiteral("GetUchData"), {QString::number(kanal), 0, kind});
        dop.Open();
        QList<int> ids;
        for (dop.First(); !dop.Eof(); dop.Next())
            ids << dop.Fields(0)->AsInteger();
        dop.Close();
        return ids;
    }

    // A loaded line of the kind through two absolute points, as loaded with that id.
    template <class T> T* Line(TObjType type, int id, QPointF a, QPointF b)
    {
        // The cast is unchecked, so T must be the class that AddObject makes for this type.
        auto* l = static_cast<T*>(Services.AddObject(type));
        l->SetId(id);
        l->SetXo(float(a.x()));
        l->SetYo(float(a.y()));
        // Vertices are relative to the origin, which is the first point. A line from (20, 50) to
        // (120, 50) gets the origin (20, 50) and the vertices (0, 0) and (100, 0), so an absolute
        // x is Xo plus the vertex's X.
        l->SetVertexArray({{0, 0}, {float(b.x() - a.x()), float(b.y() - a.y())}});
        l->SetIsReady(true);
        return l;
    }

    // Packs a window position into the single number that the splitting methods take, using the
    // message type's own packing.
    static qint32 Press(int x, int y)
    {
        TObjMessage m;
        m.X = x;
        m.Y = y;
        return m.LParam();
    }

    TPassports fPassports;
    // Declared before Services, which keeps a pointer to it, so the window is destroyed after its
    // user.
    TFakeWindow Win {300, 200};
    TKanalArrays Services;
};

// Runs the same split with a chamber and with a valve. The first part ends at the plain id in both
// cases; only the sign at the second part's start differs.
TEST_F(KanalServerTest, PipeSplitDividesTheLengthsAndBindsBothPartsToTheInsertedObject)
{
    struct TCase
    {
        int lTip;
        TObjType type;
        // With an inserted object of id 12, the second part starts at 12 for the chamber and at
        // -12 for the valve.
        int startSign; // of the second part's start: an outlet for equipment
    } cases[] = {{3, obTKam, 1}, {10, obZad, -1}};
    for (const TCase& c : cases) {
        const int a = NewNode(3);
        const int b = NewNode(3);
        // Only the row of the channel exists, with no loaded object. It is there to show that the
        // second part takes over the pipe's channel.
        const int kanal = NewLineRow(20, a, b);
        const int pipeId = NewLineRow(2, a, b);
        EditSection(pipeId, 100, [&](TClientDataSet& ds) {
            ds.FieldByName(QStringLiteral("DlinaP"))->SetAsFloat(250);
            // A return length unlike the supply length shows where the new ones come from: sharing
            // out 999 itself would give 399.6 for the first part, not the expected 100.
            ds.FieldByName(QStringLiteral("DlinaO"))->SetAsFloat(999);
            ds.FieldByName(QStringLiteral("IdUch"))->SetAsInteger(kanal);
        });
        auto* p = Line<TPipe>(obTruba, pipeId, {20, 50}, {120, 50});
        p->SetNusel(a);
        p->SetKusel(b);
        // Puts the editor into the state of an armed split tool. No answer is scripted, so the
        // question is answered in the default way and the split goes ahead.
        EditorState.SetOperation(opDevideUch);
        DevideTip = c.lTip;

        p->DevideByPress(&Win, Press(60, 50), c.lTip);

        EXPECT_TRUE(fBoxes.Texts.filter(QStringLiteral("Проблемы")).isEmpty())
            << S(fBoxes.Texts.join(QLatin1Char('|')));
        const QList<TSchemObject*> inserted = Services.OfType(c.type);
        ASSERT_EQ(inserted.size(), 1) << c.lTip;
        const int dev = inserted[0]->Id();
        ASSERT_GT(dev, 0);
        const QList<TSchemObject*> pipes = Services.OfType(obTruba);
        ASSERT_EQ(pipes.size(), 2);
        // Loaded keeps the order of insertion, so index 0 is the original pipe and index 1 the new
        // part.
        auto* second = static_cast<TPipe*>(pipes[1]);
        ASSERT_GT(second->Id(), 0);

        const TSection first = PipeSection(pipeId);
        // The line is drawn from x 20 to 120 and pressed at 60, so the first part has 40 of 100
        // units: 250 * 0.4 = 100. The second part gets the remaining 150.
        EXPECT_DOUBLE_EQ(first.dlinaP, 100);
        EXPECT_DOUBLE_EQ(first.dlinaO, 100) << "the return length follows the supply length";
        EXPECT_EQ(first.nusel, a);
        EXPECT_EQ(first.kusel, dev);
        EXPECT_EQ(p->Kusel(), dev);
        const TSection next = PipeSection(second->Id());
        EXPECT_DOUBLE_EQ(next.dlinaP, 150);
        EXPECT_DOUBLE_EQ(next.dlinaO, 150);
        EXPECT_EQ(next.nusel, c.startSign * dev);
        EXPECT_EQ(next.kusel, b) << "the first part's former end";
        EXPECT_EQ(next.idUch, kanal);
        EXPECT_EQ(second->Nusel(), c.startSign * dev);

        // The geometry: the first part ends and the second starts at the press.
        ASSERT_EQ(p->PixCount(), 2);
        // Origin and vertex are added up because a split may move either; only the absolute
        // position counts.
        EXPECT_FLOAT_EQ(p->Xo() + p->Pix().last().X, 60);
        EXPECT_FLOAT_EQ(second->Xo() + second->Pix().first().X, 60);
        EXPECT_FLOAT_EQ(second->Xo() + second->Pix().last().X, 120);
        EXPECT_EQ(EditorState.Operation(), opDevideUch) << "the user can go on splitting";

        // The arrays are emptied between the cases. Otherwise the valve's case would count the
        // chamber's pipes as well and find four instead of two.
        for (TSchemObject* o : Services.Loaded)
            o->KillMe();
        Services.Loaded.clear();
        fBoxes.Texts.clear();
    }
}

// The row is saved with its vertices first, because the reload after a refusal takes the geometry
// from the server. The last point must be back at 120, not at the press position 60.
TEST_F(KanalServerTest, DeclinedSplitReloadsThePipeAndChangesNothing)
{
    const int pipeId = NewLineRow(2, 0, 0);
    EditSection(pipeId, 100, [](TClientDataSet& ds) { ds.FieldByName(QStringLiteral("DlinaP"))->SetAsFloat(250); });
    auto* p = Line<TPipe>(obTruba, pipeId, {20, 50}, {120, 50});
    SaveRow(*p, false); // the server holds the whole pipe
    EditorState.SetOperation(opDevideUch);
    // The script is used up by the first question, so this No answers the request to insert a
    // chamber.
    fBoxes.Script.push_back(TDialogAnswer::No());

    p->DevideByPress(&Win, Press(60, 50), 3);

    ASSERT_FALSE(fBoxes.Texts.isEmpty());
    EXPECT_EQ(fBoxes.Texts.first(), QStringLiteral("Добавить ТК с разделением трубопровода. Продолжить?"));
    EXPECT_EQ(p->PixCount(), 2);
    EXPECT_FLOAT_EQ(p->Xo() + p->Pix().last().X, 120) << "reloaded whole";
    EXPECT_TRUE(Services.OfType(obTKam).isEmpty());
    EXPECT_EQ(Services.OfType(obTruba).size(), 1);
    EXPECT_DOUBLE_EQ(PipeSection(pipeId).dlinaP, 250);
    EXPECT_EQ(EditorState.Operation(), opDevideUch);
}

TEST_F(KanalServerTest, RefusedWriteIsReportedAndTheServerKeepsItsData)
{
    const int a = NewNode(3);
    const int b = NewNode(3);
    const int pipeId = NewLineRow(2, a, b);
    EditSection(pipeId, 100, [](TClientDataSet& ds) { ds.FieldByName(QStringLiteral("DlinaP"))->SetAsFloat(250); });
    // The rows are prepared in the writable session, which must be closed before the reader's is
    // opened; the reader could not have stored them.
    Close();
    Open(kReader, 10); // every write of this session is refused
    auto* p = Line<TPipe>(obTruba, pipeId, {20, 50}, {120, 50});
    p->SetKusel(b);
    EditorState.SetOperation(opDevideUch);

    // Devide is called directly, past the question that DevideByPress asks, so the text found
    // below comes from the failed write.
    p->Devide(&Win, Press(60, 50), 3, -1, -1);

    EXPECT_TRUE(fBoxes.Texts.contains(QStringLiteral("Проблемы при сохранении данных трубопровода")))
        << S(fBoxes.Texts.join(QLatin1Char('|')));
    // The whole list is compared, so exactly one load with this single id is expected.
    EXPECT_EQ(Services.InfoLoads, QStringList {QStringLiteral("(%1)").arg(pipeId)}) << "the touched pipe is reloaded";
    EXPECT_TRUE(Services.OfType(obTKam).isEmpty());
    EXPECT_EQ(Services.OfType(obTruba).size(), 1);
    // The end is checked in the client's object too: it must not keep pointing at a chamber that
    // was never stored.
    EXPECT_EQ(p->Kusel(), b);
    const TSection kept = PipeSection(pipeId);
    EXPECT_DOUBLE_EQ(kept.dlinaP, 250);
    EXPECT_EQ(kept.kusel, b);
}

TEST_F(KanalServerTest, ChannelSplitAtANewChamberSplitsOnlyTheCarriedPipesThePressTouches)
{
    const int a = NewNode(3);
    const int b = NewNode(3);
    const int kanalId = NewLineRow(20, a, b);
    EditSection(kanalId, 120, [](TClientDataSet& ds) { ds.FieldByName(QStringLiteral("Dlina"))->SetAsFloat(80); });
    const int inside = NewLineRow(2, a, b);
    const int beside = NewLineRow(2, a, b);
    // Both pipes belong to the channel by their rows. The choice between them can therefore only
    // come from the geometry: one lies on the channel at y 50, the other runs 30 units away at y
    // 80.
    for (int id : {inside, beside})
        EditSection(
            id, 100, [&](TClientDataSet& ds) { ds.FieldByName(QStringLiteral("IdUch"))->SetAsInteger(kanalId); });
    auto* k = Line<TKanal>(obKanal, kanalId, {20, 50}, {120, 50});
    k->SetNusel(a);
    k->SetKusel(b);
    auto* p = Line<TPipe>(obTruba, inside, {20, 50}, {120, 50});
    auto* q = Line<TPipe>(obTruba, beside, {20, 80}, {120, 80});
    p->SetKusel(b);
    q->SetKusel(b);
    EditorState.SetOperation(opDevideUch);
    DevideTip = 3;

    k->DevideByPress(&Win, Press(60, 50), 3);

    // One question covers the channel and its pipe, so it must appear once.
    EXPECT_EQ(fBoxes.Texts.count(QStringLiteral("Добавить ТК с разделением участка. Продолжить?")), 1);
    EXPECT_FALSE(fBoxes.Texts.contains(QStringLiteral("Добавить ТК с разделением трубопровода. Продолжить?")))
        << "the carried pipe is split without a question";
    const QList<TSchemObject*> kams = Services.OfType(obTKam);
    ASSERT_EQ(kams.size(), 1);
    const int kam = kams[0]->Id();
    const QList<TSchemObject*> kanals = Services.OfType(obKanal);
    ASSERT_EQ(kanals.size(), 2);
    const int newKanal = kanals[1]->Id();

    const TSection first = KanalSection(kanalId);
    EXPECT_EQ(first.kusel, kam);
    // The press at 60 cuts the line from 20 to 120 at 40 percent: 80 * 0.4 = 32, which leaves 48
    // for the new channel.
    EXPECT_DOUBLE_EQ(first.dlinaP, 32);
    const TSection second = KanalSection(newKanal);
    EXPECT_EQ(second.nusel, kam);
    EXPECT_EQ(second.kusel, b);
    EXPECT_DOUBLE_EQ(second.dlinaP, 48);

    // Only the pipe under the press is split, at the same chamber, into the new channel.
    EXPECT_EQ(PipeSection(inside).kusel, kam);
    EXPECT_EQ(PipeSection(beside).kusel, b);
    EXPECT_EQ(q->PixCount(), 2);
    EXPECT_FLOAT_EQ(q->Xo() + q->Pix().last().X, 120);
    const QList<TSchemObject*> pipes = Services.OfType(obTruba);
    // The two original pipes and one new part, which was loaded last and so stands at index 2.
    ASSERT_EQ(pipes.size(), 3);
    const TSection part = PipeSection(pipes[2]->Id());
    EXPECT_EQ(part.nusel, kam);
    EXPECT_EQ(part.idUch, newKanal);
    EXPECT_EQ(EditorState.ObjType(), obTKam);
}

// Saves a newly drawn channel that starts at a valve and ends at a chamber. Only the chamber may
// become an end, and the valve's side stays 0 in the object, in the row and in the passport.
TEST_F(KanalServerTest, NewChannelRecordsOnlyChambersAndAsksForItsPipes)
{
    const int zad = NewNode(10);
    const int kam = NewNode(3);
    auto* zo = Services.AddObject(obZad);
    zo->SetId(zad);
    auto* ko = Services.AddObject(obTKam);
    ko->SetId(kam);
    // Makes the save ask whether pipes should be created for the channel. The scripted No must
    // then leave it without any.
    ParamSet.DoChilds = true;
    auto* k = static_cast<TKanal*>(Services.AddObject(obKanal));
    k->SetVertexArray({{10, 10}, {100, 10}});
    k->SetIsReady(true);
    k->SetInEdit(true);
    LineEnds = {};
    // The ends found while drawing are given as array indexes, not ids, so both objects must be
    // loaded and carry their server ids for the save to find them.
    LineEnds.NuselIndex = zo->ArrayId();
    LineEnds.NuselTip = 10;
    LineEnds.NuselSign = -1;
    LineEnds.KuselIndex = ko->ArrayId();
    LineEnds.KuselTip = 3;
    fBoxes.Script = {TDialogAnswer::No()}; // no pipes in the other network types

    SaveRow(*k, true);

    // The object was made without an id, so a positive one shows that the server stored the row
    // and that the id came back.
    ASSERT_GT(k->Id(), 0);
    EXPECT_EQ(k->Nusel(), 0) << "a valve is no channel end";
    EXPECT_EQ(k->Kusel(), kam);
    const TSection s = KanalSection(k->Id());
    EXPECT_EQ(s.nusel, 0);
    EXPECT_EQ(s.kusel, kam);
    ASSERT_EQ(fPassports.Kanals.size(), 1u);
    EXPECT_EQ(fPassports.Kanals[0].KU_Name, QString::number(kam));
    EXPECT_TRUE(fPassports.Kanals[0].NU_Name.isEmpty());
    EXPECT_TRUE(fBoxes.Texts.contains(QStringLiteral("Создать наследников во всех типах сетей?")));
    EXPECT_TRUE(Carried(k->Id()).isEmpty());
    EXPECT_TRUE(Services.OfType(obTruba).isEmpty());
    EXPECT_TRUE(LineEnds.KuselIdText.isEmpty());
}

TEST_F(KanalServerTest, DeletedChannelTakesItsPipesOnlyWhenAskedAndConfirmed)
{
    struct TCase
    {
        // The pipes go only if the setting asks for it and the deletion runs with confirmation.
        // Either one missing leaves both pipes in the arrays and on the server.
        bool needConfirm, delChilds;
        bool pipesGo;
    } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    for (const TCase& c : cases) {
        ParamSet.DelChilds = c.delChilds;
        const int kanalId = NewLineRow(20, 0, 0);
        QList<int> pipeIds;
        for (int i = 0; i < 2; ++i) {
            const int id = NewLineRow(2, 0, 0);
            EditSection(
                id, 100, [&](TClientDataSet& ds) { ds.FieldByName(QStringLiteral("IdUch"))->SetAsInteger(kanalId); });
            Line<TPipe>(obTruba, id, {0, 10.0 * i}, {50, 10.0 * i});
            pipeIds << id;
        }
        auto* k = Line<TKanal>(obKanal, kanalId, {0, 0}, {50, 0});
        Services.Removed.clear();

        // The result is false even though the channel is deleted, so success is read from
        // IsDeleted. The object itself stays valid for that check and is killed by the loop below.
        EXPECT_FALSE(k->DeleteObj(c.needConfirm));

        EXPECT_TRUE(k->IsDeleted());
        // Counts the pipes alone. The channel does not pass through RemoveObject, otherwise the
        // first case would give 3.
        EXPECT_EQ(Services.Removed.size(), c.pipesGo ? 2u : 0u) << c.needConfirm << c.delChilds;
        EXPECT_EQ(Services.OfType(obTruba).size(), c.pipesGo ? 0 : 2);
        for (int id : pipeIds)
            EXPECT_EQ(RowExists(id), !c.pipesGo) << id;
        for (TSchemObject* o : Services.Loaded)
            o->KillMe();
        Services.Loaded.clear();
    }
}

// The pipes left of a channel already deleted go as the scheme editor's work in their own model:
// a writable session whose role may not edit the scheme is refused by the rule's name and they
// stay; an editor takes them.
TEST_F(KanalServerTest, PipesOfADeletedChannelGoOnlyForAnEditorOfTheirModel)
{
    const int kanalId = NewLineRow(20, 0, 0);
    const int pipeId = NewLineRow(2, 0, 0);
    EditSection(
        pipeId, 100, [&](TClientDataSet& ds) { ds.FieldByName(QStringLiteral("IdUch"))->SetAsInteger(kanalId); });
    int kanal = kanalId;
    int model = ActiveObjectId;
    int kontur = kKontur;
    // Deletes the channel's row alone, which the next check confirms; the pipe still refers to the
    // deleted channel.
    TSchemObject::DoQuery(kanal, model, TArg::Ref(kontur), 20, 10);
    ASSERT_FALSE(RowExists(kanalId));
    const TArgs deletePipes = {QString::number(kanalId), 0, 7};

    // With level 1 for this rule the call is refused, with level 2 it goes through. The session
    // stays the same, so the change of level is the only difference between the two calls.
    fServer.SetAccess(kRole, QStringLiteral("fn_Edit"), 1);
    try {
        Dm->SConnection1->Call(QStringLiteral("GetUchData"), deletePipes);
        // Reached only if the call did not throw. Without it, a deletion that was let through
        // would skip the catch block unnoticed.
        ADD_FAILURE() << "the pipes were deleted without the editor's rule";
    } catch (const ERemoteError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("fn_Edit"))) << S(e.Message());
    }
    EXPECT_TRUE(RowExists(pipeId));

    fServer.SetAccess(kRole, QStringLiteral("fn_Edit"), 2);
    Dm->SConnection1->Call(QStringLiteral("GetUchData"), deletePipes);
    EXPECT_FALSE(RowExists(pipeId));
}

TEST_F(KanalServerTest, PassportNamesTheEndsAndLoadsThePipesItCreated)
{
    const int kam = NewRow(
        3, [](TClientDataSet& ds) { ds.FieldByName(QStringLiteral("Cod"))->SetAsString(QStringLiteral("ТК-5")); });
    const int kanalId = NewLineRow(20, kam, 0);
    const int made = NewLineRow(2, kam, 0);
    auto* k = Line<TKanal>(obKanal, kanalId, {0, 0}, {50, 0});
    // The pipe exists only as a row so far. Reporting its id as created must make GetInfo load it
    // into the arrays, with its start taken from the server.
    fPassports.NewPipes = {made};

    k->GetInfo();

    ASSERT_EQ(fPassports.Kanals.size(), 1u);
    EXPECT_EQ(fPassports.Kanals[0].CurrObjId, kanalId);
    EXPECT_EQ(fPassports.Kanals[0].NuselEdit, QStringLiteral("ТК-5"));
    EXPECT_TRUE(fPassports.Kanals[0].KuselEdit.isEmpty());
    const QList<TSchemObject*> pipes = Services.OfType(obTruba);
    ASSERT_EQ(pipes.size(), 1);
    EXPECT_EQ(pipes[0]->Id(), made);
    EXPECT_EQ(static_cast<TPipe*>(pipes[0])->Nusel(), kam) << "loaded from the server";
    EXPECT_TRUE(fBoxes.Texts.isEmpty()) << S(fBoxes.Texts.join(QLatin1Char('|')));

    fPassports.Kanals.clear();
    fPassports.NewPipes = {};
    // With an id that has no row, GetInfo must report the failure and show no passport, which is
    // why the record was emptied before.
    k->SetId(kanalId + 1000); // a channel the server does not know
    k->GetInfo();
    EXPECT_TRUE(fPassports.Kanals.empty());
    EXPECT_TRUE(fBoxes.Texts.contains(QStringLiteral("Не удалось найти данные по участку (Основные)")));
    k->SetId(kanalId);
}

// Saving a channel reloads the pipes it carries and no others. The difference in vertices serves
// as the marker: a reloaded copy drops from two points to none.
TEST_F(KanalServerTest, MovedChannelReloadsTheCarriedPipes)
{
    const int kanalId = NewLineRow(20, 0, 0);
    const int carried = NewLineRow(2, 0, 0);
    const int other = NewLineRow(2, 0, 0);
    EditSection(
        carried, 100, [&](TClientDataSet& ds) { ds.FieldByName(QStringLiteral("IdUch"))->SetAsInteger(kanalId); });
    auto* k = Line<TKanal>(obKanal, kanalId, {0, 0}, {50, 0});
    // The server holds both pipes without vertices; the client's copies have two.
    auto* p = Line<TPipe>(obTruba, carried, {0, 0}, {50, 0});
    auto* q = Line<TPipe>(obTruba, other, {0, 10}, {50, 10});
    LineEnds.NuselTip = EndTipResolve; // the ends were never searched: they stay

    SaveRow(*k, true);

    EXPECT_EQ(p->PixCount(), 0) << "reloaded from the server";
    EXPECT_EQ(q->PixCount(), 2) << "not carried: untouched";
}

TEST_F(KanalServerTest, RefusedChannelSplitLeavesEveryObjectToTheMouse)
{
    const int a = NewNode(3);
    const int b = NewNode(3);
    const int kanalId = NewLineRow(20, a, b);
    const int pipeId = NewLineRow(2, a, b);
    auto* k = Line<TKanal>(obKanal, kanalId, {20, 50}, {120, 50});
    // Lies at y 120, well away from the channel and not tied to it, so the split cannot touch it
    // and it can serve as the other object for the mouse.
    auto* p = Line<TPipe>(obTruba, pipeId, {20, 120}, {120, 120});
    // The server refuses the shortened channel's row, as when another user holds it.
    ASSERT_TRUE(fServer.Sql(QStringLiteral("CREATE TRIGGER refuse_kanal BEFORE UPDATE OF XY ON scheme_rows "
                                           "WHEN OLD.Id = %1 BEGIN SELECT RAISE(ABORT, 'занято'); END")
                                .arg(kanalId)));
    // The split tool as the palette arms it.
    EditorState.SetOperation(opDevideUch);
    // These two values mean that no object is selected. After the refused split the id must again
    // be -2 and the index -1, otherwise the editor would go on treating the channel as the current
    // object.
    EditorState.SetObjType(obNil);
    EditorState.ObjId = -2;
    DevideTip = 3;

    k->DevideByPress(&Win, Press(60, 50), 3);

    EXPECT_TRUE(fBoxes.Texts.contains(QStringLiteral("Проблемы при записи Участка")))
        << S(fBoxes.Texts.join(QLatin1Char('|')));
    EXPECT_EQ(Services.OfType(obKanal).size(), 1) << "no second part";
    EXPECT_EQ(EditorState.ObjId, -2);
    EXPECT_EQ(EditorState.ObjIndex(), -1);
    // The mouse over another object reaches it, not only the channel.
    TObjMessage press;
    // A plain move over the second pipe, at a point on its line. The handler's true shows that the
    // pipe took the message.
    press.Msg = TMouseMsg::MouseMove;
    press.X = 60;
    press.Y = 120;
    EXPECT_TRUE(p->MessageHandler(&Win, press));
}

// A channel's section row reads and writes each value where it is kept: an open makes no row;
// an apply writes only what it changed, so that a height another user stored after the row was
// read stands; the same height changed here is refused by name rather than written over.
TEST_F(KanalServerTest, AChannelRowReadBeforeAnotherUsersChangeNeitherLosesNorPutsItBack)
{
    const int kanal = NewLineRow(20, NewNode(3), NewNode(3));
    // Reads the column directly in the server's database, past the client's dataset. An empty list
    // means that the section has no passport row at all.
    const auto stored = [&](const QString& column) {
        return fServer.SqlRows(
            QStringLiteral("SELECT %1 FROM section_passport WHERE IdSection = %2").arg(column).arg(kanal));
    };
    int model = ActiveObjectId;
    int kontur = kKontur;
    TClientDataSet& ds = *Dm->cdsUchastki;
    // Each call fetches the row afresh, so the dataset knows the values from before the other
    // user's change. The assertion inside ends only the lambda.
    const auto open = [&] {
        ds.Close();
        int id = kanal;
        TSchemObject::DoQuery(id, model, TArg::Ref(kontur), 0, 120);
        ds.Open();
        ASSERT_EQ(ds.RecordCount(), 1);
    };
    open();
    ds.Close();
    EXPECT_TRUE(stored(QStringLiteral("Visota")).isEmpty()) << "an open makes no row";

    // In the first case the two users change different fields, so both changes are kept. In the
    // second both change Visota, and the later write must be refused.
    const struct
    {
        const char* What;
        const char* Field;
        bool Refused;
    } cases[] = {{"another value", "Glubina", false}, {"the same value", "Visota", true}};
    double other = 2.5;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        open();
        // Gives 3.5 in the first case and 4.5 in the second, so a height left over from the first
        // case cannot pass for the second one's.
        ++other;
        // Plays the other user after the row was read. The insert makes the row if it is absent
        // and does nothing if it is there, so the update always finds one.
        ASSERT_TRUE(fServer.Sql(QStringLiteral("INSERT OR IGNORE INTO section_passport (IdSection) VALUES (%1); "
                                               "UPDATE section_passport SET Visota = %2 WHERE IdSection = %1")
                                    .arg(kanal)
                                    .arg(other)));
        const QString field = QString::fromLatin1(c.Field);
        ds.Edit();
        ds.FieldByName(field)->SetAsFloat(7.5);
        ds.Post();
        const int refused = ds.ApplyUpdates(-1);
        EXPECT_EQ(stored(QStringLiteral("Visota")), QStringList {QString::number(other)})
            << "the other's height stands";
        if (c.Refused) {
            EXPECT_EQ(refused, 1);
            const QString why = ds.LastApplyErrors().isEmpty() ? QString() : ds.LastApplyErrors().first().Message;
            // The message must name the field and say that another user changed it; a refusal for
            // a different reason would not pass.
            EXPECT_TRUE(why.contains(field) && why.contains(QStringLiteral("другим пользователем"))) << S(why);
        } else {
            EXPECT_EQ(refused, 0);
            EXPECT_EQ(stored(field), QStringList {QStringLiteral("7.5")});
        }
        ds.Close();
    }
}

} // namespace
