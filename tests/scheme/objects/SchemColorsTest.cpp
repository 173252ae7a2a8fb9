// The scheme colour table against real settings files in a temporary folder: defaults of a
// file without the colours, what saving writes, values that are not colours, and a round trip.

#include "platform/ini/IniFile.h"
#include "scheme/objects/ObjFonts.h"
#include "schemdefs/SchemColors.h"
#include "scheme/objects/SchemColorCategories.h"

#include <QSet>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <string>

namespace {

std::string S(const QString& s)
{
    return s.toStdString();
}

// The section that loading reads and saving fills. Tests write keys into it directly to imitate a
// file edited by hand.
const QString kSection = QStringLiteral("VDColors");

// ColElements is a global table which the tests change through FindSchemColor, so it is filled
// anew before each test. The folder is a member of the fixture, so each test also starts without a
// settings file.
class SchemColorsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running, so no test works with an
        // unusable folder.
        ASSERT_TRUE(fDir.isValid());
        InitColElements();
    }

    // Gives only a path. The file does not exist until a test writes it, and LoadSchemColors is
    // also called in that state.
    QString File(const QString& name = QStringLiteral("VDclient.ini")) const { return fDir.filePath(name); }

    QTemporaryDir fDir;
};

struct TDefaultCase
{
    const char* Key;
    int R, G, B;
};

TEST_F(SchemColorsTest, FileWithoutColoursGivesTheDefaults)
{
    TIniFile ini(File());
    // Writes an unrelated section, so that the file exists but holds no colours. This is a
    // different case from a missing file.
    ASSERT_TRUE(ini.WriteString(QStringLiteral("View"), QStringLiteral("Scale"), QStringLiteral("100")));
    LoadSchemColors(File());

    // A sample over every element, first and last rows, the odd spellings of the keys and the
    // meter's own keys.
    const TDefaultCase cases[] = {
        {"PotrBorder", 0, 0, 0},
        {"PotrBgnd", 22, 179, 173},
        {"PotrBgndBW", 210, 210, 210},
        {"UchMain", 255, 100, 100},
        {"UchEdit", 10, 140, 220},
        {"PipeMain", 255, 100, 100},
        {"IstBgnd", 110, 55, 220},
        {"IstBgndEdit", 10, 240, 220},
        {"TKBgnd", 10, 170, 230},
        {"TKBgndBw", 250, 250, 250},
        {"ZadBorderEdit", 0, 128, 0},
        {"ZadClose", 138, 155, 155},
        {"ZadOpen", 28, 113, 36},
        {"ZadOpenClose", 113, 82, 36},
        {"ZadBgndBw", 0, 0, 0},
        {"ShaibaBgnd", 255, 255, 255},
        {"ShaibBorderBw", 0, 0, 0},
        {"ShaibBgndBw", 250, 250, 250},
        {"PeremBgnd", 10, 170, 230},
        {"SchetBorder", 5, 78, 15},
        {"SchetBgnd", 125, 247, 140},
        {"SchetBgndEdit", 255, 255, 0},
        {"SchetBgndBw", 255, 255, 255},
        {"LabMain", 128, 24, 24},
        {"LabEdit", 0, 0, 255},
        {"LineBorder", 128, 128, 128},
        {"LineBgndEdit", 255, 255, 0},
        {"TextEdit", 192, 192, 192},
        {"GidrantBgnd", 10, 170, 230},
        {"PodlUch", 22, 179, 173},
        {"PodlVoda", 81, 162, 234},
        {"PodlGreen", 64, 186, 84},
        {"RegZnak", 0, 0, 0},
        {"RegInfo", 155, 155, 155},
        {"RegBgndBw", 255, 255, 255},
        {"GeoBgndBw", 250, 250, 250},
        {"KadastrBorder", 10, 170, 230},
        {"KadastrBorderBW", 0, 0, 0},
        {"DrKolodecBgnd", 10, 170, 230},
        {"DrClearBgnd", 110, 55, 250},
        {"EveryOutKontBorder", 150, 150, 150},
        {"EverySelBgnd", 166, 202, 240},
        {"WorkPlace", 255, 255, 255},
        {"FonGrid", 240, 240, 240},
        {"LinesGrid", 192, 192, 192},
    };
    for (const TDefaultCase& c : cases) {
        const TParColor* row = FindSchemColor(QString::fromLatin1(c.Key));
        // Stops the test at an unknown key, because the next lines read through the pointer.
        ASSERT_NE(row, nullptr) << c.Key;
        EXPECT_EQ(row->aColor, RGBToColor(c.R, c.G, c.B)) << c.Key;
        EXPECT_EQ(row->aDefColor, row->aColor) << c.Key;
    }

    // The sample above checks exact values; this pass checks that every row of every element
    // stands at its default, and that the table still has its 114 rows. Adding or removing a
    // colour means changing this number.
    int rows = 0;
    for (const TColElement& e : ColElements)
        for (const TParColor& c : e.ColorsArr) {
            EXPECT_EQ(c.aColor, c.aDefColor) << S(c.aIniName);
            ++rows;
        }
    EXPECT_EQ(rows, 114);
    EXPECT_EQ(S(ColElements[8].Cap), "Счетчик");
    EXPECT_EQ(S(ColElements[19].ColorsArr[4].aCap), "Рабочее поле");
    EXPECT_FALSE(TIniFile(File()).SectionExists(kSection)) << "loading writes nothing";

    // What the scheme objects read through their service: a row by element and position.
    ISchemAppearance& look = SchemTablesAppearance();
    // Here a colour is addressed by element name and row position, so reordering the rows of an
    // element changes what its callers get. An unknown name or position gives 0.
    EXPECT_EQ(look.ElementColor(QStringLiteral("Общие"), 2), RGBToColor(0, 0, 255));
    EXPECT_EQ(look.ElementColor(QStringLiteral("Кадастровые участки"), 0), RGBToColor(10, 170, 230));
    EXPECT_EQ(look.ElementColor(QStringLiteral("Кадастровые участки"), 3), 0) << "no such row";
    EXPECT_EQ(look.ElementColor(QStringLiteral("Нет такого"), 0), 0);
}

