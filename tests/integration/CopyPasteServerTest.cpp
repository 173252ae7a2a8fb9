// Copy and paste of scheme elements against the stand-in server: five hundred elements of a
// generated town pasted into another model match their originals once that model is loaded
// afresh (geometry, captions, pipe ends pointing at the copies of their nodes); a copy of
// nothing logs nothing pasted; a read-only session pastes nothing.

#include "SchemeLoadFixture.h"

#include "scheme/arrays/AllArrays.h"
#include "scheme/arrays/SchemArrayRegistry.h"
#include "scheme/arrays/SchemArrays.h"
#include "scheme/arrays/SchemLoader.h"
#include "scheme/view/CopyPaste.h"
#include "scheme/view/SchemForm.h"
#include "shell/Layers.h"
#include "shell/MsgForm.h"
#include "shell/MsgTreeModel.h"
#include "platform/remote/RemoteError.h"

#include "platform/core/Rounding.h"

#include <QHash>

#include <set>

namespace {

constexpr int kHeating = 1;

class CopyPasteServerTest : public TSchemeLoadFixture
{
protected:
    CopyPasteServerTest() : TSchemeLoadFixture({QStringLiteral("--generate-town"), QStringLiteral("900")}) {}

    void SetUp() override
    {
        TSchemeLoadFixture::SetUp();
        if (HasFatalFailure())
            return;
        ActiveNetwork = {kHeating,
            SqlValue(QStringLiteral("SELECT IdBase FROM network_types WHERE Id = %1").arg(kHeating)).toInt(), {}};
        VisibleLayers = {0, 1, 2, 3};
        UnlockedLayers = VisibleLayers;
    }
    void TearDown() override
    {
        ClearAll();
        ClearCopyBuffers();
        CopyState() = {};
        PastePoint = {};
        TSchemeLoadFixture::TearDown();
    }

    int ActiveKonturOf(int model)
    {
        return SqlValue(QStringLiteral("SELECT Id FROM konturs WHERE IdObject = %1").arg(model)).toInt();
    }
    // A new model with one contour of its own; its contour's id.
    int NewModelKontur(int& model)
    {
        Sql(QStringLiteral("INSERT INTO models (IdFrom, Caption, AccessScope) VALUES (0, 'Копия', 2)"));
        model = SqlValue(QStringLiteral("SELECT MAX(Id) FROM models")).toInt();
        Sql(QStringLiteral("INSERT INTO konturs (IdObject, IdFrom, Caption, AccessScope) VALUES (%1, 0, 'Весь', 2)")
                .arg(model));
        return SqlValue(QStringLiteral("SELECT Id FROM konturs WHERE IdObject = %1").arg(model)).toInt();
    }

    // What must match between an element and its copy, as the server keeps it, by id: the
    // origin less (dx, dy), the vertices, the caption and its place, the ends and the model.
    QHash<int, QString> Shapes(int dx, int dy)
    {
        const QStringList rows = SqlValue(QStringLiteral("SELECT Id, Tip, CAST(ROUND(Xo - %1) AS INTEGER), "
                                                         "CAST(ROUND(Yo - %2) AS INTEGER), hex(XY), XYCount, Xcap, "
                                                         "Ycap, CapAng, Cod, IdNetwork, Nusel, Kusel, IdObject FROM "
                                                         "scheme_rows")
                                              .arg(dx)
                                              .arg(dy))
                                     .split(QLatin1Char('\n'));
        QHash<int, QString> r;
        for (const QString& row : rows)
            r.insert(row.section(QLatin1Char('|'), 0, 0).toInt(), row.section(QLatin1Char('|'), 1));
        return r;
    }
    static QString Part(const QString& shape, int from, int to = -1)
    {
        return shape.section(QLatin1Char('|'), from, to < 0 ? from : to);
    }
};

// Selects up to n elements of the heating network: every node, valve and chamber first, then
// pipes (those between selected nodes first), then consumers.
int SelectElements(int n)
{
    int taken = 0;
    auto take = [&](TObjType kind, const std::function<bool(TSchemObject*)>& ok) {
        for (int i = 0; i < SchemArrayLength(kind) && taken < n; ++i) {
            TSchemObject* o = SchemArrayObjectAt(kind, i);
            if (o && !o->IsSelected() && o->IdNetwork() == kHeating && ok(o)) {
                o->SetIsSelected(true);
                if (o->IsSelected())
                    ++taken;
            }
        }
    };
    const auto any = [](TSchemObject*) { return true; };
    for (TObjType k : {obUsel, obZad, obTKam})
        take(k, any);
    const auto selectedNode = [](int id) {
        for (TObjType k : {obUsel, obZad, obTKam})
            if (TSchemObject* o = SchemArrayFind(k, std::abs(id)); o && o->IsSelected())
                return true;
        return false;
    };
    const auto bound = [&](TSchemObject* o) {
        auto* p = static_cast<TPipe*>(o);
        return selectedNode(p->Nusel()) || selectedNode(p->Kusel());
    };
    take(obTruba, bound);
    take(obTruba, any);
    take(obPotr, any);
    return taken;
}

} // namespace

