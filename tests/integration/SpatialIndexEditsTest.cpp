// The spatial index over a densely built town served by the stand-in server follows every kind
// of edit the user makes, each through the real code and the server: a selection moved, a
// chamber moved with its attached lines and the move cancelled, a service pipe split with a new
// chamber, the graphics of a quarter reloaded after a change on the server, and houses pasted.
// After each, the index answers as a scan of the arrays does, and it was never built whole.

#include "SchemViewServices.h"
#include "SchemWorld.h"
#include "SchemeLoadFixture.h"

#include "platform/ui/Dialogs.h"
#include "scheme/arrays/AllArrays.h"
#include "scheme/arrays/SchemArraysService.h"
#include "scheme/arrays/SchemLoader.h"
#include "scheme/arrays/SpatialIndex.h"
#include "scheme/objects/Pipe.h"
#include "scheme/view/CopyPaste.h"
#include "shell/Layers.h"

#include <QRandomGenerator>

#include <memory>
#include <vector>

namespace {

class SpatialIndexEditsTest : public TSchemeLoadFixture
{
protected:
    SpatialIndexEditsTest()
        : TSchemeLoadFixture({QStringLiteral("--generate-town"), QStringLiteral("1200"),
              QStringLiteral("--town-density"), QStringLiteral("dense")})
    {}

    void SetUp() override
    {
        TSchemeLoadFixture::SetUp();
        if (HasFatalFailure())
            return;
        VisibleLayers = {0, 1, 2, 3};
        UnlockedLayers = VisibleLayers;
        ParamSet.AutoUsels = true;
        RegisterService<ISchemArrays>(&SchemArraysServiceInstance());
        fWindows = std::make_unique<TSchemWindowsRegistration>();
        ASSERT_TRUE(ShowSchemWindow(fForm, 800, 600));
        LoadSchemFromServer(0);
        ASSERT_GT(PotrebArr->Length(), 300);
        const TPotreb* house = PotrebArr->GetObj(0);
        ActiveNetwork = {house->IdNetwork(),
            SqlValue(QStringLiteral("SELECT IdBase FROM network_types WHERE Id = %1").arg(house->IdNetwork())).toInt(),
            {}};
        ActiveKontur.Id = house->IdKontur();
        SetDialogAnswerer([](const TDialogEvent&) { return TDialogAnswer::Yes(); });
        EndEdit();
    }
    void TearDown() override
    {
        SetDialogAnswerer(nullptr);
        EndEdit();
        fForm.reset();
        fWindows.reset();
        RegisterService<ISchemArrays>(nullptr);
        ClearCopyBuffers();
        CopyState() = {};
        PastePoint = {};
        TSchemeLoadFixture::TearDown();
    }

    static void EndEdit()
    {
        if (TSchemObject* o = SchemArrayObjectAt(EditorState.ObjType(), EditorState.ObjIndex()))
            o->SetInEdit(false);
        EditorState.Init();
        EditorState.ObjId = -1;
        EditorState.SetModeFlags(TEditModes {emEditor});
    }

    // The object a left press in the editor takes at a scheme point (the window at 100 % from
    // its origin); the edit it begins is ended.
    static std::pair<TObjType, int> Taker(QPoint p)
    {
        TObjMessage m;
        m.Msg = TMouseMsg::LButtonDown;
        m.WParam = MK_LBUTTON;
        m.X = p.x();
        m.Y = p.y();
        DispatchToObjects(SchemWindowsInstance().SchemForm(), m);
        const std::pair<TObjType, int> taken {EditorState.ObjType(), EditorState.ObjIndex()};
        EndEdit();
        return taken;
    }

    // Beside each chamber (where the service pipes of its quarter meet), on the first house's
    // pipe, in the quarters, and anywhere over the town.
    std::vector<QPoint> Points()
    {
        std::vector<QPoint> pts;
        for (int i = 0; i < TKamArr->Length(); ++i) {
            const TTKam* kam = TKamArr->GetObj(i);
            pts.emplace_back(int(kam->Xo()) + 20, int(kam->Yo()) + 30);
            pts.emplace_back(int(kam->Xo()) + 50, int(kam->Yo()) + 54);
            pts.emplace_back(int(kam->Xo()), int(kam->Yo()));
        }
        for (int i = 0; i < 40; ++i)
            pts.emplace_back(int(fRnd.bounded(3500)), int(fRnd.bounded(2500)));
        return pts;
    }

