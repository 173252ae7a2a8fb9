// Loading a scheme from the stand-in server into the object arrays: a generated town larger
// than one packet, with the packet numbers on the loading window running on across the kinds;
// the demo town by contour; a server that counts more rows than it delivers; a loading window
// made for the load and released again, also when the connection drops mid-load.

#include "SchemeLoadFixture.h"
#include "SchemWorld.h"

#include "platform/remote/RemoteError.h"
#include "scheme/arrays/AllArrays.h"
#include "scheme/arrays/SchemArraysService.h"
#include "scheme/arrays/SchemLoader.h"
#include "scheme/arrays/SpatialIndex.h"
#include "scheme/objects/Labels.h"
#include "scheme/objects/Pipe.h"
#include "shell/Kontur.h"
#include "shell/LogoForm.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace {

int Packets(int rows)
{
    return (rows + SchemPacketSize - 1) / SchemPacketSize;
}

// The texts the packet label showed, each change once.
class TPacketTexts : public QObject
{
public:
    explicit TPacketTexts(QLabel* label) : fLabel(label) { label->installEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == fLabel && e->type() == QEvent::Paint && (Texts.isEmpty() || Texts.last() != fLabel->text()))
            Texts.append(fLabel->text());
        return false;
    }
    QStringList Texts;

private:
    QLabel* fLabel;
};

bool AnyLogoWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TLogoForm*>(w))
            return true;
    return false;
}

class SchemLoaderBigTown : public TSchemeLoadFixture
{
protected:
    SchemLoaderBigTown() : TSchemeLoadFixture({QStringLiteral("--generate-town"), QStringLiteral("33000")}) {}
};

class SchemLoaderDemo : public TSchemeLoadFixture
{};

} // namespace

TEST_F(SchemLoaderBigTown, LoadsEveryKindInPacketsNumberedAcrossKinds)
{
    const QHash<int, int> counts = Counts(ActiveObjectId, 0);
    int elements = 0;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it.key() != 5 && it.key() != 51)
            elements += it.value();
    const int pipeLabels = counts.value(5);
    const int uchLabels = counts.value(51);
    ASSERT_GT(elements, SchemPacketSize) << "the town must need more than one packet";

    LogoForm = new TLogoForm();
    LogoForm->PacketLab->clear();
    LogoForm->show();
    TPacketTexts packets(LogoForm->PacketLab);
    const int callsBefore = LoadSchemCalls();

    LoadSchemFromServer(0);

    // Every kind with an array holds exactly the rows the server counted, in drawing order.
    ASSERT_FALSE(LoadedKinds().isEmpty());
    for (const auto& [kind, tip] : LoadedKinds())
        EXPECT_EQ(SchemArrayLength(kind), counts.value(tip)) << "code " << tip;
    ExpectArraysWhole();

    // One request per packet with rows and one empty request per kind; the number shown goes
    // on from kind to kind, the empty request and the next kind's first showing the same one.
    EXPECT_EQ(LoadSchemCalls() - callsBefore,
        1 + Packets(elements) + 1 + Packets(pipeLabels) + 1 + Packets(uchLabels) + 1 + 1);
    QStringList shown = packets.Texts;
    const QString raw = shown.join(QLatin1Char('|'));
    shown.removeAll(QString());
    QStringList expected;
    const int last = Packets(elements) + Packets(pipeLabels) + Packets(uchLabels) + 1;
    for (int n = 1; n <= last; ++n)
        expected << QStringLiteral("Пакет: %1").arg(n);
    EXPECT_EQ(shown, expected) << S(raw);
    EXPECT_EQ(LogoForm->PacketLab->text(), QString());
    EXPECT_EQ(LogoForm->Label1->text(), QStringLiteral("Загрузка - Запорная арматура:"));

    // The splash window belonged to the caller and stays.
    ASSERT_NE(LogoForm, nullptr);
    delete LogoForm;
    LogoForm = nullptr;
}

