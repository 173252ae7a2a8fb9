// Scheme objects against the stand-in server through the data module's real connection:
// saving a row (DoQuery code 1, the vertex blob, the new id and the passport), a row the
// server refuses, a vertex write that aborts the save, deleting with its questions and code
// 10, and a cancelled edit that reloads the stored object.

#include "DevServer.h"
#include "DialogRecorder.h"

#include "platform/remote/ClientDataSet.h"
#include "platform/remote/RemoteError.h"
#include "schemdefs/EditorState.h"
#include "scheme/objects/RowGateway.h"
#include "scheme/objects/SchemObject.h"
#include "scheme/objects/SchemRow.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

// The tests drive a small line object, TRowObj, through the production save, reload and delete
// paths and then compare three things: the object in memory, the row held by the server, and the
// message boxes that appeared. SaveRow reaches the object's gateway, whose callbacks fill the row.
// Stored reads that row back through a separate session, so the check does not depend on the
// client under test. The tests share the global Dm, EditorState, ParamSet and active ids, which
// SetUp must set before a save and TearDown puts back.
std::string S(const QString& s)
{
    return s.toStdString();
}

// The two sessions differ in their login result: 1 for this user, who may write, and 10 for the
// read-only one below.
const QString kUser = QStringLiteral("ivanov");
const QString kReader = QStringLiteral("sidorov");
const QString kRowError = QStringLiteral("Проблемы при записи объекта Линия/Полигон");
const QString kVertexError = QStringLiteral("Ошибка при записи вершин объекта Линия/Полигон!");

// A line object as the row rules of the scheme see it: vertices relative to its origin,
// written as the single-precision blob after re-basing; a passport for a new object.
class TRowObj : public TSchemObject, public IObjInfo
{
public:
    // The type decides the Tip written to the row, 6 for obLine. The chamber and pipe tests pass
    // another type and still use this same gateway.
    explicit TRowObj(TObjType type = obLine) { fObjType = type; }

    TIntRect GetRect() override { return {int(fXo), int(fYo), int(fXo) + 10, int(fYo) + 10}; }
    QRegion GetRegion(double) override { return {}; }
    bool Paint(QPainter&, float, int, int, const TIntRect&, TObjPaintMode) override { return true; }

    // The row of a line kind: its head and place, and the vertices written after re-basing.
    class TGateway final : public TSchemRowGateway
    {
    public:
        void Load(TSchemObject& obj, TClientDataSet& ds) const override
        {
            auto& o = static_cast<TRowObj&>(obj);
            // The value returned by the head step is handed to the tail step, so the head must be
            // read first and the tail last, once place and vertices are set.
            const int remembered = LoadRowHead(o, ds);
            LoadRowPlace(o, ds);
            o.Pix = ReadVertexFields(ds);
            LoadRowTail(o, remembered);
        }
        void Save(TSchemObject& obj, bool) const override
        {
            auto& o = static_cast<TRowObj&>(obj);
            TSchemRowSave s;
            s.Tip = o.GetTip();
            s.RowError = kRowError;
            s.VertexError = kVertexError;
            s.WriteVertices = [&o](TClientDataSet& ds) {
                // Returns before the origin or the vertices are touched, so a simulated failure
                // leaves the object's geometry as the test set it.
                if (o.FailVertices)
                    return false;
                // Works on the object itself and not on a copy, so after a save the memory holds
                // the same origin and vertices as the row. It must come before WriteVertexFields,
                // or the blob would hold vertices relative to the old origin.
                if (NeedsRebase(o.Pix))
                    RebaseOrigin(o.fXo, o.fYo, o.Pix);
                WriteVertexFields(ds, o.Pix);
                return true;
            };
            s.WriteFields = [&o](TClientDataSet& ds) {
                ds.FieldByName(QStringLiteral("Tip"))->SetAsInteger(o.GetTip());
            };
            s.SaveDependsAfter = true;
            o.Saved = SaveSchemRow(o, s);
        }
    };
    const TSchemRowGateway& RowGateway() const override
    {
        // One gateway serves every TRowObj, because it has no state of its own and gets the object
        // as an argument. Being static, it outlives the returned reference's users.
        static const TGateway gateway;
        return gateway;
    }

