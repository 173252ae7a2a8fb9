// Consumers against the stand-in server: a new consumer's save writes its row (never its
// caption text) and opens its passport even while elements are placed fast; the passport
// request finds the consumer's data or ends with its message, and on OK the caption is built
// from the address record or the consumer's numbers as the caption setting says; a cut drawn
// in a scheme window splits the consumer into two stored consumers, the copy with the
// original's systems; a refused write is never taken as stored.

#include "SchemeServerFixture.h"

#include "platform/remote/ClientDataSet.h"
#include "schemdefs/EditorState.h"
#include "schemdefs/PassportServices.h"
#include "scheme/objects/Potreb.h"
#include "scheme/objects/RowGateway.h"
#include "scheme/objects/SchemRow.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <QObject>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

const QString kUser = QStringLiteral("petrov");
const QString kReader = QStringLiteral("sidorov");
const QList<TRealPoint> kSquare {{0, 0}, {40, 0}, {40, 40}, {0, 40}};

// Turns points into float pairs, which gtest can compare as whole lists. The comparison is exact,
// with no tolerance, so outlines in these tests keep to coordinates a float holds exactly, such as
// 20 or 40.
QList<QPair<float, float>> Pairs(const QList<TRealPoint>& pts)
{
    QList<QPair<float, float>> out;
    for (const TRealPoint& p : pts)
        out.append({p.X, p.Y});
    return out;
}

using TPotrPtr = TObjPtr<TPotreb>;

// Stands in for the passport dialogs: it records each consumer request and lets a test play the
// user. The tests only declare one and never hand it over, so registration rests with the base
// class and the object's lifetime decides which requests it sees.
class TRecordingPassports : public TRegisteredPassports
{
public:
    bool ShowElementPassport(TElemPassport&) override { return false; }
    bool ShowConsumerPassport(TConsumerPassport& p) override
    {
        // The copy is taken before Answer runs, so Shown keeps the request as the program made it,
        // without the changes the simulated user makes to p.
        Shown.push_back(p);
        if (Answer)
            Answer(p);
        // True even when Answer plays a Cancel: the user's choice travels in ModalResult, not in
        // the return value.
        return true;
    }
    std::vector<TConsumerPassport> Shown;
    // May be left empty; the passport then goes back just as it came.
    std::function<void(TConsumerPassport&)> Answer;
};

// One scheme window at a zoom and scroll position, recording what the cut asks of it.
class TWindow : public QObject, public ISchemWindow
{
public:
    QObject* WindowObject() override { return this; }
    int Scale() const override { return ScalePct; }
    // The percent scale as a factor: 200 gives 2.0.
    float dScale() const override { return ScalePct / 100.0f; }
    int HorzPos() const override { return Horz; }
    int VertPos() const override { return Vert; }
    TIntRect ClipR() const override { return {0, 0, 400, 400}; }
    void Invalidate(const TIntRect&, bool) override {}
    void UpdateNow() override {}
    QImage* BackBuffer() override { return nullptr; }
    void ShowArea(const TIntRect&) override {}
    int FontDpi() const override { return 96; }
    void SetCursor(Qt::CursorShape) override {}
    TDevideLine& DevideLine() override { return Line; }
    void DrawDevideLine(int X1, int Y1, int X2, int Y2) override { Drawn.push_back({X1, Y1, X2, Y2}); }
    void PopupZBufMenu(int, TObjType) override {}
    void SetCopyPasteMenuTag(int tag) override { MenuTag = tag; }

    int ScalePct = 100;
    int Horz = 0;
    int Vert = 0;
    TDevideLine Line;
    std::vector<TDevideLine> Drawn;
    // Starts at a value the cut does not set, so the 0 expected after a cut proves that the call
    // was made.
    int MenuTag = -1;
};

