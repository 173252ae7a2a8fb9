// The copy's bookkeeping: the option text of the server's copy, the origin of the copied
// elements and the map from copied ids to the ids of their copies.

#include "scheme/view/CopyPaste.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct TOptionCase
{
    int Base;
    bool AtPoint;
    TRealPoint Paste;
    TRealPoint Origin;
    bool WithSystems;
    const char* Text;
};

TEST(CopyPasteTest, OptionTextTellsTheNetworkThePointAndTheSystems)
{
    const float inf = std::numeric_limits<float>::infinity();
    const TOptionCase cases[] = {
        // nearest(180.5) is 180, nearest(-29.75) is -30.
        {2, true, {300.5f, 50.25f}, {120, 80}, true,
            "BaseNew=2, withLabels=1, inNewKoord=1, X=180, Y=-30, WithSystems=1"},
        {2, true, {301.5f, 80}, {120, 80}, false, "BaseNew=2, withLabels=1, inNewKoord=1, X=182, Y=0"},
        {0, false, {300.5f, 50.25f}, {120, 80}, true, "BaseNew=0, withLabels=1, WithSystems=1"},
        {-1, false, {}, {}, false, "BaseNew=-1, withLabels=1"},
        // A copy of nothing keeps its origin at infinity: the paste moves nothing.
        {1, true, {10, 10}, {inf, inf}, false, "BaseNew=1, withLabels=1, inNewKoord=1, X=0, Y=0"},
    };
    for (const TOptionCase& c : cases)
        EXPECT_EQ(PasteOptionText(c.Base, c.AtPoint, c.Paste, c.Origin, c.WithSystems), QString::fromUtf8(c.Text));
}

TEST(CopyPasteTest, OriginIsTheSmallestOriginFromInfinity)
{
    const float inf = std::numeric_limits<float>::infinity();
    TRealPoint o {inf, inf};
    // Elements far beyond any visible corner still lower it.
    UpdateCopyOrigin(o, 5000, 7000);
    EXPECT_EQ(o.X, 5000);
    EXPECT_EQ(o.Y, 7000);
    UpdateCopyOrigin(o, 6000, 300);
    EXPECT_EQ(o.X, 5000);
    EXPECT_EQ(o.Y, 300);
    UpdateCopyOrigin(o, -10, 400);
    EXPECT_EQ(o.X, -10);
    EXPECT_EQ(o.Y, 300);
    // An unordered comparison replaces the coordinate.
    UpdateCopyOrigin(o, std::nanf(""), 100);
    EXPECT_TRUE(std::isnan(o.X));
    EXPECT_EQ(o.Y, 100);
}

TEST(CopyPasteTest, NewIdsFollowTheMapWithNegatedIdsAndTheLastMatch)
{
    std::vector<TIdArr> map = {{10, 0}, {20, 0}, {30, 0}};
    SetNewId(map, 10, 110);
    SetNewId(map, 20, 120);
    SetNewId(map, 99, 5); // not copied: nothing changes
    EXPECT_EQ(map.size(), 3u);
    EXPECT_EQ(GetNewId(map, 10), 110);
    // A node id written negated (the outlet of equipment) stays negated.
    EXPECT_EQ(GetNewId(map, -20), -120);
    // Copied but not pasted yet, and not copied at all.
    EXPECT_EQ(GetNewId(map, 30), 0);
    EXPECT_EQ(GetNewId(map, 40), 0);
    // The first entry of an id gets the new id; the last matching entry answers.
    map.push_back({10, 0});
    SetNewId(map, 10, 210);
    EXPECT_EQ(map[0].New, 210);
    EXPECT_EQ(map[3].New, 0);
    EXPECT_EQ(GetNewId(map, 10), 0);
    map.push_back({-10, 7});
    EXPECT_EQ(GetNewId(map, 10), -7);
}

} // namespace
