// Sources against the stand-in server: a new source's save writes its row with the active
// network as the request's second value and opens its passport even in fast placement; a row
// loads back as it was stored; each kind's passport checks its data in its own order, the
// reservoir finding its data by the network, and takes the caption back by its own rule; the
// network command selects what the source feeds on the active network.

#include "SchemeServerFixture.h"

#include "platform/remote/ClientDataSet.h"
#include "schemdefs/EditorState.h"
#include "schemdefs/PassportServices.h"
#include "schemdefs/SchemServices.h"
#include "scheme/objects/RowGateway.h"
#include "scheme/objects/Sources.h"
#include "scheme/objects/TKam.h"
#include "shell/ClientDataModul.h"
#include "shell/WaitForm.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

const QString kUser = QStringLiteral("petrov");
constexpr int kModel = 1;
constexpr int kNetwork = 2;
constexpr int kKontur = 4;

class TRecordingPassports : public TRegisteredPassports
{
public:
    bool ShowElementPassport(TElemPassport&) override { return false; }
    bool ShowSourcePassport(TSourcePassport& p) override
    {
        Shown.push_back(p);
        if (Answer)
            Answer(p);
        return true;
    }
    std::vector<TSourcePassport> Shown;
    std::function<void(TSourcePassport&)> Answer;
};

// The arrays as far as the network command uses them; an unselect empties what was selected,
// and whether the wait window showed while selecting is kept.
class TSelectingArrays : public TSelectionArrays
{
public:
    void UnSelectAll() override
    {
        TSelectionArrays::UnSelectAll();
        Selected.clear();
    }
    void SelectFromDataset(TClientDataSet& ds) override
    {
        TSelectionArrays::SelectFromDataset(ds);
        WaitShownWhileSelecting = WaitForm != nullptr;
    }
    bool WaitShownWhileSelecting = false;
};

class TSourcesServerTest : public TSchemeServerTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fServer.Started()) << S(fServer.Error());
        fServer.AddUser(kUser, 21, 2);
        ASSERT_TRUE(fServer.AllowEditing(2, kModel));
        ActiveObjectId = kModel;
        ActiveNetwork = {kNetwork, 0, {}};
        ActiveKontur.Id = kKontur;
        EditorState.Init();
        fDm = fServer.OpenDm(kUser);
        ASSERT_TRUE(fDm);
        // The client works in the model it loaded; sources are named by their network.
        int model = kModel, kontur = 0;
        Dm->SConnection1->Call(QStringLiteral("LoadSchem"), {TArg::Ref(model), 10, 0, 0, TArg::Ref(kontur), 0});
    }

    void TearDown() override
    {
        fDm.reset();
        EditorState.Init();
        ActiveObjectId = -1;
        ActiveNetwork = {};
        ActiveKontur.Id = -1;
    }

    // A new source of 40 x 30 drawn at (105, 205), saved as in fast placement.
    template <typename T> TObjPtr<T> SavedNew(const QString& cap)
    {
        TObjPtr<T> o(new T);
        o->SetXo(100);
        o->SetYo(200);
        o->SetVertexArray({{5, 5}, {45, 5}, {45, 35}, {5, 35}});
        o->SetCaption(cap);
        EditorState.SetOperation(opFastElems);
        SaveRow(*o, true);
        EditorState.SetOperation(opNil);
        return o;
    }

    // A new scheme row of the kind with the given ends and network.
    int NewRow(int tip, int network, int nusel = 0, int kusel = 0)
    {
        int id = -1;
        int model = kModel;
        Dm->cdsSchema->Close();
        TSchemObject::DoQuery(id, model, kKontur, tip, 1);
        Dm->cdsSchema->Close();
        SetRow(id, [&](TClientDataSet& ds) {
            ds.FieldByName(QStringLiteral("Tip"))->SetAsInteger(tip);
            ds.FieldByName(QStringLiteral("IdObject"))->SetAsInteger(kModel);
            ds.FieldByName(QStringLiteral("IdNetwork"))->SetAsInteger(network);
            ds.FieldByName(QStringLiteral("Nusel"))->SetAsInteger(nusel);
            ds.FieldByName(QStringLiteral("Kusel"))->SetAsInteger(kusel);
        });
        return id;
    }

    // The source's regime on a network type: its head and flow row there.
    void AddRegime(int source, int network)
    {
        int id = source;
        Dm->SConnection1->Call(QStringLiteral("IstokNetworkParams"), {TArg::Ref(id), network, 1});
    }

    std::unique_ptr<TDm> fDm;
};