// The calls that end a load (texts, end valves, section-label diameters) go out while the last
// section-label packet is still being taken; what they bring arrives all the same, whether the
// last packet was short or its successor was the empty answer.
TEST_F(SchemLoaderBigTown, TheClosingCallsAskedAheadBringTheirRowsAsBefore)
{
    const int model = ActiveObjectId;
    const int network = ActiveNetwork.Id;
    LoadSchemFromServer(0);

    const int texts = SqlValue(QStringLiteral("SELECT count(*) FROM texts WHERE IdObject = %1 AND "
                                              "(%2 = 0 OR IdNetwork <= 0 OR IdNetwork = %2)")
                                   .arg(model)
                                   .arg(network))
                          .toInt();
    EXPECT_EQ(SchemArrayLength(obTxt), texts);

    const int withValves =
        SqlValue(QStringLiteral("SELECT count(*) FROM scheme_rows r WHERE r.IdObject = %1 AND r.Tip = 2 AND ("
                                "EXISTS (SELECT 1 FROM scheme_rows v WHERE r.Nusel <> 0 AND v.Id = abs(r.Nusel) AND "
                                "v.Tip = 10) OR "
                                "EXISTS (SELECT 1 FROM scheme_rows v WHERE r.Kusel <> 0 AND v.Id = abs(r.Kusel) AND "
                                "v.Tip = 10))")
                     .arg(model))
            .toInt();
    ASSERT_GT(withValves, 0) << "the town must have valves at pipe ends";
    int marked = 0;
    for (int i = 0; i < SchemArrayLength(obTruba); ++i) {
        const auto* pipe = static_cast<const TPipe*>(SchemArrayObjectAt(obTruba, i));
        marked += pipe->ZadN() || pipe->ZadK() ? 1 : 0;
    }
    EXPECT_EQ(marked, withValves);

    // A section label shows a line for each network of the pipes laid in its channel.
    const int lines = SqlValue(
        QStringLiteral("SELECT COALESCE(SUM((SELECT count(DISTINCT p.IdNetwork) FROM kanal_pipes kp "
                       "JOIN scheme_rows ch ON ch.Id = kp.IdKanal AND ch.Tip = 20 AND ch.IdObject = l.IdObject "
                       "JOIN scheme_rows p ON p.Id = kp.IdPipe WHERE kp.IdKanal = CAST(l.Cod AS INTEGER))), 0) "
                       "FROM scheme_rows l WHERE l.IdObject = %1 AND l.Tip = 51")
            .arg(model))
                          .toInt();
    ASSERT_GT(lines, 0) << "the town must have pipes laid in labelled channels";
    int shown = 0;
    for (int i = 0; i < SchemArrayLength(obUchLab); ++i)
        shown += int(static_cast<const TUchLab*>(SchemArrayObjectAt(obUchLab, i))->Diams.size());
    EXPECT_EQ(shown, lines);
}

// The load ends with the index over the complete arrays built, the kinds side by side: the
// questions after it build nothing and answer as scans of the arrays do.
TEST_F(SchemLoaderBigTown, TheLoadLeavesTheIndexBuiltAndAnsweringAsAScan)
{
    const quint64 before = SpatialIndexBuilds();
    LoadSchemFromServer(0);
    ASSERT_GT(SchemArrayLength(obTruba), 8192) << "the pipes must be filed on a thread of their own";
    EXPECT_GT(SpatialIndexBuilds(), before);

    const quint64 built = SpatialIndexBuilds();
    const TIntRect around = SchemArrayObjectAt(obTKam, SchemArrayLength(obTKam) / 2)->GetRect();
    const QRect boxes[] = {QRect(-100000, -100000, 400000000, 400000000),
        QRect(around.Left - 700, around.Top - 700, 1400, 1400), QRect(around.Left, around.Top, 1, 1)};
    for (TObjType kind : {obTruba, obPotr, obTKam}) {
        ASSERT_GT(SchemArrayLength(kind), 0) << ObjTypeCaption(kind).toStdString();
        for (const QRect& box : boxes) {
            std::vector<int> indexed;
            ASSERT_TRUE(SpatialRectCandidates(kind, box.left(), box.top(), box.right(), box.bottom(), indexed));
            EXPECT_EQ(indexed, ScannedRectCandidates(kind, box)) << ObjTypeCaption(kind).toStdString();
        }
    }
    EXPECT_EQ(SpatialIndexBuilds(), built) << "the questions found the index the load built";
}