TEST_F(CopyPasteServerTest, FiveHundredElementsPastedIntoAnotherModelMatchTheOriginals)
{
    const int from = ActiveObjectId;
    ActiveKontur.Id = -1;
    LoadSchemFromServer(0);
    ASSERT_EQ(SelectElements(500), 500);
    TMsgForm log;
    log.Init();

    // The copy: every element of the heating network selected, nothing sent to the server.
    fBoxes.Texts.clear();
    CopyWithSystems = true;
    CopyElements();
    ASSERT_EQ(
        fBoxes.Texts.value(0), QStringLiteral("Будет произведено копирование элементов только текущего слоя сетей!"));
    const TCopyState copied = CopyState();
    ASSERT_EQ(copied.CopyIdMap.size(), 500u);
    EXPECT_FALSE(IsAnySelected()) << "the copy unselects everything";

    // Pasted into another model at a point 100 and 50 units right of and below the origin.
    int to = 0;
    ActiveKontur.Id = NewModelKontur(to);
    ASSERT_GT(ActiveKontur.Id, 0);
    PastePoint = {copied.CopyOrigin.X + 100, copied.CopyOrigin.Y + 50};
    const int pipesBefore = PipeArr->Length();
    fBoxes.Texts.clear();
    EXPECT_EQ(PasteElements(true), 500) << S(fBoxes.Texts.join('|'));
    EXPECT_TRUE(fBoxes.Texts.isEmpty()) << S(fBoxes.Texts.join('|'));
    QStringList logged;
    for (const TMsgNode& n : log.Model()->Entries())
        if (n.Mode == 3 && n.IdObj == 0)
            logged << n.Msg;
    EXPECT_EQ(logged,
        (QStringList {QStringLiteral("Копирование элементов: успешно скопировано 500 из 500"),
            QStringLiteral("Вставка элементов: успешно вставлено 500 из 500")}));

    // The copies, element by element: nodes, valves, chambers and consumers through the id
    // map; pipes in the order of their copy buffer.
    QHash<int, int> copyOf;
    for (const TIdArr& e : CopyState().CopyIdMap)
        if (e.New > 0)
            copyOf.insert(e.Old, e.New);
    QList<QPair<int, int>> pipes;
    for (int i = 0; i < PipeArr->CopyLength(); ++i)
        pipes.append({PipeArr->GetCopyElem(i).Id, PipeArr->GetObj(pipesBefore + i)->Id()});
    ASSERT_EQ(copyOf.size() + pipes.size(), 500);
    ASSERT_GT(pipes.size(), 0);

    const QHash<int, QString> original = Shapes(0, 0);
    const QHash<int, QString> moved = Shapes(100, 50);
    // Fields 0 to 9 of a shape: tip to network; 10, 11 the ends; 12 the model.
    auto expectCopy = [&](int orig, int copy) {
        ASSERT_TRUE(original.contains(orig) && moved.contains(copy)) << orig << " -> " << copy;
        EXPECT_EQ(Part(moved[copy], 0, 9), Part(original[orig], 0, 9)) << orig << " -> " << copy;
        EXPECT_EQ(Part(moved[copy], 12).toInt(), to);
        EXPECT_EQ(Part(original[orig], 12).toInt(), from);
    };
    for (auto it = copyOf.begin(); it != copyOf.end(); ++it)
        expectCopy(it.key(), it.value());
    int boundEnds = 0;
    for (const auto& [orig, copy] : pipes) {
        expectCopy(orig, copy);
        for (int end = 10; end <= 11; ++end) {
            const int n = Part(original[orig], end).toInt();
            const int want = n == 0 ? 0 : GetNewId(CopyState().CopyIdMap, n);
            EXPECT_EQ(Part(moved[copy], end).toInt(), want) << "pipe " << orig << " end " << end;
            if (want != 0)
                ++boundEnds;
        }
    }
    EXPECT_GT(boundEnds, 0) << "some pipes join copied nodes";

    // The other model loaded afresh holds exactly the copies, where the server put them.
    ClearAll();
    ActiveObjectId = to;
    ActiveKontur.Id = -1;
    LoadSchemFromServer(0);
    int loaded = 0;
    for (TObjType k : {obUsel, obZad, obTKam, obTruba, obPotr})
        loaded += SchemArrayLength(k);
    EXPECT_EQ(loaded, 500);
    const int kontur = ActiveKonturOf(to);
    for (const auto& [orig, copy] : pipes) {
        auto* p = static_cast<TPipe*>(SchemArrayFind(obTruba, copy));
        ASSERT_NE(p, nullptr) << copy;
        EXPECT_EQ(p->Nusel(), Part(moved[copy], 10).toInt());
        EXPECT_EQ(p->Kusel(), Part(moved[copy], 11).toInt());
        EXPECT_EQ(p->IdKontur(), kontur);
    }
    for (auto it = copyOf.begin(); it != copyOf.end(); ++it) {
        TSchemObject* o = nullptr;
        for (TObjType k : {obUsel, obZad, obTKam, obPotr})
            if (!o)
                o = SchemArrayFind(k, it.value());
        ASSERT_NE(o, nullptr) << it.value();
        EXPECT_EQ(RoundHalfEven(o->Xo()) - 100, Part(original[it.key()], 1).toInt());
        EXPECT_EQ(RoundHalfEven(o->Yo()) - 50, Part(original[it.key()], 2).toInt());
        EXPECT_EQ(o->IdKontur(), kontur);
    }
    EXPECT_NE(from, to);
}

