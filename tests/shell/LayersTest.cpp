// The layer settings blob and the layer lists kept beside the layer box.

#include "shell/Layers.h"

#include <QComboBox>

#include <gtest/gtest.h>

namespace {

// Builds one entry through the real writer, so only the layout test below ties the bytes to fixed
// values.
QByteArray Entry(int model, int layer, quint8 vis, quint8 lock)
{
    return WriteLayerBlob({TLayerDop {model, layer, vis, lock}});
}

TEST(LayerBlob, EntryLayoutIsTenLittleEndianBytes)
{
    // Asymmetric numbers show the byte order: 0x01020304 is stored as 04 03 02 01, and -2 as fe ff
    // ff ff. Two four-byte numbers and two single bytes make the ten.
    const QByteArray b = Entry(0x01020304, -2, 0, 1);
    const QByteArray expected = QByteArray::fromHex("04030201"
                                                    "feffffff"
                                                    "00"
                                                    "01");
    EXPECT_EQ(b.toHex().toStdString(), expected.toHex().toStdString());
    const QList<TLayerDop> back = ReadLayerBlob(b);
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back[0], (TLayerDop {0x01020304, -2, 0, 1}));
}

TEST(LayerBlob, ShortTailIsDropped)
{
    // Fifteen bytes: one full entry and half of a second. The reader keeps the first and ignores
    // the five bytes left over.
    QByteArray b = Entry(7, 3, 0, 0) + QByteArray::fromHex("0700000001");
    const QList<TLayerDop> list = ReadLayerBlob(b);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].Id, 3);
    EXPECT_TRUE(ReadLayerBlob(QByteArray()).isEmpty());
}

// Only hidden or locked layers of the saved model are stored; other models'
// entries stay where they were, the model's old entries go.
TEST(LayerBlob, MergeKeepsOtherModelsAndReplacesTheModel)
{
    // Model 7 has two entries between those of models 5 and 9. Merging removes both, keeps the
    // other three in their order and appends the new ones. Hidden and locked layer 2 becomes {7,
    // 2, 0, 1}: the third value is 1 for visible, the fourth 1 for locked.
    const QByteArray stored =
        WriteLayerBlob({{5, 50, 0, 0}, {7, 70, 0, 1}, {9, 90, 1, 1}, {7, 71, 1, 1}, {5, 51, 0, 1}});
    struct TCase
    {
        const char* name;
        QList<TLayerRec> items;
        QList<TLayerDop> expected;
    } cases[] = {
        {"hidden and locked gives one entry", {{1, true, false}, {2, false, true}},
            {{5, 50, 0, 0}, {9, 90, 1, 1}, {5, 51, 0, 1}, {7, 2, 0, 1}}},
        {"visible and unlocked gives none", {{1, true, false}}, {{5, 50, 0, 0}, {9, 90, 1, 1}, {5, 51, 0, 1}}},
        {"box order", {{4, true, true}, {3, false, false}},
            {{5, 50, 0, 0}, {9, 90, 1, 1}, {5, 51, 0, 1}, {7, 4, 1, 1}, {7, 3, 0, 0}}},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(ReadLayerBlob(MergeLayerSettings(stored, 7, c.items)), c.expected) << c.name;
    }
}

class LayerListsTest : public ::testing::Test
{
protected:
    // The lists are globals and must agree with the flags in the box: both layers are visible and
    // unlocked, so both ids stand in both lists.
    void SetUp() override
    {
        VisibleLayers.clear();
        UnlockedLayers.clear();
        fBox.addItem(QStringLiteral("Базовый"), QVariant::fromValue(TLayerRec {1, true, false}));
        fBox.addItem(QStringLiteral("Сети"), QVariant::fromValue(TLayerRec {2, true, false}));
        VisibleLayers = {1, 2};
        UnlockedLayers = {1, 2};
    }
    void TearDown() override
    {
        VisibleLayers.clear();
        UnlockedLayers.clear();
    }
    QComboBox fBox;
};

// Hiding removes the id and showing appends it, so {1, 2} becomes {2} and then {2, 1}. The order
// of the list is not the order of the box.
TEST_F(LayerListsTest, HideAndShowAgainLeavesTheIdOnceAtTheEnd)
{
    ToggleLayerVisible(fBox, 0);
    EXPECT_EQ(VisibleLayers, (QList<int> {2}));
    EXPECT_FALSE(LayerRecAt(fBox, 0).IsVis);
    ToggleLayerVisible(fBox, 0);
    EXPECT_EQ(VisibleLayers, (QList<int> {2, 1}));
    EXPECT_TRUE(LayerRecAt(fBox, 0).IsVis);
}

// The toggles take a box row, the lists hold layer ids: row 1 is layer 2. Locking takes the id out
// of UnlockedLayers and leaves VisibleLayers alone. LayerIndexOf goes the other way, from id to
// row, with -1 for an unknown id.
TEST_F(LayerListsTest, LockTogglesTheUnlockedList)
{
    ToggleLayerLocked(fBox, 1);
    EXPECT_EQ(UnlockedLayers, (QList<int> {1}));
    EXPECT_TRUE(LayerRecAt(fBox, 1).IsLock);
    EXPECT_EQ(VisibleLayers, (QList<int> {1, 2}));
    ToggleLayerLocked(fBox, 1);
    EXPECT_EQ(UnlockedLayers, (QList<int> {1, 2}));
    EXPECT_FALSE(LayerRecAt(fBox, 1).IsLock);
    EXPECT_EQ(LayerIndexOf(fBox, 2), 1);
    EXPECT_EQ(LayerIndexOf(fBox, 9), -1);
}

} // namespace