// Calls back once when the label first paints a text.
class TOnPacketText : public QObject
{
public:
    TOnPacketText(QLabel* label, QString text, std::function<void()> then)
        : fLabel(label), fText(std::move(text)), fThen(std::move(then))
    {
        label->installEventFilter(this);
    }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == fLabel && e->type() == QEvent::Paint && fLabel->text() == fText && fThen)
            std::exchange(fThen, {})();
        return false;
    }
    bool Done() const { return !fThen; }

private:
    QLabel* fLabel;
    QString fText;
    std::function<void()> fThen;
};

// Another session writes while the client loads the town: when the first packet is shown, the
// client has asked for it and not yet for the second (asked for once the first is in hand),
// whose rows the session then moves, deletes and adds to. Whether the server has read the
// second packet ahead before the writes or not, the arrays end with exactly the rows the
// database holds.
TEST_F(SchemLoaderBigTown, WritesBetweenPacketsAreLoadedAsTheDatabaseHoldsThem)
{
    const int model = ActiveObjectId;
    const QString elements = QStringLiteral("IdObject = %1 AND Tip NOT IN (5, 51)").arg(model);
    // Consumers of the second packet or later: after the rows of the first.
    const QString after =
        fServer
            .SqlRows(QStringLiteral("SELECT Id FROM scheme_rows WHERE %1 ORDER BY Id LIMIT 1 OFFSET %2")
                         .arg(elements)
                         .arg(SchemPacketSize))
            .value(0);
    ASSERT_FALSE(after.isEmpty()) << "the town must need two packets";
    const QStringList consumers = fServer.SqlRows(
        QStringLiteral("SELECT Id FROM scheme_rows WHERE %1 AND Tip = 1 AND Id > %2 ORDER BY Id LIMIT 4")
            .arg(elements, after));
    ASSERT_EQ(consumers.size(), 4);

    struct TCase
    {
        const char* Name;
        bool AfterReadAhead; // the writes wait until the second packet is read ahead
    };
    const TCase cases[] = {{"writes after the next packet was read ahead", true}, {"writes at once", false}};
    // The writer has the loading user's role, and so the right to change the town.
    fServer.AddUser(QStringLiteral("writer"), 900, UserRoleId);
    double shift = 100;
    for (const TCase& tc : cases) {
        SCOPED_TRACE(tc.Name);
        ClearAll();
        auto writer = fServer.Connect(QStringLiteral("writer"));
        ASSERT_EQ(TDevServer::Login(*writer).Result, 1);
        shift += 100;
        const int moved = consumers[tc.AfterReadAhead ? 0 : 1].toInt();
        const int gone = consumers[tc.AfterReadAhead ? 2 : 3].toInt();
        int added = -1;
        const auto write = [&] {
            if (tc.AfterReadAhead) {
                // Every read ahead over, the second packet's among them.
                const auto count = [&](bool waiting) {
                    return fServer.Hook(QStringLiteral("Test_ReadAheads"), {TRemoteValue::Bool16(waiting)}).ToInt();
                };
                bool readAhead = false;
                for (int tries = 0; tries < 100000 && !readAhead; ++tries)
                    readAhead = count(false) == 0 && count(true) >= 1;
                EXPECT_TRUE(readAhead) << "the second packet was never read ahead";
            }
            // Moved through an apply, deleted and added as the editor does.
            int id = moved, m = model;
            writer->Call(QStringLiteral("DoQuery"), {TArg::Ref(id), TArg::Ref(m), 0, 1, 1});
            TClientDataSet row(QStringLiteral("dspSchema"), writer.get());
            row.Open();
            row.Edit();
            row.FieldByName(QStringLiteral("Xo"))->SetAsFloat(row.FieldByName(QStringLiteral("Xo"))->AsFloat() + shift);
            row.Post();
            EXPECT_EQ(row.ApplyUpdates(-1), 0);
            id = gone;
            writer->Call(QStringLiteral("DoQuery"), {TArg::Ref(id), TArg::Ref(m), 0, 1, 10});
            added = -1;
            writer->Call(QStringLiteral("DoQuery"), {TArg::Ref(added), TArg::Ref(m), 0, 1, 1});
            TClientDataSet fresh(QStringLiteral("dspSchema"), writer.get());
            fresh.Open();
            fresh.Edit();
            fresh.FieldByName(QStringLiteral("Xo"))->SetAsFloat(shift);
            fresh.Post();
            EXPECT_EQ(fresh.ApplyUpdates(-1), 0);
        };

        LogoForm = new TLogoForm();
        // Not the form's own first text: only the load shows the first packet's number.
        LogoForm->PacketLab->clear();
        LogoForm->show();
        TOnPacketText atFirst(LogoForm->PacketLab, QStringLiteral("Пакет: 1"), write);
        LoadSchemFromServer(0);
        delete LogoForm;
        LogoForm = nullptr;
        ASSERT_TRUE(atFirst.Done()) << "the first packet was never shown";
        ASSERT_GT(added, 0);

        // Every kind as the database holds it now: the same ids with the same places.
        for (const auto& [kind, tip] : LoadedKinds()) {
            QStringList loaded;
            for (int i = 0; i < SchemArrayLength(kind); ++i) {
                const TSchemObject* o = SchemArrayObjectAt(kind, i);
                loaded.append(QStringLiteral("%1 %2 %3").arg(o->Id()).arg(o->Xo()).arg(o->Yo()));
            }
            QStringList stored;
            for (const QString& r : fServer.SqlRows(QStringLiteral(
                     "SELECT Id || ' ' || Xo || ' ' || Yo FROM scheme_rows WHERE IdObject = %1 AND Tip = %2")
                                                        .arg(model)
                                                        .arg(tip))) {
                const QStringList v = r.split(QLatin1Char(' '));
                stored.append(QStringLiteral("%1 %2 %3").arg(v[0]).arg(v[1].toFloat()).arg(v[2].toFloat()));
            }
            loaded.sort();
            stored.sort();
            EXPECT_EQ(loaded, stored) << "code " << tip;
        }
        const auto find = [](int id) { return SchemArrayFind(obPotr, id); };
        ASSERT_NE(find(moved), nullptr);
        EXPECT_EQ(find(gone), nullptr);
        ASSERT_NE(find(added), nullptr);
        EXPECT_EQ(find(added)->Xo(), float(shift));
    }
}