TEST_F(SchemColorsTest, SavingWritesOneDecimalKeyPerRow)
{
    // No file exists yet, so the table holds the defaults, and the one colour changed next is the
    // only difference.
    LoadSchemColors(File());
    FindSchemColor(QStringLiteral("PipeMain"))->aColor = RGBToColor(1, 2, 3);
    ASSERT_TRUE(SaveSchemColors(File()));

    const TIniFile ini(File());
    const QStringList keys = ini.ReadSection(kSection);
    EXPECT_EQ(keys.size(), SchemColorCount());
    // Keys are found whatever their case, so two rows whose keys differ only in case would share
    // one value in the file. Lower case makes such a pair collapse in the set.
    QSet<QString> distinct;
    for (const QString& k : keys)
        distinct.insert(k.toLower());
    EXPECT_EQ(distinct.size(), keys.size()) << "no two rows share a key";
    // Red is the lowest byte: 1 + 2 * 256 + 3 * 65536 = 197121. White in the same way is 16777215.
    EXPECT_EQ(S(ini.ReadString(kSection, QStringLiteral("PipeMain"))), "197121");
    EXPECT_EQ(S(ini.ReadString(kSection, QStringLiteral("WorkPlace"))), "16777215");
    EXPECT_EQ(S(ini.ReadString(kSection, QStringLiteral("SchetBgndBw"))), "16777215");
}

TEST_F(SchemColorsTest, ValuesThatAreNotColoursKeepTheDefault)
{
    struct TCase
    {
        const char* Text;
        bool Taken;
        TColor Color;
    };
    // Accepted are whole numbers from 0 to 16777215, decimal or in hexadecimal after "$", so
    // "$FF00" is 65280. 16777216 is the first value above the range, and 99999999999 does not even
    // fit 32 bits. Color is read only where Taken is true.
    const TCase cases[] = {
        {"255", true, 255},
        {"16777215", true, 0xFFFFFF},
        {"0", true, 0},
        {"$FF00", true, 0xFF00},
        {"", false, 0},
        {"red", false, 0},
        {"12.5", false, 0},
        {"-1", false, 0},
        {"-16777201", false, 0}, // a system colour of the old platform
        {"16777216", false, 0},
        {"99999999999", false, 0},
    };
    const TColor def = RGBToColor(10, 140, 220); // "UchEdit"
    // All cases write the same key and share one table. The empty text comes right after "$FF00",
    // so it also proves that a rejected value brings back the default and not the colour of the
    // load before.
    for (const TCase& c : cases) {
        TIniFile ini(File());
        ASSERT_TRUE(ini.WriteString(kSection, QStringLiteral("UchEdit"), QString::fromLatin1(c.Text)));
        LoadSchemColors(File());
        EXPECT_EQ(SchemColor(QStringLiteral("UchEdit")), c.Taken ? c.Color : def) << c.Text;
        EXPECT_EQ(SchemColor(QStringLiteral("UchMain")), RGBToColor(255, 100, 100)) << "others are untouched";
    }
}

