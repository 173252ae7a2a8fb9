// The ten bookmarks in section "HotPoints" of a real settings file: what a missing section or
// key reads as, what a set, a cleared and a free bookmark write.
#include "shell/HotPoints.h"

#include "platform/ini/IniFile.h"
#include "shell/ClientDataModul.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The bookmarks, WithKontur and ActiveKontur are globals, so each test starts from values that
// differ from the defaults and TearDown resets them. The settings file is a new one for each test.
class HotPointsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp makes the framework skip the test body, so no test goes on
        // without a folder for its file.
        ASSERT_TRUE(fDir.isValid());
        fIni = std::make_unique<TIniFile>(fDir.filePath(QStringLiteral("VDclient.ini")));
        // Whatever an earlier test left in memory.
        for (THotPoint& p : HotPoints)
            p = THotPoint {1, 2, 3, QStringLiteral("x"), true, 4};
        // Starts as true so that the first test proves a missing key turns it off.
        WithKontur = true;
    }
    void TearDown() override
    {
        FreeHotPoints();
        WithKontur = false;
        ActiveKontur = {};
    }
    // The default "-" marks a key that is not in the file, which tells it apart from a key written
    // as "0".
    QString Read(const QString& key) const { return fIni->ReadString(kHotPointsSection, key, QStringLiteral("-")); }

    // Declared before fIni on purpose: members are destroyed in reverse order, so the settings
    // object goes while its folder still exists.
    QTemporaryDir fDir;
    std::unique_ptr<TIniFile> fIni;
};

TEST_F(HotPointsTest, AFileWithoutTheSectionGivesTenFreeBookmarks)
{
    LoadHotPoints(*fIni);
    for (const THotPoint& p : HotPoints) {
        EXPECT_FALSE(p.Busy);
        EXPECT_EQ(p.Scale, 100);
        EXPECT_EQ(p.X, 0);
        EXPECT_EQ(p.IdKontur, 0);
        EXPECT_EQ(p.Caption, QStringLiteral("Свободна"));
    }
    EXPECT_FALSE(WithKontur);
}

TEST_F(HotPointsTest, ASetBookmarkReadsItsKeysAndAFreeOneIgnoresThem)
{
    fIni->WriteBool(kHotPointsSection, QStringLiteral("HotPoint3:Busy"), true);
    fIni->WriteInteger(kHotPointsSection, QStringLiteral("HotPoint3:X"), 120);
    fIni->WriteInteger(kHotPointsSection, QStringLiteral("HotPoint3:Y"), -40);
    fIni->WriteInteger(kHotPointsSection, QStringLiteral("HotPoint3:Scale"), 250);
    fIni->WriteInteger(kHotPointsSection, QStringLiteral("HotPoint3:Kontur"), 17);
    // Bookmark 5 is not marked busy: its other keys do not count.
    fIni->WriteInteger(kHotPointsSection, QStringLiteral("HotPoint5:X"), 99);
    fIni->WriteString(kHotPointsSection, QStringLiteral("HotPoint5:Cap"), QStringLiteral("Старая"));
    fIni->WriteBool(kHotPointsSection, QStringLiteral("WithKontur"), true);
    // Set to false first, so the true checked at the end can only come from the file.
    WithKontur = false;
    LoadHotPoints(*fIni);
    const THotPoint& p = HotPoints[3];
    EXPECT_TRUE(p.Busy);
    EXPECT_EQ(p.X, 120);
    EXPECT_EQ(p.Y, -40);
    EXPECT_EQ(p.Scale, 250);
    EXPECT_EQ(p.IdKontur, 17);
    EXPECT_EQ(p.Caption, QStringLiteral("Свободна")) << "a set bookmark without a caption key";
    EXPECT_FALSE(HotPoints[5].Busy);
    EXPECT_EQ(HotPoints[5].X, 0);
    EXPECT_EQ(HotPoints[5].Caption, QStringLiteral("Свободна"));
    EXPECT_TRUE(WithKontur);
}

TEST_F(HotPointsTest, SettingAndSavingWritesEveryKeyOfEveryBookmark)
{
    LoadHotPoints(*fIni);
    // SetHotPoint has no argument for the contour; the 42 expected under Kontur comes from here,
    // so this must be set first.
    ActiveKontur.Id = 42;
    SetHotPoint(3, 300, 200, 150);
    // Valid numbers are 0 to 9, which makes 10 the first one outside the array.
    SetHotPoint(10, 1, 1, 100); // no such bookmark: nothing happens
    SaveHotPoints(*fIni);
    EXPECT_EQ(Read(QStringLiteral("HotPoint3:Busy")), QStringLiteral("1"));
    EXPECT_EQ(Read(QStringLiteral("HotPoint3:X")), QStringLiteral("300"));
    EXPECT_EQ(Read(QStringLiteral("HotPoint3:Y")), QStringLiteral("200"));
    EXPECT_EQ(Read(QStringLiteral("HotPoint3:Scale")), QStringLiteral("150"));
    EXPECT_EQ(Read(QStringLiteral("HotPoint3:Kontur")), QStringLiteral("42"));
    EXPECT_EQ(Read(QStringLiteral("HotPoint3:Cap")), QStringLiteral("Присвоено"));
    // The first and last bookmarks were never set, yet their keys are written too, with the values
    // a free bookmark loads as.
    for (int i : {0, 9}) {
        const QString k = QStringLiteral("HotPoint%1:").arg(i);
        EXPECT_EQ(Read(k + QStringLiteral("Busy")), QStringLiteral("0"));
        EXPECT_EQ(Read(k + QStringLiteral("Scale")), QStringLiteral("100"));
        EXPECT_EQ(Read(k + QStringLiteral("Cap")), QStringLiteral("Свободна"));
    }
    EXPECT_EQ(Read(QStringLiteral("WithKontur")), QStringLiteral("-")) << "the option is only read";
}

// Clearing leaves "Свободно" in memory, while saving writes "Свободна", the caption a load gives.
// The numbers of the old bookmark do not reach the file either: scale 30 is written as 100 and X
// 10 as 0.
TEST_F(HotPointsTest, ClearedBookmarksShowFreeButAreWrittenAsTheyAreRead)
{
    SetHotPoint(2, 10, 20, 30);
    FreeHotPoints();
    EXPECT_FALSE(HotPoints[2].Busy);
    EXPECT_EQ(HotPoints[2].Caption, QStringLiteral("Свободно"));
    SaveHotPoints(*fIni);
    EXPECT_EQ(Read(QStringLiteral("HotPoint2:Cap")), QStringLiteral("Свободна"));
    EXPECT_EQ(Read(QStringLiteral("HotPoint2:Scale")), QStringLiteral("100"));
    EXPECT_EQ(Read(QStringLiteral("HotPoint2:X")), QStringLiteral("0"));
}

} // namespace
