// Heat chambers and nodes against the stand-in server: a new object's save takes the server's
// id and writes its row (a chamber always without a network), loading applies the chamber
// type's fields with their limits, and the passport request finds the object's data by its
// id and passport code or ends with the kind's message; a chosen type the directory does not
// know leaves the chamber's look as it was.

#include "SchemeServerFixture.h"

#include "platform/remote/ClientDataSet.h"
#include "schemdefs/EditorState.h"
#include "schemdefs/PassportServices.h"
#include "scheme/objects/RowGateway.h"
#include "scheme/objects/TKam.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

const QString kUser = QStringLiteral("ivanov");

// Stands in for the passport window. The test only declares an instance and hands it to nothing,
// yet GetInfo reaches it, so it must be alive before the first request.
class TRecordingPassports : public TRegisteredPassports
{
public:
    bool ShowElementPassport(TElemPassport& p) override
    {
        // The copy is taken before Answer runs, so Shown keeps each request as it arrived and not
        // as the answer changed it.
        Shown.push_back(p);
        // Answer is optional; calling an empty std::function would throw.
        if (Answer)
            Answer(p);
        return true;
    }
    std::vector<TElemPassport> Shown;
    std::function<void(TElemPassport&)> Answer;
};

class TKamServerTest : public TSchemeServerTest
{
protected:
    void SetUp() override { OpenInModel1(kUser, 2); }

    void TearDown() override { CloseAndReset(); }
};

TEST_F(TKamServerTest, NewObjectsSaveTheirRowsAndTakeTheServersId)
{
    TObjPtr<TTKam> kam = SavedNew<TTKam>(QStringLiteral("ТК-7"));
    TObjPtr<TUsel> usel = SavedNew<TUsel>(QStringLiteral("У-3"));
    EXPECT_TRUE(fBoxes.Texts.isEmpty()) << S(fBoxes.Texts.join(QLatin1Char('|')));
    ASSERT_GT(kam->Id(), 0);
    // Ids are compared by order, not by value: the node is saved second and must get the larger
    // one.
    ASSERT_GT(usel->Id(), kam->Id());
    EXPECT_FALSE(kam->InEdit());

    // Both objects are saved under the same open network, but only the node's row carries it: 2
    // for the node, 0 for the chamber.
    struct
    {
        int id, tip, network;
        QString cod;
    } want[] = {{kam->Id(), 3, 0, QStringLiteral("ТК-7")}, {usel->Id(), 4, 2, QStringLiteral("У-3")}};
    for (const auto& w : want) {
        TClientDataSet& ds = Row(w.id);
        // Stops the test here if the save wrote no row, before any field is read.
        ASSERT_FALSE(ds.IsEmpty());
        EXPECT_EQ(ds.FieldByName(QStringLiteral("Tip"))->AsInteger(), w.tip);
        EXPECT_EQ(ds.FieldByName(QStringLiteral("IdNetwork"))->AsInteger(), w.network);
        EXPECT_EQ(ds.FieldByName(QStringLiteral("IdObject"))->AsInteger(), 1);
        EXPECT_EQ(ds.FieldByName(QStringLiteral("IdKontur"))->AsInteger(), 4);
        EXPECT_EQ(ds.FieldByName(QStringLiteral("Cod"))->AsString(), w.cod);
        EXPECT_EQ(ds.FieldByName(QStringLiteral("Xo"))->AsFloat(), 40.0);
        EXPECT_EQ(ds.FieldByName(QStringLiteral("Xcap"))->AsFloat(), -10.0);
        ds.Close();
    }
}