TEST_F(SchemColorsTest, ColoursSurviveSaveResetAndLoad)
{
    // Keys in the file are found whatever their case.
    {
        TIniFile ini(File());
        ASSERT_TRUE(ini.WriteInteger(kSection, QStringLiteral("pipemain"), 0x123456));
        ASSERT_TRUE(ini.WriteInteger(kSection, QStringLiteral("SHAIBBGNDBW"), 0x000001));
    }
    LoadSchemColors(File());
    EXPECT_EQ(SchemColor(QStringLiteral("PipeMain")), 0x123456);
    EXPECT_EQ(SchemColor(QStringLiteral("ShaibBgndBw")), 0x000001);

    // Two further changes made in memory only, which reach the file with the save below.
    FindSchemColor(QStringLiteral("EverySelBorder"))->aColor = 0xABCDEF;
    FindSchemColor(QStringLiteral("SchetBorderEdit"))->aColor = 0x0000FF;
    ASSERT_TRUE(SaveSchemColors(File()));

    // Puts the defaults back in memory without touching the file. The checks after it make sure
    // that the next load takes its colours from the file and not from what was left in the table.
    ResetSchemColors();
    EXPECT_EQ(SchemColor(QStringLiteral("PipeMain")), RGBToColor(255, 100, 100));
    EXPECT_EQ(SchemColor(QStringLiteral("EverySelBorder")), RGBToColor(0, 0, 255));

    LoadSchemColors(File());
    EXPECT_EQ(SchemColor(QStringLiteral("PipeMain")), 0x123456);
    EXPECT_EQ(SchemColor(QStringLiteral("EverySelBorder")), 0xABCDEF);
    EXPECT_EQ(SchemColor(QStringLiteral("SchetBorderEdit")), 0x0000FF);
    EXPECT_EQ(SchemColor(QStringLiteral("ZadBorderEdit")), RGBToColor(0, 128, 0)) << "the valve keeps its own";
    // The file began with "pipemain" and "SHAIBBGNDBW". Saving has to reuse these entries; adding
    // its own spelling beside them would leave two keys too many.
    EXPECT_EQ(TIniFile(File()).ReadSection(kSection).size(), SchemColorCount()) << "no duplicate keys of another case";
}

TEST_F(SchemColorsTest, FailedSaveIsReported)
{
    QString error;
    // The folder "missing" is never created, so the file cannot be written. The caller learns of
    // it by the false result and by the error text.
    EXPECT_FALSE(SaveSchemColors(fDir.filePath(QStringLiteral("missing/VDclient.ini")), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(SchemColorsTest, CategoryListHasOneCollapsedCategoryPerElementAndOneItemPerRow)
{
    QTreeWidget list;
    // Stands for old content which the first filling has to remove. The tree owns the item, so
    // nothing here deletes it.
    new QTreeWidgetItem(&list, {QStringLiteral("старое")});
    // Filled twice: the second filling replaces the first.
    for (int round = 0; round < 2; ++round) {
        FillColorCategories(&list);
        // The counts are asserted before the loops, since topLevelItem and child return null for a
        // position that does not exist.
        ASSERT_EQ(list.topLevelItemCount(), ColElementCount) << round;
        int rows = 0;
        for (int e = 0; e < ColElementCount; ++e) {
            const QTreeWidgetItem* cat = list.topLevelItem(e);
            EXPECT_EQ(cat->text(0), ColElements[e].Cap);
            EXPECT_FALSE(cat->isExpanded());
            const QGradient* g = cat->background(0).gradient();
            ASSERT_NE(g, nullptr) << e;
            ASSERT_EQ(g->stops().size(), 2);
            // The gradient runs from a fixed colour to the button colour of the list's own
            // palette, so the second stop is compared with the palette and not with a number.
            EXPECT_EQ(g->stops().first().second, QColor(199, 196, 208));
            EXPECT_EQ(g->stops().last().second, list.palette().color(QPalette::Button));
            ASSERT_EQ(cat->childCount(), ColElements[e].ColorsArr.size()) << S(cat->text(0));
            for (int r = 0; r < cat->childCount(); ++r) {
                EXPECT_EQ(cat->child(r)->text(0), ColElements[e].ColorsArr[r].aCap);
                EXPECT_EQ(cat->child(r)->toolTip(0), ColElements[e].ColorsArr[r].aCap);
                EXPECT_EQ(cat->child(r)->childCount(), 0);
            }
            rows += cat->childCount();
        }
        EXPECT_EQ(rows, SchemColorCount());
    }
    // A chosen item leads back to its colour by its position.
    QTreeWidgetItem* picked = list.topLevelItem(5)->child(6);
    EXPECT_EQ(picked->text(0), QStringLiteral("Открытая"));
    EXPECT_EQ(ColElements[list.indexOfTopLevelItem(picked->parent())]
                  .ColorsArr[picked->parent()->indexOfChild(picked)]
                  .aIniName,
        QStringLiteral("ZadOpen"));
    FillColorCategories(nullptr); // nothing to fill, nothing happens
}

} // namespace