namespace {

class CopyPasteReadOnlyTest : public TSchemeLoadFixture
{
protected:
    CopyPasteReadOnlyTest()
        : TSchemeLoadFixture({QStringLiteral("--generate-town"), QStringLiteral("60")}, QStringLiteral("viewer"))
    {}
    void TearDown() override
    {
        ClearAll();
        ClearCopyBuffers();
        CopyState() = {};
        TSchemeLoadFixture::TearDown();
    }
};

} // namespace

TEST_F(CopyPasteReadOnlyTest, AReadOnlySessionPastesNothing)
{
    ASSERT_TRUE(ReadOnlyMode);
    ActiveNetwork = {kHeating, 0, {}};
    ActiveKontur.Id =
        SqlValue(QStringLiteral("SELECT MIN(Id) FROM konturs WHERE IdObject = %1").arg(ActiveObjectId)).toInt();
    LoadSchemFromServer(0);
    ASSERT_GT(SelectElements(5), 0);
    CopyElements();
    ASSERT_FALSE(CopyState().CopyIdMap.empty());
    const QString rows = SqlValue(QStringLiteral("SELECT COUNT(*) FROM scheme_rows"));
    EXPECT_THROW(PasteElements(false), ERemoteError);
    EXPECT_EQ(SqlValue(QStringLiteral("SELECT COUNT(*) FROM scheme_rows")), rows);
}

TEST_F(CopyPasteServerTest, EveryKindPastesAtItsOwnPlace)
{
    ActiveKontur.Id = -1;
    LoadSchemFromServer(0);
    ActiveKontur.Id =
        SqlValue(QStringLiteral("SELECT MIN(Id) FROM konturs WHERE IdObject = %1").arg(ActiveObjectId)).toInt();
    // One element of every kind that a copy takes and the town has, of the heating network
    // where the kind asks it.
    const TObjType kinds[] = {obPotr, obTKam, obUsel, obZad, obSchetchik, obRegul, obPeremuchka, obShaiba, obLine,
        obKotel, obCTP, obPNS, obReservuar, obTxt, obTruba, obKanal, obPozhGidr};
    const std::set<TObjType> anyNetwork = {obTKam, obKotel, obCTP, obTxt};
    QHash<TObjType, int> lengths;
    std::set<TObjType> taken;
    int chosen = 0;
    for (TObjType k : kinds) {
        lengths.insert(k, SchemArrayLength(k));
        for (int i = 0; i < SchemArrayLength(k); ++i) {
            TSchemObject* o = SchemArrayObjectAt(k, i);
            if (!anyNetwork.count(k) && o->IdNetwork() != kHeating)
                continue;
            o->SetIsSelected(true);
            if (o->IsSelected()) {
                ++chosen;
                taken.insert(k);
                break;
            }
        }
    }
    ASSERT_GE(chosen, 6);
    CopyWithSystems = false;
    CopyElements();
    ASSERT_EQ(int(CopyState().CopyIdMap.size()), chosen);
    EXPECT_EQ(PasteElements(false), chosen);
    // A chamber, boiler house or CTP pasted into its own model at its own place is the element
    // itself; every other kind is a new element of its array.
    for (TObjType k : kinds) {
        const int copied = SchemArrayLength(k) - lengths.value(k);
        const bool had = taken.count(k) > 0;
        SCOPED_TRACE(ObjTypeCaption(k).toStdString());
        const bool itself = k == obTKam || k == obKotel || k == obCTP;
        EXPECT_EQ(copied, had && !itself ? 1 : 0);
    }
}