    void GetInfo() override { ++Passports; }
    void GetHintInfo() override {}

    // Sets the flag alone, without going through SetInEdit.
    void SetInEditField(bool v) { fInEdit = v; }

    QList<TRealPoint> Pix;
    bool FailVertices = false;
    // Empty until a save has run to its end. Tests that expect success read it with
    // value_or(false) and those that expect refusal with value_or(true), so a save that never
    // happened fails both.
    std::optional<bool> Saved;
    int Passports = 0;
};

// The object's creator reference, given back at the end of the test.
struct TKill
{
    // Objects are released through KillMe, not deleted directly. Test locals go out of scope
    // before TearDown, so this runs while the connection is still open.
    void operator()(TSchemObject* o) const { o->KillMe(); }
};
template <typename T> using TObjPtr = std::unique_ptr<T, TKill>;

class SchemeObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fServer.Started()) << S(fServer.Error());
        fServer.AddUser(kUser, 17, 2);
        fServer.AddUser(kReader, 18, 2, /*readOnly*/ true);
        ASSERT_TRUE(fServer.AllowEditing(2));
        // The active ids 1, 2, 4 and 6 differ from one another, so a save that put one into
        // another's column would show in the stored row.
        ActiveObjectId = 1;
        ActiveNetwork.Id = 2;
        ActiveKontur.Id = 4;
        ActiveLayerId = 6;
        ParamSet.SafeDelete = false;
        ParamSet.AutoUsels = false;
        EditorState.Init();
        Connect(kUser, 1);
    }

    void TearDown() override
    {
        Disconnect();
        EditorState.Init();
        ActiveObjectId = -1;
        ActiveNetwork.Id = 0;
        ActiveKontur.Id = -1;
        ActiveLayerId = 0;
        ParamSet.SafeDelete = false;
    }

    // Can be called again in the middle of a test to go on as another user. A failed assertion
    // here leaves only this function; when called from a test body, the test itself carries on.
    void Connect(const QString& user, int expectedLogin)
    {
        Disconnect();
        Dm = new TDm;
        // Used only for its address: host, port and GUID are copied to the data module's own
        // connection, which is the one opened and logged in.
        const auto c = fServer.NewConnection(user);
        Dm->SConnection1->Host = c->Host;
        Dm->SConnection1->Port = c->Port;
        Dm->SConnection1->ServerGUID = c->ServerGUID;
        Dm->SConnection1->UserName = user;
        Dm->SConnection1->Open();
        ASSERT_EQ(TDevServer::Login(*Dm->SConnection1).Result, expectedLogin);
    }

    void Disconnect()
    {
        if (!Dm)
            return;
        Dm->SConnection1->Close();
        delete Dm;
    }

    // The stored row of an id, read through a connection of its own; nullopt when none.
    struct TStored
    {
        double Xo, Yo;
        int Tip, IdObject, IdKontur, IdLayer, IdNetwork, zBuf, XYCount;
        QByteArray XY;
    };
    std::optional<TStored> Stored(int id)
    {
        TSocketConnection& c = Checker();
        // A local copy for TArg::Ref, which keeps the global id out of the call's reference
        // arguments.
        int model = ActiveObjectId;
        c.Call(QStringLiteral("DoQuery"), {TArg::Ref(id), TArg::Ref(model), 0, 0, 1});
        TClientDataSet ds(QStringLiteral("dspSchema"), &c);
        ds.Open();
        if (ds.IsEmpty())
            return std::nullopt;
        auto i = [&ds](const char* f) { return ds.FieldByName(QString::fromLatin1(f))->AsInteger(); };
        // The values follow the declaration order of TStored. Swapping two of the integers would
        // still compile and would only show as a wrong comparison.
        return TStored {ds.FieldByName(QStringLiteral("Xo"))->AsFloat(),
            ds.FieldByName(QStringLiteral("Yo"))->AsFloat(), i("Tip"), i("IdObject"), i("IdKontur"), i("IdLayer"),
            i("IdNetwork"), i("zBuf"), i("XYCount"), ds.FieldByName(QStringLiteral("XY"))->AsBytes()};
    }

    // A second session, as another user, that looks at the rows directly.
    TSocketConnection& Checker()
    {
        // The session is made on first use and kept for the rest of the test. Its calls are logged
        // under its own user name, so looking at rows does not change the DoQuery counts taken for
        // the client's user.
        if (!fChecker) {
            fServer.AddUser(QStringLiteral("checker"), 99, 2);
            fChecker = fServer.Connect(QStringLiteral("checker"));
            // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that
            // returns a value.
            EXPECT_EQ(TDevServer::Login(*fChecker).Result, 1);
        }
        return *fChecker;
    }

    // A saved line object: its row written by a save from the editor.
    TObjPtr<TRowObj> SavedLine(float xo = 100, float yo = 100)
    {
        TObjPtr<TRowObj> o(new TRowObj);
        o->SetXo(xo);
        o->SetYo(yo);
        o->Pix = {{5, 5}, {10, 20}, {0, 8}};
        // Fast placing saves the new object without opening its passport.
        EditorState.SetOperation(opFastElems);
        SaveRow(*o, true);
        EditorState.SetOperation(opNil);
        EXPECT_TRUE(o->Saved.value_or(false));
        return o;
    }

    // The log grows over the whole test, so callers take a count beforehand and compare the
    // difference.
    int DoQueryCalls(const QString& user)
    {
        const QStringList log = fServer.CallLog(user).split(QLatin1Char(','));
        return int(std::count(log.begin(), log.end(), QStringLiteral("DoQuery")));
    }

    // Members are destroyed in reverse order, so the checker's connection goes before the server
    // it talks to.
    TDevServer fServer;
    std::unique_ptr<TSocketConnection> fChecker;
    TDialogRecorder fBoxes;
};