TEST_F(SchemLoaderDemo, ContourLoadTakesTheContourWithItsNestedContours)
{
    const QList<TKonturRow> konturs = ReadKonturList(0);
    // A district: a top contour with quarters below it.
    int district = -1;
    for (const TKonturRow& k : konturs)
        if (k.IdFrom == 0 &&
            std::any_of(konturs.begin(), konturs.end(), [&](const TKonturRow& c) { return c.IdFrom == k.Id; })) {
            district = k.Id;
            break;
        }
    ASSERT_GT(district, 0);
    QSet<int> subtree {district};
    for (bool grew = true; grew;) {
        grew = false;
        for (const TKonturRow& k : konturs)
            if (subtree.contains(k.IdFrom) && !subtree.contains(k.Id))
                subtree.insert(k.Id), grew = true;
    }

    const QHash<int, int> counts = Counts(ActiveObjectId, district);
    LoadSchemFromServer(district);
    EXPECT_FALSE(AnyLogoWindow()) << "the loading window made for the load is released";
    EXPECT_EQ(LogoForm, nullptr);
    int loaded = 0;
    for (const auto& [kind, tip] : LoadedKinds()) {
        EXPECT_EQ(SchemArrayLength(kind), counts.value(tip)) << "code " << tip;
        for (int i = 0; i < SchemArrayLength(kind); ++i) {
            EXPECT_TRUE(subtree.contains(SchemArrayObjectAt(kind, i)->IdKontur())) << "code " << tip;
            ++loaded;
        }
    }
    EXPECT_GT(loaded, 0);
    int all = 0;
    const QHash<int, int> whole = Counts(ActiveObjectId, 0);
    for (const auto& [kind, tip] : LoadedKinds())
        all += whole.value(tip);
    EXPECT_LT(loaded, all);
}