TEST_F(TKamServerTest, LoadingTakesTheTypeFieldsWithinTheirLimits)
{
    TObjPtr<TTKam> kam = SavedNew<TTKam>(QStringLiteral("ТК-1"));
    const int id = kam->Id();
    // The cases run in order on one chamber, and the second relies on the first. Shape 1 and size
    // 14 are loaded first; then shape -1 and size 3 are refused, so 1 and 14 must still be there.
    // The third case shows that size 4 is already accepted. The first sign also loses its
    // surrounding spaces.
    struct
    {
        const char* name;
        QString sign;
        int color, geom, size, network;
        QString wantSign;
        int wantGeom, wantSize;
    } cases[] = {
        {"type fields", QStringLiteral(" НО "), 0x3366FF, 1, 14, 5, QStringLiteral("НО"), 1, 14},
        {"size 3 and a negative shape keep theirs", QStringLiteral("ТК"), 0, -1, 3, 0, QStringLiteral("ТК"), 1, 14},
        {"size 4 is taken", QStringLiteral("ТК"), 0, 2, 4, 7, QStringLiteral("ТК"), 2, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetRow(id, [&](TClientDataSet& ds) {
            ds.FieldByName(QStringLiteral("TkSign"))->SetAsString(c.sign);
            ds.FieldByName(QStringLiteral("TkColor"))->SetAsInteger(c.color);
            ds.FieldByName(QStringLiteral("TkGeom"))->SetAsInteger(c.geom);
            ds.FieldByName(QStringLiteral("TkSize"))->SetAsInteger(c.size);
            ds.FieldByName(QStringLiteral("IdNetwork"))->SetAsInteger(c.network);
        });
        TClientDataSet& ds = Row(id);
        LoadRow(*kam, ds);
        ds.Close();
        EXPECT_EQ(kam->Sign(), c.wantSign);
        // Colour has no such limit: the 0 in the later cases replaces 0x3366FF.
        EXPECT_EQ(kam->FillColor(), c.color);
        EXPECT_EQ(kam->Geom(), c.wantGeom);
        // The single TkSize value sets both width and height.
        EXPECT_EQ(kam->Width(), c.wantSize);
        EXPECT_EQ(kam->Height(), c.wantSize);
        // The row's network, 5 or 7 in two of the cases, is not taken over by the chamber.
        EXPECT_EQ(kam->IdNetwork(), 0);
        EXPECT_EQ(kam->GetCaption(), QStringLiteral("ТК-1"));
    }
}

TEST_F(TKamServerTest, PassportFindsTheObjectsDataOrEndsWithTheKindsMessage)
{
    TRecordingPassports passports;
    TObjPtr<TTKam> kam = SavedNew<TTKam>(QStringLiteral("ТК-2"));
    TObjPtr<TUsel> usel = SavedNew<TUsel>(QStringLiteral("У-5"));

    // Another kind's id finds no passport data: the passport code goes with the request.
    TObjPtr<TTKam> stranger(new TTKam);
    // The id exists on the server but belongs to the node, so a lookup by id alone would succeed
    // here.
    stranger->SetId(usel->Id());
    stranger->GetInfo();
    TObjPtr<TUsel> missing(new TUsel);
    missing->SetId(kam->Id());
    missing->GetInfo();
    EXPECT_EQ(fBoxes.Texts,
        QStringList(
            {QStringLiteral("Не удалось найти данные по ТК"), QStringLiteral("Не удалось найти данные по Узлу")}));
    // A failed lookup ends with its message and never gets as far as the passport window.
    EXPECT_TRUE(passports.Shown.empty());

    // The network base and the operation are set for the chamber's request only and put back
    // before the node's, which is why the two expect different HideCancelBtn values.
    ActiveNetwork.Base = 2;
    EditorState.SetOperation(opDevideUch);
    // The answer is written through the reference, which is how the edited name and flags get back
    // to GetInfo. It stays set for the node's request as well.
    passports.Answer = [](TElemPassport& p) {
        p.ModalResult = 6;
        p.CapVis = false;
        p.NameEdit = QStringLiteral("ТК-2а");
        p.NewType = 999; // a type the directory does not know
    };
    kam->GetInfo();
    EditorState.SetOperation(opNil);
    ActiveNetwork.Base = 0;
    usel->GetInfo();

    // Only the two matching requests were shown; the check also guards the indexing below.
    ASSERT_EQ(passports.Shown.size(), 2u);
    const TElemPassport& k = passports.Shown[0];
    EXPECT_EQ(k.Kind, TElemPassport::TKind::TkDat);
    EXPECT_EQ(k.CurrObjId, kam->Id());
    EXPECT_EQ(k.IdKontur, 4);
    // Still the old name, although the answer has changed it to ТК-2а, because the request was
    // copied first.
    EXPECT_EQ(k.WindowCaption, QStringLiteral("Камера: ТК-2"));
    EXPECT_TRUE(k.HideCancelBtn);
    const TElemPassport& u = passports.Shown[1];
    EXPECT_EQ(u.Kind, TElemPassport::TKind::UselDat);
    EXPECT_EQ(u.IdObject, 1);
    EXPECT_EQ(u.WindowCaption, QStringLiteral("Узел: У-5"));
    EXPECT_FALSE(u.HideCancelBtn);

    // What the chamber's passport saved was taken back; the unknown type changed nothing.
    EXPECT_EQ(kam->GetCaption(), QStringLiteral("ТК-2а"));
    EXPECT_FALSE(kam->CapVis());
    EXPECT_EQ(kam->Sign(), QStringLiteral("ТК"));
    EXPECT_EQ(kam->Width(), 10);
    // Still the two messages from the failed lookups: the unknown type is passed over silently.
    EXPECT_EQ(fBoxes.Texts.size(), 2);
    // The requests leave no object id behind in the editor state and no open passport dataset.
    EXPECT_EQ(EditorState.ObjId, -1);
    EXPECT_FALSE(Dm->cdsUchInfo->Active());
}

} // namespace