// The consumer array and the other services the consumer reaches.
class TServices : public ISchemWindows, public ISchemArrays, public ISchemEditorTools
{
public:
    // One object answers for three services. As a fixture member it is registered before SetUp
    // runs and withdrawn after TearDown.
    TServices()
    {
        RegisterService<ISchemWindows>(this);
        RegisterService<ISchemArrays>(this);
        RegisterService<ISchemEditorTools>(this);
    }
    // The services are withdrawn first, so that nothing can reach this array through them while
    // its consumers are being killed; a later test would otherwise find a pointer to a destroyed
    // object.
    ~TServices() override
    {
        RegisterService<ISchemWindows>(nullptr);
        RegisterService<ISchemArrays>(nullptr);
        RegisterService<ISchemEditorTools>(nullptr);
        for (TSchemObject* o : Potrebs)
            o->KillMe();
    }

    QList<ISchemWindow*> OpenWindows() override { return {&Window}; }
    ISchemWindow* SchemForm() override { return &Window; }
    void UpdateSchemWindows() override {}
    bool IsLayerVisible(int) override { return true; }
    bool IsLayerUnlocked(int) override { return true; }

    // Searches by type and stored id, not by array position. It finds only consumers made through
    // AddObject: the ones a test creates itself are held by their TPotrPtr and are not in Potrebs.
    TSchemObject* FindObject(TObjType type, int id) override
    {
        for (TSchemObject* o : Potrebs)
            if (o->ObjType() == type && o->Id() == id)
                return o;
        return nullptr;
    }
    void FillOpersAll() override {}
    void LoadObjectsInfo(const QString&) override {}
    void RefreshSchemForms() override {}
    TDependsArr FindDepends(const TSchemObject&) override { return {}; }
    TSchemObject* DependLine(const TDepend&) override { return nullptr; }
    void MoveDependVertex(const TDepend&, double, double) override {}
    bool FindNearObject(TObjType, int, float&, float&, float, float) override { return false; }
    // Supports consumers alone and gives null for other types. The array id is the index the new
    // consumer is about to take, so the first gets 0; it must be read before the append. The array
    // keeps the pointer until the destructor kills it.
    TSchemObject* AddObject(TObjType type) override
    {
        if (type != obPotr)
            return nullptr;
        auto* p = new TPotreb;
        p->SetArrayId(int(Potrebs.size()));
        Potrebs.append(p);
        return p;
    }

    void PaletteUpdateStatus() override {}
    void PaletteShowAngle(double) override {}
    void PaletteShowCaptionOffsets(int, int) override {}
    void SetStatusPanel2(const QString&) override {}
    bool GroupOperationsPending() override { return false; }
    QString ElemsToJson(const TDependsArr&) override { return {}; }
    bool RouteBuildingOn() override { return false; }
    // Counted rather than flagged, so a test can tell one end of editing from two.
    void PaletteEndObjectEdit() override { ++EditsEnded; }

    TWindow Window;
    QList<TPotreb*> Potrebs;
    int EditsEnded = 0;
};

class PotrebServerTest : public TSchemeServerTest
{
protected:
    void SetUp() override
    {
        // The server must be up, with its users and editing permission in place, before Open
        // connects as one of them.
        ASSERT_TRUE(fServer.Started()) << S(fServer.Error());
        fServer.AddUser(kUser, 21, 2);
        // The user added with the extra argument is the one whose writes the refusal test expects
        // the server to turn down.
        fServer.AddUser(kReader, 22, 2, true);
        ASSERT_TRUE(fServer.AllowEditing(2));
        ActiveObjectId = 1;
        ActiveNetwork = {2, 0, {}};
        ActiveKontur.Id = 4;
        EditorState.Init();
        // ParamSet is global and outlives a test, so the settings the captions and heirs depend on
        // are set afresh each time.
        ParamSet.ViewObj.PotrNameType = 0;
        ParamSet.CaptionDeviders = {};
        ParamSet.DoChilds = false;
        Open(kUser, 1);
    }

    void TearDown() override
    {
        CloseAndReset();
        ParamSet.ViewObj.PotrNameType = 0;
    }