TEST_F(TSourcesServerTest, NewSourcesSaveTheirRowsAndAlwaysAskForTheirPassport)
{
    TRecordingPassports passports;
    TObjPtr<TKotel> kotel = SavedNew<TKotel>(QStringLiteral("Котельная №1"));
    TObjPtr<TCTP> ctp = SavedNew<TCTP>(QStringLiteral("ЦТП-3"));
    TObjPtr<TPNS> pns = SavedNew<TPNS>(QStringLiteral("ПНС-1"));
    TObjPtr<TReservuar> rez = SavedNew<TReservuar>(QStringLiteral("РЧВ-1"));

    // Each passport request ran (fast placement or not) and found its data: a source just drawn
    // has no regime on any network yet, and its passport is where its networks are ticked.
    EXPECT_TRUE(fBoxes.Texts.isEmpty()) << S(fBoxes.Texts.join(QLatin1Char('|')));
    ASSERT_EQ(passports.Shown.size(), 4u);
    const TSourcePassport::TKind kinds[] = {TSourcePassport::TKind::IstKotelDat, TSourcePassport::TKind::CTP,
        TSourcePassport::TKind::PNSDat, TSourcePassport::TKind::HydroRezervWhater};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(passports.Shown[i].Kind, kinds[i]) << i;
    EXPECT_EQ(EditorState.ObjId, -1);
    EXPECT_EQ(EditorState.ObjType(), obNil);

    struct
    {
        TIstok* o;
        int tip, vid, network;
        QString cod;
    } want[] = {
        {kotel.get(), 71, 1, 0, QStringLiteral("Котельная №1")},
        {ctp.get(), 72, 2, 0, QStringLiteral("ЦТП-3")},
        {pns.get(), 73, 3, kNetwork, QStringLiteral("ПНС-1")},
        {rez.get(), 74, 4, kNetwork, QStringLiteral("РЧВ-1")},
    };
    for (const auto& w : want) {
        SCOPED_TRACE(S(w.cod));
        ASSERT_GT(w.o->Id(), 0);
        EXPECT_FALSE(w.o->InEdit());
        // The origin moved onto the outline's corner; the vertices start at (0, 0).
        EXPECT_EQ(w.o->Xo(), 105.0f);
        EXPECT_EQ(w.o->Yo(), 205.0f);
        TClientDataSet& ds = Row(w.o->Id());
        ASSERT_FALSE(ds.IsEmpty());
        EXPECT_EQ(ds.FieldByName(QStringLiteral("Tip"))->AsInteger(), w.tip);
        EXPECT_EQ(ds.FieldByName(QStringLiteral("Vid"))->AsInteger(), w.vid);
        EXPECT_EQ(ds.FieldByName(QStringLiteral("IdNetwork"))->AsInteger(), w.network);
        EXPECT_EQ(ds.FieldByName(QStringLiteral("IdObject"))->AsInteger(), kModel);
        EXPECT_EQ(ds.FieldByName(QStringLiteral("IdKontur"))->AsInteger(), kKontur);
        EXPECT_EQ(ds.FieldByName(QStringLiteral("Cod"))->AsString(), w.cod);
        EXPECT_EQ(ds.FieldByName(QStringLiteral("Xo"))->AsFloat(), 105.0);
        EXPECT_EQ(ds.FieldByName(QStringLiteral("Yo"))->AsFloat(), 205.0);
        // The caption (0, -5) from the old origin stays where it was.
        EXPECT_EQ(ds.FieldByName(QStringLiteral("Xcap"))->AsFloat(), -5.0);
        EXPECT_EQ(ds.FieldByName(QStringLiteral("Ycap"))->AsFloat(), -10.0);
        EXPECT_EQ(ds.FieldByName(QStringLiteral("XYCount"))->AsInteger(), 4);
        ds.Close();
    }
}