TEST_F(SchemeObjectTest, NewObjectSavesItsRowAndTakesTheServersId)
{
    const struct
    {
        TOper op;
        int passports;
    } cases[] = {{opNewByPix, 1}, {opFastElems, 0}};
    for (const auto& c : cases) {
        TObjPtr<TRowObj> o(new TRowObj);
        o->SetXo(100);
        o->SetYo(100);
        o->SetzBuf(4242);
        o->Pix = {{5, 5}, {10, 20}, {0, 8}};
        o->SetInEditField(true);
        EditorState.SetModeFlags(TEditModes {emEditor});
        EditorState.SetOperation(c.op);
        EditorState.SetObjType(obLine);
        EditorState.SetCurIndex(3);
        const int calls = DoQueryCalls(kUser);

        SaveRow(*o, true);
        ASSERT_TRUE(o->Saved.value_or(false)) << S(fBoxes.Texts.join(QLatin1Char('|')));
        EXPECT_GT(o->Id(), 0);
        EXPECT_EQ(o->ArrayId(), 3);
        EXPECT_EQ(o->Passports, c.passports) << "the passport opens for a new object except in fast placing";
        EXPECT_FALSE(o->InEdit());
        EXPECT_EQ(EditorState.ObjIndex(), -1);
        EXPECT_EQ(EditorState.ObjId, -1);
        EXPECT_EQ(EditorState.ObjType(), obNil);
        EXPECT_EQ(DoQueryCalls(kUser), calls + 1) << "one DoQuery per save";
        EXPECT_TRUE(fBoxes.Texts.isEmpty());

        // Stored re-based: origin at the top-left of the shape, vertices from (0, 0).
        const auto row = Stored(o->Id());
        ASSERT_TRUE(row.has_value());
        EXPECT_EQ(row->Xo, 100);
        // The Y values 5, 20 and 8 have the minimum 5, which moves into the origin: 100 + 5 = 105.
        // The smallest X is already 0, so Xo stays 100.
        EXPECT_EQ(row->Yo, 105);
        EXPECT_EQ(row->Tip, 6);
        EXPECT_EQ(row->IdObject, 1);
        EXPECT_EQ(row->IdKontur, 4);
        EXPECT_EQ(row->IdLayer, 6);
        EXPECT_EQ(row->IdNetwork, 2);
        EXPECT_EQ(row->zBuf, 4242);
        EXPECT_EQ(row->XYCount, 3);
        EXPECT_EQ(row->XY, EncodeVertices({{5, 0}, {10, 15}, {0, 3}}));
    }
}