    // A consumer saved as a new one at (100, 100) with a square outline, passport answered
    // with Cancel.
    TPotrPtr SavedNew()
    {
        // Lives only for this save. A test that wants to watch later passports declares its own
        // recorder after calling SavedNew.
        TRecordingPassports passports;
        TPotrPtr p(new TPotreb);
        p->SetXo(100);
        p->SetYo(100);
        p->SetIdKontur(4);
        p->SetIdNetwork(2);
        p->SetVertexArray(kSquare);
        p->SetIsReady(true);
        EditorState.SetOperation(opFastElems);
        SaveRow(*p, false);
        // The operation is global state; put back so that what the test does next does not run as
        // fast placing.
        EditorState.SetOperation(opNil);
        return p;
    }

    TServices fServices;
};

TEST_F(PotrebServerTest, NewConsumerStoresItsRowAndOpensItsPassportEvenWhenPlacedFast)
{
    TRecordingPassports passports;
    TPotrPtr p(new TPotreb);
    p->SetXo(100);
    p->SetYo(100);
    p->SetIdKontur(4);
    p->SetIdNetwork(2);
    p->SetVertexArray(kSquare);
    p->SetxCap(5);
    p->SetyCap(-6);
    EditorState.SetOperation(opFastElems);
    SaveRow(*p, false);
    EditorState.SetOperation(opNil);

    EXPECT_TRUE(fBoxes.Texts.isEmpty()) << S(fBoxes.Texts.join(QLatin1Char('|')));
    ASSERT_GT(p->Id(), 0);
    ASSERT_EQ(passports.Shown.size(), 1u);
    const TConsumerPassport& shown = passports.Shown[0];
    EXPECT_EQ(shown.Kind, TConsumerPassport::TKind::Potr);
    EXPECT_EQ(shown.Tag, 2);
    EXPECT_EQ(shown.CurrObjId, p->Id());
    EXPECT_EQ(shown.IdKontur, 4);
    EXPECT_EQ(EditorState.ObjId, -1);
    EXPECT_FALSE(p->InEdit());

    TClientDataSet& ds = Row(p->Id());
    ASSERT_FALSE(ds.IsEmpty());
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Tip"))->AsInteger(), 1);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("IdObject"))->AsInteger(), 1);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("IdKontur"))->AsInteger(), 4);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("IdNetwork"))->AsInteger(), 2);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Xo"))->AsFloat(), 100.0);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Xcap"))->AsFloat(), 5.0);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Ycap"))->AsFloat(), -6.0);
    // Vertices are stored relative to the consumer's position: with Xo at 100 the square is still
    // written as 0 to 40, not 100 to 140.
    EXPECT_EQ(Pairs(ReadVertexFields(ds)), Pairs(kSquare));
    // The caption is derived, never written.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Cod"))->AsString(), QString());
    ds.Close();
}