TEST_F(TSourcesServerTest, StoredRowLoadsBackAsItIs)
{
    TRecordingPassports passports;
    TObjPtr<TReservuar> saved = SavedNew<TReservuar>(QStringLiteral("РЧВ-2"));
    const int id = saved->Id();
    SetRow(id, [](TClientDataSet& ds) {
        ds.FieldByName(QStringLiteral("IdNetwork"))->SetAsInteger(-1); // no single network
        ds.FieldByName(QStringLiteral("Xcap"))->SetAsFloat(7.6);
        ds.FieldByName(QStringLiteral("Ycap"))->SetAsFloat(-2.5);
        ds.FieldByName(QStringLiteral("CapAng"))->SetAsInteger(90);
        ds.FieldByName(QStringLiteral("IsCapVisible"))->SetAsBoolean(false);
        ds.FieldByName(QStringLiteral("IdLayer"))->SetAsInteger(3);
        ds.FieldByName(QStringLiteral("zBuf"))->SetAsInteger(120);
    });

    TObjPtr<TReservuar> loaded(new TReservuar);
    TClientDataSet& ds = Row(id);
    LoadRow(*loaded, ds);
    ds.Close();
    EXPECT_EQ(loaded->Id(), id);
    EXPECT_EQ(loaded->IdNetwork(), -1);
    EXPECT_EQ(loaded->GetxCap(), 8.0); // whole numbers, halves to even
    EXPECT_EQ(loaded->GetyCap(), -2.0);
    EXPECT_EQ(loaded->GetCapAngle(), 90);
    EXPECT_FALSE(loaded->CapVis());
    EXPECT_EQ(loaded->GetCaption(), QStringLiteral("РЧВ-2"));
    EXPECT_EQ(loaded->IdKontur(), kKontur);
    EXPECT_EQ(loaded->IdLayer(), 3);
    EXPECT_EQ(loaded->zBuf(), 120);
    EXPECT_EQ(loaded->IstokType(), 4);
    EXPECT_EQ(loaded->Xo(), 105.0f);
    ASSERT_EQ(loaded->PixCount(), 4);
    EXPECT_EQ(loaded->GetRVertex(2).X, 40.0f);
    EXPECT_EQ(loaded->GetRVertex(2).Y, 30.0f);
    EXPECT_TRUE(loaded->IsReady());
}

