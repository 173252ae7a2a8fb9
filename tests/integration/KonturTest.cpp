// The current contour against the stand-in server's demo town: the main window's title and
// tools by SetKontur, going to the parent contour, and dynamic loading — a sub-contour of the
// loaded subtree loads nothing, an ancestor reloads with its whole subtree, an unrelated
// contour reloads with its own, and a cyclic parent chain in the contour list still ends.

#include "SchemeLoadFixture.h"

#include "shell/Kontur.h"
#include "shell/WaitForm.h"

#include <QSet>

namespace {

class KonturTest : public TSchemeLoadFixture
{
protected:
    void SetUp() override
    {
        TSchemeLoadFixture::SetUp();
        if (HasFatalFailure())
            return;
        fList = ReadKonturList(0);
        for (const TKonturRow& k : fList) {
            if (k.IdFrom != 0)
                continue;
            QList<int> children;
            for (const TKonturRow& c : fList)
                if (c.IdFrom == k.Id)
                    children.append(c.Id);
            if (children.size() >= 2 && fDistrict < 0) {
                fDistrict = k.Id;
                fQ1 = children[0];
                fQ2 = children[1];
            }
        }
        for (const TKonturRow& k : fList)
            if (k.IdFrom == 0 && k.Id != fDistrict && fOther < 0)
                fOther = k.Id;
        ASSERT_GT(fDistrict, 0);
        ASSERT_GT(fOther, 0);
    }

    QString CaptionOf(int id) const
    {
        for (const TKonturRow& k : fList)
            if (k.Id == id)
                return k.Caption;
        return {};
    }

    // Every loaded object lies in the contour's subtree and the loaded count is the server's.
    void ExpectLoaded(int kontur)
    {
        QSet<int> subtree {kontur};
        for (bool grew = true; grew;) {
            grew = false;
            for (const TKonturRow& k : fList)
                if (subtree.contains(k.IdFrom) && !subtree.contains(k.Id))
                    subtree.insert(k.Id), grew = true;
        }
        const QHash<int, int> counts = Counts(ActiveObjectId, kontur);
        for (const auto& [kind, tip] : LoadedKinds()) {
            EXPECT_EQ(SchemArrayLength(kind), counts.value(tip)) << "code " << tip << " contour " << kontur;
            for (int i = 0; i < SchemArrayLength(kind); ++i)
                EXPECT_TRUE(subtree.contains(SchemArrayObjectAt(kind, i)->IdKontur()));
        }
    }

    QList<TKonturRow> fList;
    int fDistrict = -1, fQ1 = -1, fQ2 = -1, fOther = -1;
    TRecordingKonturHost fHost;
};

} // namespace

TEST_F(KonturTest, SetKonturTitlesTheWindowAndClearsTheSourceWithoutAContour)
{
    const QString model = Models().first().Caption;
    SetKontur(fQ1, CaptionOf(fQ1));
    EXPECT_EQ(ActiveKontur.Id, fQ1);
    EXPECT_EQ(fHost.Caption, CaptionOf(fQ1));
    EXPECT_EQ(fHost.Title, QStringLiteral("Ведомир [Б] ") + model + QStringLiteral(" > путь-%1").arg(fQ1));
    EXPECT_TRUE(fHost.Chosen);
    EXPECT_GT(fHost.Repaints, 0);

    ActiveIstok.Id = 12;
    ActiveIstok.Caption = QStringLiteral("Котельная");
    for (int none : {0, -1}) {
        IsBaseObject = none == 0;
        SetKontur(none, QStringLiteral("НЕ НАЙДЕН"));
        EXPECT_EQ(ActiveKontur.Id, -1);
        EXPECT_EQ(ActiveKontur.Caption, QStringLiteral("НЕ НАЙДЕН"));
        EXPECT_EQ(ActiveIstok.Id, -1);
        EXPECT_TRUE(ActiveIstok.Caption.isEmpty());
        EXPECT_FALSE(fHost.Chosen);
        EXPECT_EQ(fHost.Title,
            (none == 0 ? QStringLiteral("Ведомир [Б] ") : QStringLiteral("Ведомир [В] ")) + model +
                QStringLiteral(" > Контур не выбран"));
    }
}