TEST_F(PotrebServerTest, PassportCaptionComesFromTheAddressOrTheConsumersNumbers)
{
    TPotrPtr p = SavedNew();
    ASSERT_GT(p->Id(), 0);
    // The address parts are street (short and full), 7, an empty one and 2. The expected captions
    // show how they join: the short street loses its outer spaces, the empty part leaves no extra
    // comma, and the entrance number ends the text, giving street,7,2,3.
    const int address = fServer
                            .Hook(QStringLiteral("Test_AddAddress"),
                                {QStringLiteral(" ул. Лесная "), QStringLiteral("улица Лесная"), QStringLiteral("7"),
                                    QString(), QStringLiteral("2")})
                            .ToInt();
    ASSERT_GT(address, 0);
    SetRow(p->Id(), [](TClientDataSet& ds) {
        // The spaces matter to the cases below: the entrance number appears in captions trimmed to
        // 3, while the subscriber number keeps its spaces.
        ds.FieldByName(QStringLiteral("VvodNumber"))->SetAsString(QStringLiteral(" 3 "));
        ds.FieldByName(QStringLiteral("AbonNumber"))->SetAsString(QStringLiteral(" Л-5 "));
    });

    TRecordingPassports passports;
    struct
    {
        const char* name;
        // Setting 0 takes the short street name, 1 the full one and 2 the subscriber number;
        // modalResult 1 is OK. The cases share one consumer and run in order: the last would give
        // the street caption if it were accepted, so finding the subscriber number left by the
        // case before it proves that nothing was taken over.
        int setting, idAddress, modalResult;
        QString want;
    } cases[] = {
        {"short street name", 0, address, 1, QStringLiteral("ул. Лесная,7,2,3")},
        {"full street name", 1, address, 1, QStringLiteral("улица Лесная,7,2,3")},
        {"no address: entrance number", 0, 0, 1, QStringLiteral("3")},
        {"an address the directory lacks: entrance number", 1, address + 100, 1, QStringLiteral("3")},
        {"subscriber number", 2, address, 1, QStringLiteral(" Л-5 ")},
        {"closed without OK: caption kept", 0, address, 2, QStringLiteral(" Л-5 ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ParamSet.ViewObj.PotrNameType = c.setting;
        passports.Answer = [&](TConsumerPassport& r) {
            EXPECT_EQ(EditorState.ObjId, p->Id()); // the consumer is current while it is open
            r.ModalResult = c.modalResult;
            r.IdAddress = c.idAddress;
            r.CapVis = false;
        };
        // Reset before each round because the answer turns it off. Afterwards it shows whether the
        // answer was applied: false after OK, still true after a close without OK.
        p->SetCapVis(true);
        p->GetInfo();
        EXPECT_EQ(S(p->GetCaption()), S(c.want));
        EXPECT_EQ(p->CapVis(), c.modalResult != 1);
        EXPECT_EQ(EditorState.ObjId, -1);
        EXPECT_FALSE(Dm->cdsPotrInfo->Active());
    }
    EXPECT_TRUE(fBoxes.Texts.isEmpty()) << S(fBoxes.Texts.join(QLatin1Char('|')));

    // The passport of each network kind; none for a kind the client does not know.
    struct
    {
        // The network's base picks the passport kind. The hydro and drain passports are also given
        // the current model's id, 1 here; the other two get -1.
        int base;
        TConsumerPassport::TKind kind;
        int tag, idObject;
    } kinds[] = {{-1, TConsumerPassport::TKind::PotrGlobal, 2, -1}, {1, TConsumerPassport::TKind::Potr, 2, -1},
        {2, TConsumerPassport::TKind::PotrHydro, 2, 1}, {3, TConsumerPassport::TKind::PotrDrain, 0, 1}};
    // From here on only the requests matter, so the last case's answer must not run again for
    // them.
    passports.Answer = nullptr;
    for (const auto& k : kinds) {
        // Emptied each round, so that a size of one means this call opened exactly one passport.
        passports.Shown.clear();
        ActiveNetwork.Base = k.base;
        p->GetInfo();
        ASSERT_EQ(passports.Shown.size(), 1u);
        EXPECT_EQ(passports.Shown[0].Kind, k.kind);
        EXPECT_EQ(passports.Shown[0].Tag, k.tag);
        EXPECT_EQ(passports.Shown[0].IdObject, k.idObject);
    }
    passports.Shown.clear();
    ActiveNetwork.Base = 7;
    p->GetInfo();
    EXPECT_TRUE(passports.Shown.empty());

    // A consumer the model does not have: the message, no passport.
    TPotrPtr stranger(new TPotreb);
    stranger->SetId(p->Id() + 1000);
    stranger->GetInfo();
    // The boxes were empty before the kinds were tried, so this exact list also proves that the
    // unknown base 7 was passed over without a message.
    EXPECT_EQ(fBoxes.Texts, QStringList {QStringLiteral("Данные по потребителю Потреб. не найдены!")});
    EXPECT_TRUE(passports.Shown.empty());
    EXPECT_EQ(EditorState.ObjId, -1);
}

TEST_F(PotrebServerTest, CutSplitsTheConsumerIntoTwoStoredConsumers)
{
    TPotrPtr p = SavedNew();
    ASSERT_GT(p->Id(), 0);
    // Given to the original before the cut, so that the copy has a system to take over.
    ASSERT_GT(fServer.Hook(QStringLiteral("Test_AddPotrSystem"), {p->Id(), 1, QStringLiteral("Отопление")}).ToInt(), 0);

    // The cut mode of the editor; the line drawn at zoom 200 % with the window scrolled by
    // (100, 100) pixels runs over x = 20 of the consumer, from y = -5 to y = 45.
    EditorState.SetModeFlags(TEditModes {emEditor});
    EditorState.SetObjType(obPotr);
    EditorState.SetCurIndex(0);
    EditorState.ObjId = p->Id();
    p->SetInEdit(true);
    p->SetObjMode(omDevide);
    TWindow& w = fServices.Window;
    w.ScalePct = 200;
    w.Horz = 100;
    w.Vert = 100;
    // A scheme coordinate is (pixel + scroll) / scale. For x, (140 + 100) / 2 = 120, less Xo 100
    // leaves 20; for y, (90 + 100) / 2 = 95 and (190 + 100) / 2 = 145, which are -5 and 45. The
    // line thus overshoots the outline at both ends and crosses its edges at y = 0 and y = 40.
    w.Line = {140, 90, 140, 190};
    p->DoLButtonUp(&w);

    EXPECT_EQ(fBoxes.Texts, QStringList {QStringLiteral("Деление потребителя. Продолжить?")});
    ASSERT_EQ(w.Drawn.size(), 1u); // the line erased
    EXPECT_EQ(w.Drawn[0].fXpos, 140);
    EXPECT_EQ(w.Drawn[0].fYposOld, 190);
    EXPECT_EQ(w.MenuTag, 0);
    EXPECT_EQ(fServices.EditsEnded, 1);
    EXPECT_FALSE(p->InEdit());
    EXPECT_EQ(EditorState.ObjId, -1);
    EXPECT_EQ(EditorState.ObjIndex(), -1);

    // The consumer keeps the part before the cut; the copy, the part after it, re-based.
    EXPECT_EQ(Pairs(p->Pix()), (QList<QPair<float, float>> {{0, 0}, {20, 0}, {20, 40}, {0, 40}}));
    // The original is not in this array, so the single entry is the copy.
    ASSERT_EQ(fServices.Potrebs.size(), 1);
    TPotreb* copy = fServices.Potrebs[0];
    ASSERT_GT(copy->Id(), p->Id());
    EXPECT_FALSE(copy->InEdit());
    // The copy's origin moves to the cut, 100 + 20 = 120, and its part from x = 20 to 40 becomes 0
    // to 20. That is why both halves have the same vertex list.
    EXPECT_EQ(copy->Xo(), 120.0f);
    EXPECT_EQ(Pairs(copy->Pix()), (QList<QPair<float, float>> {{0, 0}, {20, 0}, {20, 40}, {0, 40}}));

    // Both are stored so; the copy in the same model, contour and network, with the systems.
    struct
    {
        int id;
        double xo;
    } rows[] = {{p->Id(), 100}, {copy->Id(), 120}};
    // Read back from the server, since a cut made only in memory would pass the checks above.
    for (const auto& r : rows) {
        TClientDataSet& ds = Row(r.id);
        ASSERT_FALSE(ds.IsEmpty());
        EXPECT_EQ(ds.FieldByName(QStringLiteral("Tip"))->AsInteger(), 1);
        EXPECT_EQ(ds.FieldByName(QStringLiteral("IdKontur"))->AsInteger(), 4);
        EXPECT_EQ(ds.FieldByName(QStringLiteral("IdNetwork"))->AsInteger(), 2);
        EXPECT_EQ(ds.FieldByName(QStringLiteral("Xo"))->AsFloat(), r.xo);
        EXPECT_EQ(Pairs(ReadVertexFields(ds)), (QList<QPair<float, float>> {{0, 0}, {20, 0}, {20, 40}, {0, 40}}));
        ds.Close();
    }
    // Closed first and opened again after DoQuery, so that the record counted is read anew for the
    // copy's id.
    Dm->cdsPotrSystem->Close();
    int copyId = copy->Id();
    TSchemObject::DoQuery(copyId, ActiveObjectId, 4, 0, 201);
    Dm->cdsPotrSystem->Open();
    ASSERT_EQ(Dm->cdsPotrSystem->RecordCount(), 1);
    EXPECT_EQ(Dm->cdsPotrSystem->FieldByName(QStringLiteral("Caption"))->AsString(), QStringLiteral("Отопление"));
    Dm->cdsPotrSystem->Close();
}

TEST_F(PotrebServerTest, RefusedWritesAreNeverTakenAsStored)
{
    // Must be saved under the first user: the reader opened below could not create the row.
    TPotrPtr p = SavedNew();
    ASSERT_GT(p->Id(), 0);
    const int id = p->Id();
    Open(kReader, 10);

    // The row refused: the message, the consumer left in edit as it was.
    p->SetInEdit(true);
    // A triangle, so that its wrongful storing would show in the last check as something other
    // than the square.
    p->SetVertexArray({{0, 0}, {10, 0}, {10, 10}});
    SaveRow(*p, false);
    EXPECT_EQ(fBoxes.Texts, QStringList {QStringLiteral("Проблемы при записи потребителя -> Потреб.")});
    EXPECT_TRUE(p->InEdit());

    // The copy refused: the whole outline comes back, the edit ends, the error passes on.
    fBoxes.Texts.clear();
    p->SetVertexArray(kSquare);
    p->SetObjMode(omDevide);
    // Devide takes scheme coordinates: these are the ones the window line of the cut test works
    // out to, so the cut again falls at x = 20 of the consumer.
    EXPECT_ANY_THROW(p->Devide(120, 95, 120, 145, 0, 0));
    EXPECT_EQ(Pairs(p->Pix()), Pairs(kSquare));
    EXPECT_FALSE(p->InEdit());
    // One in total: the refused save above did not end the edit, the failed cut did.
    EXPECT_EQ(fServices.EditsEnded, 1);
    // Entries get here only through AddObject and no service call removes them, so the refused
    // copy never reached the array.
    EXPECT_TRUE(fServices.Potrebs.isEmpty());

    // The server still holds the square.
    Open(kUser, 1);
    TClientDataSet& ds = Row(id);
    EXPECT_EQ(Pairs(ReadVertexFields(ds)), Pairs(kSquare));
    ds.Close();
}

TEST_F(PotrebServerTest, NewConsumerInAllNetworksGetsItsHeirsOnRequest)
{
    // The demo directories hold four network types.
    TDevServer demo(TDevServer::TOptions {5000, {QStringLiteral("--demo")}});
    ASSERT_TRUE(demo.Started()) << S(demo.Error());
    demo.AddUser(kUser, 21, 2);
    ASSERT_TRUE(demo.AllowEditing(2));
    Open(demo, kUser, 1);
    ActiveNetwork = {0, -1, {}};
    ParamSet.DoChilds = true;
    TRecordingPassports passports;
    fBoxes.Script = {TDialogAnswer::Yes()};

    TPotrPtr p(new TPotreb);
    p->SetXo(100);
    p->SetYo(100);
    p->SetIdKontur(4);
    p->SetIdNetwork(2);
    p->SetVertexArray(kSquare);
    SaveRow(*p, false);
    // Turned off before the first ASSERT, which would leave the test at once on failure and skip a
    // later reset.
    ParamSet.DoChilds = false;

    ASSERT_GT(p->Id(), 0);
    ASSERT_EQ(passports.Shown.size(), 1u);
    EXPECT_EQ(passports.Shown[0].Kind, TConsumerPassport::TKind::PotrGlobal);
    EXPECT_EQ(fBoxes.Texts, QStringList {QStringLiteral("Создать наследников во всех типах сетей?")});
    // One heir in each other network, read from the server.
    ASSERT_EQ(fServices.Potrebs.size(), 3);
    QList<int> networks;
    for (TPotreb* heir : fServices.Potrebs) {
        EXPECT_GT(heir->Id(), p->Id());
        EXPECT_EQ(Pairs(heir->Pix()), Pairs(kSquare));
        networks << heir->IdNetwork();
    }
    // Four network types less the consumer's own, 2. The list is compared in the order the heirs
    // were added.
    EXPECT_EQ(networks, (QList<int> {1, 3, 4}));
    // The demo server is local to this test and goes before TearDown runs, so the client
    // disconnects while it is still there.
    Close();
}

} // namespace
