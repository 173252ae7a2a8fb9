// Loading a scheme from the stand-in server into the object arrays: a generated town larger
// than one packet, with the packet numbers on the loading window running on across the kinds;
// the demo town by contour; a server that counts more rows than it delivers; a loading window
// made for the load and released again, also when the connection drops mid-load.

#include "SchemeLoadFixture.h"

#include "platform/remote/RemoteError.h"
#include "scheme/arrays/SchemLoader.h"
#include "shell/Kontur.h"
#include "shell/LogoForm.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>

#include <cmath>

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