TEST_F(KonturTest, DynamicLoadingLoadsSubtreesAndSkipsWhatIsLoaded)
{
    DynamicLoading = true;
    // A quarter: loaded with its own subtree.
    SetKontur(fQ1, CaptionOf(fQ1));
    LoadKonturTree();
    EXPECT_EQ(LoadKonts.IdHigh, fQ1);
    ExpectLoaded(fQ1);

    // Its sibling is unrelated: reloaded with its own subtree.
    SetKontur(fQ2, CaptionOf(fQ2));
    LoadKonturTree();
    EXPECT_EQ(LoadKonts.IdHigh, fQ2);
    ExpectLoaded(fQ2);

    // The district above it: the whole district, the old top among the loaded sub-contours.
    SetKontur(fDistrict, CaptionOf(fDistrict));
    LoadKonturTree();
    EXPECT_EQ(LoadKonts.IdHigh, fDistrict);
    EXPECT_TRUE(LoadKonts.ChildKonts.contains(fQ2));
    EXPECT_TRUE(LoadKonts.ChildKonts.contains(fQ1));
    ExpectLoaded(fDistrict);
    const int loaded = TotalLoaded();

    // A quarter of the loaded district: nothing is asked of the server.
    const int calls = LoadSchemCalls();
    SetKontur(fQ1, CaptionOf(fQ1));
    LoadKonturTree();
    EXPECT_EQ(LoadSchemCalls(), calls);
    EXPECT_EQ(LoadKonts.IdHigh, fDistrict);
    EXPECT_EQ(TotalLoaded(), loaded);

    // No contour: nothing changes.
    SetKontur(0, QStringLiteral("НЕ НАЙДЕН"));
    LoadKonturTree();
    EXPECT_EQ(LoadSchemCalls(), calls);
}

TEST_F(KonturTest, CyclicParentChainEndsTheWalk)
{
    DynamicLoading = true;
    SetKontur(fQ1, CaptionOf(fQ1));
    LoadKonturTree();
    ASSERT_EQ(LoadKonts.IdHigh, fQ1);
    // The district becomes a child of its own quarter: Q1 -> district -> Q1 -> ...
    Sql(QStringLiteral("UPDATE konturs SET IdFrom = %1 WHERE Id = %2").arg(fQ1).arg(fDistrict));
    fList = ReadKonturList(0);

    SetKontur(fOther, CaptionOf(fOther));
    LoadKonturTree();
    EXPECT_EQ(LoadKonts.IdHigh, fOther);
    ExpectLoaded(fOther);

    // Collecting below a contour of the cycle ends as well.
    ResetLoadKonts();
    CollectChildKonturs(fList, fQ1, 0, -1);
    EXPECT_TRUE(LoadKonts.ChildKonts.contains(fDistrict));
    EXPECT_TRUE(LoadKonts.ChildKonts.contains(fQ2));
}

TEST_F(KonturTest, GoToParentMovesUpAndStopsAtTheTop)
{
    SetKontur(fQ1, CaptionOf(fQ1));
    GoToParentKontur();
    EXPECT_EQ(ActiveKontur.Id, fDistrict);
    EXPECT_EQ(ActiveKontur.Caption, CaptionOf(fDistrict));
    EXPECT_EQ(WaitForm, nullptr);

    GoToParentKontur();
    EXPECT_EQ(ActiveKontur.Id, fDistrict);
    EXPECT_EQ(fBoxes.Texts.last(),
        QStringLiteral("Текущий контур находится на вершине дерева контуров! Переход не возможен!"));
    EXPECT_EQ(WaitForm, nullptr);

    // Under edit, or answering "Нет" in dynamic loading, nothing moves.
    SetKontur(fQ1, CaptionOf(fQ1));
    fHost.UnderEdit = true;
    GoToParentKontur();
    EXPECT_EQ(ActiveKontur.Id, fQ1);
    EXPECT_EQ(fBoxes.Texts.last(),
        QStringLiteral("Вы не можете перейти в другой контур пока находитесь в режиме редактирования!"));
    fHost.UnderEdit = false;
    DynamicLoading = true;
    fBoxes.Script.push_back(TDialogAnswer::No());
    GoToParentKontur();
    EXPECT_EQ(ActiveKontur.Id, fQ1);
    EXPECT_EQ(fBoxes.Texts.last(), QStringLiteral("Вы находитесь в режиме динамической загрузки. Продолжить переход?"));
}