namespace {

// A loaded pipe of the heating network whose two ends are loaded nodes; nullptr when the town
// has none.
TPipe* PipeBetweenNodes()
{
    for (int i = 0; i < PipeArr->Length(); ++i) {
        TPipe* p = PipeArr->GetObj(i);
        if (p->IdNetwork() == kHeating && p->PixCount() >= 2 && p->Nusel() > 0 && p->Kusel() > 0 &&
            p->Nusel() != p->Kusel() && UselArr->Find(p->Nusel()) && UselArr->Find(p->Kusel()))
            return p;
    }
    return nullptr;
}

// The scheme loaded, the active contour set, and a pipe between two nodes copied with its start
// node (and its end node too when asked); the pipe, nullptr when the town has none.
TPipe* CopyPipeWithNodes(int kontur, bool withEnd)
{
    ActiveKontur.Id = -1;
    LoadSchemFromServer(0);
    ActiveKontur.Id = kontur;
    TPipe* pipe = PipeBetweenNodes();
    if (!pipe)
        return nullptr;
    pipe->SetIsSelected(true);
    UselArr->Find(pipe->Nusel())->SetIsSelected(true);
    if (withEnd)
        UselArr->Find(pipe->Kusel())->SetIsSelected(true);
    CopyElements();
    return pipe;
}

} // namespace

// Pasted into the view of all network types, the nodes become chambers and the pipe a channel
// between them, in memory as on the server; the original pipe keeps its nodes.
TEST_F(CopyPasteServerTest, APipePastedIntoAllNetworksIsAChannelBetweenTheChamberCopies)
{
    TPipe* pipe = CopyPipeWithNodes(ActiveKonturOf(ActiveObjectId), true);
    ASSERT_NE(pipe, nullptr);
    TSchemObject* start = UselArr->Find(pipe->Nusel());
    TSchemObject* end = UselArr->Find(pipe->Kusel());
    const QString ends = QStringLiteral("%1|%2").arg(pipe->Nusel()).arg(pipe->Kusel());
    ASSERT_EQ(CopyState().CopyIdMap.size(), 3u);

    ActiveNetwork = {0, -1, {}};
    const int chambers = TKamArr->Length();
    const int channels = KanalArr->Length();
    fBoxes.Texts.clear();
    EXPECT_EQ(PasteElements(false), 3) << S(fBoxes.Texts.join('|'));
    ASSERT_EQ(TKamArr->Length(), chambers + 2);
    ASSERT_EQ(KanalArr->Length(), channels + 1);
    const int startCopy = GetNewId(CopyState().CopyIdMap, start->Id());
    const int endCopy = GetNewId(CopyState().CopyIdMap, end->Id());
    EXPECT_EQ(startCopy, TKamArr->GetObj(chambers)->Id());
    EXPECT_EQ(endCopy, TKamArr->GetObj(chambers + 1)->Id());
    TKanal* channel = KanalArr->GetObj(channels);
    EXPECT_EQ(QStringLiteral("%1|%2").arg(channel->Nusel()).arg(channel->Kusel()),
        QStringLiteral("%1|%2").arg(startCopy).arg(endCopy));
    EXPECT_EQ(
        SqlValue(QStringLiteral("SELECT UNusel || '|' || UKusel FROM scheme_rows WHERE Id = %1").arg(channel->Id())),
        QStringLiteral("%1|%2").arg(startCopy).arg(endCopy));
    EXPECT_EQ(QStringLiteral("%1|%2").arg(pipe->Nusel()).arg(pipe->Kusel()), ends);
}

// A write of the remapped ends that the server refuses is reported, the paste goes on, and the
// pasted pipe keeps in memory the ends the server kept.
TEST_F(CopyPasteServerTest, ARefusedRemapIsReportedAndThePipeKeepsTheServersEnds)
{
    ASSERT_NE(CopyPipeWithNodes(ActiveKonturOf(ActiveObjectId), false), nullptr);
    const int last = SqlValue(QStringLiteral("SELECT MAX(Id) FROM scheme_rows")).toInt();
    Sql(QStringLiteral("CREATE TRIGGER refuse_pasted_ends BEFORE UPDATE OF Nusel, Kusel ON scheme_rows "
                       "WHEN OLD.Id > %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
            .arg(last));
    const int pipes = PipeArr->Length();
    fBoxes.Texts.clear();
    PasteElements(false);
    Sql(QStringLiteral("DROP TRIGGER refuse_pasted_ends"));
    EXPECT_EQ(fBoxes.Texts, QStringList {QStringLiteral("Проблемы при записи Трубопровода")});
    ASSERT_EQ(PipeArr->Length(), pipes + 1);
    TPipe* copy = PipeArr->GetObj(pipes);
    EXPECT_TRUE(copy->IsSelected());
    EXPECT_EQ(QStringLiteral("%1|%2").arg(copy->Nusel()).arg(copy->Kusel()),
        SqlValue(QStringLiteral("SELECT Nusel || '|' || Kusel FROM scheme_rows WHERE Id = %1").arg(copy->Id())));
}