TEST_F(SchemLoaderDemo, FewerRowsThanCountedLeaveNoEmptySlots)
{
    // Rows the server counts but never sends (ids below every packet's start).
    const QString cols =
        SqlValue(QStringLiteral("SELECT group_concat(name) FROM pragma_table_info('scheme_rows') WHERE name <> 'Id'"));
    ASSERT_FALSE(cols.isEmpty());
    const QHash<int, int> before = Counts(ActiveObjectId, 0);
    QList<QPair<TObjType, int>> cut;
    for (const auto& [kind, tip] : LoadedKinds()) {
        if (before.value(tip) == 0)
            continue;
        Sql(QStringLiteral(
            "INSERT INTO scheme_rows (Id, %1) SELECT %2, %1 FROM scheme_rows WHERE Tip = %3 AND IdObject = %4 LIMIT 1")
                .arg(cols)
                .arg(-1000 - tip)
                .arg(tip)
                .arg(ActiveObjectId));
        cut.append({kind, tip});
    }
    ASSERT_FALSE(cut.isEmpty());
    const QHash<int, int> counts = Counts(ActiveObjectId, 0);

    LoadSchemFromServer(0);

    ExpectArraysWhole();
    for (const auto& [kind, tip] : cut) {
        EXPECT_EQ(counts.value(tip), before.value(tip) + 1) << tip;
        EXPECT_EQ(SchemArrayLength(kind), before.value(tip)) << tip;
        EXPECT_EQ(SchemArrayFind(kind, -1000 - tip), nullptr);
    }
}

TEST_F(SchemLoaderDemo, DroppedConnectionMidLoadPropagatesAndKeepsNoEmptySlots)
{
    fServer.Hook(QStringLiteral("Test_DropNext"), {QStringLiteral("EditTxt")});
    EXPECT_THROW(LoadSchemFromServer(0), ERemoteError);
    EXPECT_FALSE(AnyLogoWindow());
    EXPECT_EQ(LogoForm, nullptr);
    // What came before the failure stays, whole.
    EXPECT_GT(TotalLoaded(), 0);
    ExpectArraysWhole();
}

TEST_F(SchemLoaderDemo, ObjectGraphicsReloadFromTheServer)
{
    LoadSchemFromServer(0);
    ASSERT_GT(SchemArrayLength(obTKam), 0);
    TSchemObject* kam = SchemArrayObjectAt(obTKam, 0);
    const float x = kam->Xo();
    const float y = kam->Yo();
    kam->SetXo(x + 500);
    kam->SetYo(y - 300);
    // An id that is not loaded changes nothing.
    LoadObjectsInfo(QStringLiteral("(%1,999999)").arg(kam->Id()));
    EXPECT_NEAR(kam->Xo(), x, 1.0);
    EXPECT_NEAR(kam->Yo(), y, 1.0);
}

// Graphics reloaded for a few objects (after a split, a cancel or a change of the selection on
// the server) refile those objects in the spatial index, which is not built again for them.
TEST_F(SchemLoaderDemo, ReloadedGraphicsAreRefiledInTheSpatialIndex)
{
    LoadSchemFromServer(0);
    ASSERT_GT(SchemArrayLength(obTKam), 0);
    TSchemObject* kam = SchemArrayObjectAt(obTKam, 0);
    const float x = kam->Xo();
    const float y = kam->Yo();
    const auto filedAt = [](float px, float py) {
        std::vector<int> near;
        EXPECT_TRUE(SpatialOriginCandidates(obTKam, px - 1, py - 1, px + 1, py + 1, near));
        return std::find(near.begin(), near.end(), 0) != near.end();
    };
    ASSERT_TRUE(filedAt(x, y));
    const quint64 builds = SpatialIndexBuilds();
    ASSERT_TRUE(fServer.Sql(QStringLiteral("UPDATE scheme_rows SET Xo = Xo + 700 WHERE Id = %1").arg(kam->Id())));
    SchemArraysServiceInstance().LoadObjectsInfo(QStringLiteral("(%1)").arg(kam->Id()));
    ASSERT_NEAR(kam->Xo(), x + 700, 1.0);
    EXPECT_FALSE(filedAt(x, y));
    EXPECT_TRUE(filedAt(kam->Xo(), y));
    EXPECT_EQ(SpatialIndexBuilds(), builds) << "refiled, not built again";
}