TEST_F(SchemeObjectTest, CancelledEditReloadsTheStoredObject)
{
    auto o = SavedLine();
    const int id = o->Id();
    o->SetInEdit(true);
    o->SetXo(1);
    o->SetYo(2);
    // One vertex in place of three, so the size check below proves that the reload replaces the
    // list and does not add to it.
    o->Pix = {{7, 7}};
    o->Cancel();
    EXPECT_EQ(o->Id(), id);
    EXPECT_EQ(o->Xo(), 100);
    EXPECT_EQ(o->Yo(), 105);
    ASSERT_EQ(o->Pix.size(), 3);
    EXPECT_EQ(o->Pix[1].Y, 15.0f);
    EXPECT_FALSE(o->InEdit());
    EXPECT_TRUE(o->IsReady());
    EXPECT_TRUE(fBoxes.Texts.isEmpty());
}

TEST_F(SchemeObjectTest, OriginIsReadBackAsAWholeNumber)
{
    // Written as floating values (the re-basing adds 5 to Y: 24.5), read back rounded, halves
    // to the even neighbour.
    auto o = SavedLine(10.6f, 19.5f);
    // The row keeps the half: 19.5 + 5 = 24.5. Rounding happens on reading, where 24.5 goes to the
    // even 24 and 10.6 to 11.
    EXPECT_EQ(Stored(o->Id())->Yo, 24.5);
    auto back = TObjPtr<TRowObj>(new TRowObj);
    back->SetId(o->Id());
    // Cancel on an object that has nothing but an id serves as a plain load from the server.
    back->Cancel();
    EXPECT_EQ(back->Xo(), 11);
    EXPECT_EQ(back->Yo(), 24);
}

TEST_F(SchemeObjectTest, RefusedRowShowsItsMessageAndStaysInEdit)
{
    auto saved = SavedLine();
    const int id = saved->Id();
    Connect(kReader, 10);

    auto o = TObjPtr<TRowObj>(new TRowObj);
    o->SetId(id);
    o->Cancel(); // loaded from the server
    o->SetInEdit(true);
    o->SetXo(300);
    EditorState.SetModeFlags(TEditModes {emEditor});
    EditorState.ObjId = id;
    EditorState.SetObjType(obLine);
    EditorState.SetCurIndex(2);

    SaveRow(*o, true);
    EXPECT_FALSE(o->Saved.value_or(true));
    EXPECT_EQ(fBoxes.Texts, QStringList {kRowError});
    EXPECT_TRUE(o->InEdit()) << "never shown as saved";
    EXPECT_EQ(EditorState.ObjId, id) << "the edit goes on";
    EXPECT_EQ(EditorState.ObjIndex(), 2);
    EXPECT_EQ(Stored(id)->Xo, 100) << "nothing stored";

    // A new object cannot even get a row in a read-only session.
    auto fresh = TObjPtr<TRowObj>(new TRowObj);
    fresh->Pix = {{0, 0}, {1, 1}};
    // A refusal takes two forms: for a stored row the save ends with a message and a false result,
    // while for a new object the server's error leaves SaveRow as an exception and the id stays
    // -1.
    EXPECT_THROW(SaveRow(*fresh, true), EServerError);
    EXPECT_EQ(fresh->Id(), -1);
}

TEST_F(SchemeObjectTest, FailedVertexWriteAbortsTheSaveWithItsMessage)
{
    auto o = SavedLine();
    const int id = o->Id();
    o->SetInEditField(true);
    o->SetXo(500);
    o->FailVertices = true;
    SaveRow(*o, true);
    EXPECT_FALSE(o->Saved.value_or(true));
    EXPECT_EQ(fBoxes.Texts, QStringList {kVertexError});
    EXPECT_TRUE(o->InEdit());
    // The new Xo of 500 did not reach the server either: a failed vertex write holds back the
    // whole row, not just the blob.
    EXPECT_EQ(Stored(id)->Xo, 100);
}