TEST_F(TSourcesServerTest, PassportsFindTheirDataAndTakeTheCaptionBack)
{
    TRecordingPassports passports;
    TObjPtr<TKotel> kotel = SavedNew<TKotel>(QStringLiteral("К-1"));
    TObjPtr<TCTP> ctp = SavedNew<TCTP>(QStringLiteral("ЦТП-1"));
    TObjPtr<TPNS> pns = SavedNew<TPNS>(QStringLiteral("ПНС-1"));
    TObjPtr<TReservuar> rez = SavedNew<TReservuar>(QStringLiteral("РЧВ-1"));
    for (TIstok* o : std::initializer_list<TIstok*> {kotel.get(), ctp.get(), pns.get(), rez.get()})
        AddRegime(o->Id(), kNetwork);
    fBoxes.Texts.clear();
    passports.Shown.clear();

    // Another model: the reservoir is asked for with the network and still finds its data; a
    // boiler house is asked for with the model and does not.
    ActiveObjectId = 99;
    passports.Answer = [](TSourcePassport& p) {
        p.ModalResult = 2;
        p.CapVis = false;
        p.NameEdit += QStringLiteral("а");
    };
    rez->GetInfo();
    kotel->GetInfo();
    EXPECT_EQ(fBoxes.Texts, QStringList({QStringLiteral("Не удалось найти данные по Источнику (Схема)")}));
    ASSERT_EQ(passports.Shown.size(), 1u);
    EXPECT_EQ(passports.Shown[0].Kind, TSourcePassport::TKind::HydroRezervWhater);
    EXPECT_EQ(passports.Shown[0].CurrObjId, rez->Id());
    EXPECT_EQ(passports.Shown[0].IdKontur, kKontur);
    // Whatever result the form closed with, the reservoir takes the name and visibility back.
    EXPECT_EQ(rez->GetCaption(), QStringLiteral("РЧВ-1а"));
    EXPECT_FALSE(rez->CapVis());
    ActiveObjectId = kModel;

    // The CTP takes them back only when its passport closed with OK.
    passports.Shown.clear();
    ctp->GetInfo();
    EXPECT_EQ(ctp->GetCaption(), QStringLiteral("ЦТП-1"));
    EXPECT_TRUE(ctp->CapVis());
    passports.Answer = [](TSourcePassport& p) {
        p.ModalResult = 1;
        p.CapVis = false;
        p.NameEdit += QStringLiteral("б");
    };
    ctp->GetInfo();
    EXPECT_EQ(ctp->GetCaption(), QStringLiteral("ЦТП-1б"));
    EXPECT_FALSE(ctp->CapVis());
    pns->GetInfo();
    kotel->GetInfo();

    ASSERT_EQ(passports.Shown.size(), 4u);
    const TSourcePassport& c = passports.Shown[0];
    EXPECT_EQ(c.Kind, TSourcePassport::TKind::CTP);
    EXPECT_EQ(c.Tag, 2);
    EXPECT_EQ(c.NameEdit, QStringLiteral("ЦТП-1")); // as the caller set it; the form left it
    EXPECT_EQ(passports.Shown[2].Kind, TSourcePassport::TKind::PNSDat);
    EXPECT_EQ(passports.Shown[2].IdObject, kModel);
    EXPECT_EQ(passports.Shown[3].Kind, TSourcePassport::TKind::IstKotelDat);
    EXPECT_EQ(passports.Shown[3].CurrObjId, kotel->Id());
    EXPECT_EQ(kotel->GetCaption(), QStringLiteral("К-1б"));

    EXPECT_EQ(fBoxes.Texts.size(), 1);
    EXPECT_EQ(EditorState.ObjId, -1);
    for (TClientDataSet* ds : {Dm->cdsSchema, Dm->cdsPotrSystem, Dm->cdsPotrInfo, Dm->cdsUchastki})
        EXPECT_FALSE(ds->Active());
}

TEST_F(TSourcesServerTest, NetworkCommandSelectsWhatTheSourceFeeds)
{
    TRecordingPassports passports;
    TSelectingArrays arrays;
    TObjPtr<TKotel> kotel = SavedNew<TKotel>(QStringLiteral("К-7"));
    const int k = kotel->Id();
    const int tk = NewRow(3, 0);
    const int usel = NewRow(4, kNetwork);
    const int far1 = NewRow(4, kNetwork);
    const int far2 = NewRow(4, kNetwork);
    const int p1 = NewRow(2, kNetwork, k, tk);
    const int p2 = NewRow(2, kNetwork, tk, -usel); // an outlet end counts by its object
    NewRow(2, kNetwork + 1, k, far1); // another network's pipe from the source
    NewRow(2, kNetwork, far1, far2); // not reached
    fBoxes.Texts.clear(); // the new source's passport request

    kotel->ShowNet();
    EXPECT_TRUE(fBoxes.Texts.isEmpty()) << S(fBoxes.Texts.join(QLatin1Char('|')));
    EXPECT_EQ(arrays.Unselects, 1);
    const std::vector<std::pair<int, int>> want = {{2, p1}, {3, tk}, {2, p2}, {4, usel}};
    EXPECT_EQ(arrays.Selected, want);
    EXPECT_TRUE(arrays.WaitShownWhileSelecting);
    EXPECT_EQ(WaitForm, nullptr);
    EXPECT_EQ(ActiveNetwork.Id, kNetwork);

    // A source that feeds nothing on the network selects nothing.
    ActiveNetwork.Id = kNetwork + 5;
    kotel->ShowNet();
    EXPECT_EQ(arrays.Unselects, 2);
    EXPECT_TRUE(arrays.Selected.empty());
    EXPECT_EQ(WaitForm, nullptr);
}

} // namespace