    // The index answers as the scan: the lists of rectangles and the press's taker.
    void ExpectAnswersAsTheScan(const char* step)
    {
        SCOPED_TRACE(step);
        for (const QPoint& p : Points()) {
            SetSpatialIndexEnabled(false);
            const auto scanned = Taker(p);
            SetSpatialIndexEnabled(true);
            EXPECT_EQ(Taker(p), scanned) << p.x() << "," << p.y();
            const QRect box(p.x() - 30, p.y() - 30, 61, 61);
            for (TObjType kind : {obTruba, obPotr, obTKam}) {
                std::vector<int> indexed;
                ASSERT_TRUE(SpatialRectCandidates(kind, box.left(), box.top(), box.right(), box.bottom(), indexed));
                EXPECT_EQ(indexed, ScannedRectCandidates(kind, box)) << kind << " at " << p.x() << "," << p.y();
            }
        }
    }

    // The houses of the quarter behind the chamber, by array index.
    static std::vector<int> QuarterHouses(const TTKam& kam)
    {
        std::vector<int> found;
        SpatialRectCandidates(obPotr, kam.Xo() + 1, kam.Yo() + 20, kam.Xo() + 990, kam.Yo() + 700, found);
        return found;
    }

    std::unique_ptr<TSchemWindowsRegistration> fWindows;
    std::unique_ptr<TSchemForm> fForm;
    QRandomGenerator fRnd {35};
};

TEST_F(SpatialIndexEditsTest, FollowsEveryKindOfEditInPlace)
{
    ExpectAnswersAsTheScan("loaded");
    const quint64 builds = SpatialIndexBuilds();
    TTKam* kam = TKamArr->GetObj(1);
    const QPoint chamber(int(kam->Xo()), int(kam->Yo()));

    // A selection of houses moved together.
    for (int i : QuarterHouses(*kam))
        PotrebArr->GetObj(i)->SetIsSelected(true);
    FillOpersAll();
    OffsetAll(35, -20);
    UnSelectAll();
    ClearOpersAll();
    ExpectAnswersAsTheScan("selection moved");

    // The chamber moved with the service pipes of its quarter, and moved back.
    kam->SetInEdit(true);
    EditorState.ObjId = kam->Id();
    ASSERT_GT(kam->depends().size(), 100);
    kam->MoveWithDepends(400, 250);
    ExpectAnswersAsTheScan("chamber moved with its lines");
    kam->MoveWithDepends(-400, -250);
    kam->SetInEdit(false);
    EndEdit();
    EXPECT_EQ(QPoint(int(kam->Xo()), int(kam->Yo())), chamber);
    ExpectAnswersAsTheScan("chamber moved back");

    // A service pipe split at a new chamber: one chamber and one pipe more.
    const int chambers = TKamArr->Length();
    const int pipes = PipeArr->Length();
    const QPoint onPipe(chamber.x() + 50, chamber.y() + 54);
    const auto [kind, index] = Taker(onPipe);
    ASSERT_EQ(kind, obTruba);
    EditorState.SetOperation(opDevideUch);
    DevideTip = 3;
    TObjMessage m;
    m.X = onPipe.x();
    m.Y = onPipe.y();
    PipeArr->GetObj(index)->Devide(SchemWindowsInstance().SchemForm(), m.LParam(), 3, -1, -1);
    EndEdit();
    EXPECT_EQ(TKamArr->Length(), chambers + 1);
    EXPECT_EQ(PipeArr->Length(), pipes + 1);
    ExpectAnswersAsTheScan("pipe split");

    // The quarter's houses moved on the server and their graphics reloaded.
    QStringList ids;
    for (int i : QuarterHouses(*TKamArr->GetObj(2)))
        ids << QString::number(PotrebArr->GetObj(i)->Id());
    ASSERT_FALSE(ids.isEmpty());
    Sql(QStringLiteral("UPDATE scheme_rows SET Xo = Xo + 300, Yo = Yo - 150 WHERE Id IN (%1)").arg(ids.join(',')));
    const TPotreb* first = PotrebArr->Find(ids.first().toInt());
    const float x = first->Xo();
    SchemArraysServiceInstance().LoadObjectsInfo(QLatin1Char('(') + ids.join(',') + QLatin1Char(')'));
    EXPECT_FLOAT_EQ(first->Xo(), x + 300);
    ExpectAnswersAsTheScan("quarter reloaded");

    // Ten houses copied and pasted beside the town.
    const int houses = PotrebArr->Length();
    for (int i = 0; i < 10; ++i)
        PotrebArr->GetObj(i * 7)->SetIsSelected(true);
    FillOpersAll();
    CopyElements();
    PastePoint = TRealPoint {200, 1500};
    EXPECT_EQ(PasteElements(true), 10);
    UnSelectAll();
    EXPECT_EQ(PotrebArr->Length(), houses + 10);
    ExpectAnswersAsTheScan("houses pasted");

    EXPECT_EQ(SpatialIndexBuilds(), builds) << "every edit was followed in place";
}

} // namespace
