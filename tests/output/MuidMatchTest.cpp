// Matching chambers and sections to the identifiers of underlay objects, and the update text.

#include "output/MuidMatch.h"

#include <gtest/gtest.h>

namespace {

// Fills just Id, Xo and Yo; a chamber is matched as the single point Xo, Yo.
TTKEl Chamber(int id, double x, double y)
{
    TTKEl e;
    e.Id = id;
    e.Xo = x;
    e.Yo = y;
    return e;
}

// A section reuses the chamber's point as its start, so Xo, Yo is one end and Xe, Ye the other.
TTKEl Section(int id, double sx, double sy, double ex, double ey)
{
    TTKEl e = Chamber(id, sx, sy);
    e.Xe = ex;
    e.Ye = ey;
    return e;
}

// The second end stays at 0, 0, which the chamber cases never rely on: a reference at 130, 140
// matches although its other end is far off.
TMuidRef Point(double x, double y, const char* muid)
{
    return {x, y, 0, 0, QString::fromUtf8(muid)};
}

TMuidRef Line(double ax, double ay, double bx, double by, const char* muid)
{
    return {ax, ay, bx, by, QString::fromUtf8(muid)};
}

TEST(MuidMatchTest, ChambersTakeTheNearestWithinTheThreshold)
{
    struct TCase
    {
        const char* Name;
        TTKEl El;
        std::vector<TMuidRef> Refs;
        int Threshold;
        const char* Expected; // nullptr: no match
    };
    // The limit is inclusive: 30² + 40² = 2500 = 50² matches, while 30² + 41² = 2581 does not. In
    // the tie both squares are 25, so a later reference must be strictly nearer to win. 60000² is
    // 3.6e9, above the signed 32-bit maximum of 2147483647.
    const TCase cases[] = {
        {"30 right and 40 up: exactly 50", Chamber(1, 100, 100), {Point(130, 140, "A")}, 50, "A"},
        {"30 and 41: beyond 50", Chamber(1, 100, 100), {Point(130, 141, "A")}, 50, nullptr},
        {"a tie: the earlier wins", Chamber(1, 0, 0), {Point(3, 4, "first"), Point(-4, 3, "second")}, 50, "first"},
        {"the nearer of two", Chamber(1, 0, 0), {Point(30, 0, "far"), Point(10, 0, "near")}, 50, "near"},
        {"nothing near", Chamber(1, 0, 0), {Point(1000, 0, "X")}, 50, nullptr},
        {"a threshold whose square passes 32 bits", Chamber(1, 0, 0), {Point(60000, 0, "big")}, 60000, "big"},
        {"cells far from the origin", Chamber(1, -1e6 - 3, 2e6), {Point(-1e6, 2e6 + 4, "far away")}, 5, "far away"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<TTKEl> els {c.El};
        MatchChambers(els, c.Refs, MuidThreshold(c.Threshold));
        EXPECT_EQ(els[0].Matched, c.Expected != nullptr);
        EXPECT_EQ(els[0].Muid, c.Expected ? QString::fromUtf8(c.Expected) : QString());
    }
}

TEST(MuidMatchTest, SectionsPairBothEnds)
{
    struct TCase
    {
        const char* Name;
        std::vector<TMuidRef> Refs;
        const char* Expected;
    };
    const TTKEl el = Section(7, 0, 0, 100, 0);
    // A later reference replaces the match only when both ends are nearer: ends at 5 and 1 hold
    // against 1 and 10, but 5 and 4 give way to 1 and 1. The far line starts at distance 0 and
    // ends 300 away; if it were kept as the best, the near line's start at 3 could never beat it,
    // so the threshold has to come first.
    const TCase cases[] = {
        {"straight", {Line(2, 0, 101, 0, "S")}, "S"},
        {"drawn the other way round", {Line(99, 1, 1, 1, "R")}, "R"},
        {"one end too far", {Line(2, 0, 300, 0, "F")}, nullptr},
        {"a nearer start but a farther end does not replace",
            {Line(5, 0, 101, 0, "first"), Line(1, 0, 110, 0, "second")}, "first"},
        {"both ends nearer replace", {Line(5, 0, 104, 0, "first"), Line(1, 0, 101, 0, "second")}, "second"},
        {"a far reference earlier cannot block a near one", {Line(0, 0, 400, 0, "far"), Line(3, 0, 103, 0, "near")},
            "near"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<TTKEl> els {el};
        MatchSections(els, c.Refs, MuidThreshold(50));
        EXPECT_EQ(els[0].Muid, c.Expected ? QString::fromUtf8(c.Expected) : QString());
    }
}

TEST(MuidMatchTest, TheUpdateQuotesIdentifiersAndLeavesEmptyOnesOut)
{
    // The chambers stand 100 apart and the threshold is 10, so each can meet only the reference at
    // its own point.
    std::vector<TTKEl> els {Chamber(5, 0, 0), Chamber(6, 100, 0), Chamber(7, 200, 0), Chamber(8, 300, 0)};
    const std::vector<TMuidRef> refs {Point(0, 0, "x'); DROP TABLE Schem; --"), Point(100, 0, ""),
        Point(200, 0, "{A1-B2}"), Point(300, 0, "bad\rline")};
    MatchChambers(els, refs, MuidThreshold(10));
    EXPECT_TRUE(els[1].Matched) << "an empty identifier is found, but written nowhere";
    // The quote inside the first identifier is doubled so that it stays within the literal. Each
    // statement ends with \r, and chamber 8, whose identifier contains that character, gets no
    // statement, just like the empty one of chamber 6.
    EXPECT_EQ(MuidUpdateBatch(els, 3).Text(),
        QStringLiteral("UPDATE Schem SET Muid='x''); DROP TABLE Schem; --' WHERE IdObject=3 AND Id=5\r"
                       "UPDATE Schem SET Muid='{A1-B2}' WHERE IdObject=3 AND Id=7\r"));
    std::vector<TTKEl> none {Chamber(5, 0, 0)};
    MatchChambers(none, {Point(500, 0, "A")}, MuidThreshold(10));
    EXPECT_TRUE(MuidUpdateBatch(none, 3).IsEmpty());
}

} // namespace