TEST_F(SchemeObjectTest, DeleteAsksAndSendsCode10)
{
    const struct
    {
        const char* name;
        TDialogAnswer answer;
        bool deleted;
    } cases[] = {{"Да deletes", TDialogAnswer::Yes(), true}, {"Нет keeps", TDialogAnswer::No(), false}};
    for (const auto& c : cases) {
        auto o = SavedLine();
        const int calls = DoQueryCalls(kUser);
        fBoxes.Texts.clear();
        fBoxes.Script = {c.answer};
        EXPECT_EQ(o->DeleteObj(true), c.deleted) << c.name;
        EXPECT_EQ(fBoxes.Texts, QStringList {QStringLiteral("Удаление \"Линия/Полигон\". Продолжить?")}) << c.name;
        EXPECT_EQ(o->IsDeleted(), c.deleted) << c.name;
        // Answering no costs no server call, and the object remains usable with its row in place.
        EXPECT_EQ(DoQueryCalls(kUser), calls + (c.deleted ? 1 : 0)) << c.name;
        EXPECT_EQ(Stored(o->Id()).has_value(), !c.deleted) << c.name;
    }
}

TEST_F(SchemeObjectTest, DeleteWithoutConfirmationCallsTheServerOnce)
{
    auto o = SavedLine();
    const int calls = DoQueryCalls(kUser);
    EXPECT_TRUE(o->DeleteObj(false));
    // The second call returns false without reaching the server, which the count below confirms.
    EXPECT_FALSE(o->DeleteObj(false)) << "already deleted";
    EXPECT_EQ(DoQueryCalls(kUser), calls + 1);
    EXPECT_FALSE(Stored(o->Id()).has_value());
    EXPECT_TRUE(fBoxes.Texts.isEmpty());
}

TEST_F(SchemeObjectTest, SafeDeleteOfAChamberAsksAboutPipesOfOtherNetworksFirst)
{
    const QString networks = QStringLiteral(
        "К данному элементу привязаны трубопроводы в других коммуникационных сетях! Продолжить удаление?");
    const QString deletion = QStringLiteral("Удаление \"Тепловая камера\". Продолжить?");
    const struct
    {
        const char* name;
        bool safeDelete;
        bool foreignPipe;
        QStringList questions;
    } cases[] = {
        {"setting off: only the deletion", false, true, {deletion}},
        {"no pipes of other networks", true, false, {deletion}},
        {"pipes of other networks: two questions", true, true, {networks, deletion}},
    };
    // Each case saves a chamber of its own, so a pipe bound in an earlier case has no bearing on
    // the questions of the next.
    for (const auto& c : cases) {
        TObjPtr<TRowObj> chamber(new TRowObj(obTKam));
        chamber->SetXo(50);
        EditorState.SetOperation(opFastElems);
        SaveRow(*chamber, false);
        ASSERT_TRUE(chamber->Saved.value_or(false));

        TObjPtr<TRowObj> pipe(new TRowObj(obTruba));
        // The active network is 2, so a pipe in network 3 is the foreign one.
        pipe->SetIdNetwork(c.foreignPipe ? 3 : 2);
        pipe->Pix = {{0, 0}, {10, 0}};
        SaveRow(*pipe, true);
        ASSERT_TRUE(pipe->Saved.value_or(false));
        // The pipe's end is bound to the chamber (as the pipe's passport stores it).
        int pid = pipe->Id();
        int model = 1;
        Checker().Call(QStringLiteral("DoQuery"), {TArg::Ref(pid), TArg::Ref(model), 0, 2, 1});
        TClientDataSet ds(QStringLiteral("dspSchema"), &Checker());
        ds.Open();
        ds.Edit();
        // The chamber's id is stored negated: a chamber with id 12 would be written as -12.
        ds.FieldByName(QStringLiteral("Kusel"))->SetAsInteger(-chamber->Id());
        ds.Post();
        ASSERT_EQ(ds.ApplyUpdates(-1), 0);

        ParamSet.SafeDelete = c.safeDelete;
        fBoxes.Texts.clear();
        // Two answers are prepared even where one question is expected. The exact list of texts
        // shows how many were asked, and the assignment drops an answer left over from the
        // previous case.
        fBoxes.Script = {TDialogAnswer::Yes(), TDialogAnswer::Yes()};
        EXPECT_TRUE(chamber->DeleteObj(true)) << c.name;
        EXPECT_EQ(fBoxes.Texts, c.questions) << c.name;
    }
}

} // namespace
