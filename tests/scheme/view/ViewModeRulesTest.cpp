// The colour rules of the view modes, case by case: coefficient classes and their limits, the
// inlet and return-line heads, the specific loss classes, diameters to widths, laying styles
// and valve states.

#include "scheme/view/ViewModeRules.h"
#include "scheme/objects/Pipe.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

using namespace ViewColors;

// Spells out the channels, so a failed comparison shows which of them differs.
std::string Rgb(TColor c)
{
    return "RGB(" + std::to_string(GetRValue(c)) + ", " + std::to_string(GetGValue(c)) + ", " +
        std::to_string(GetBValue(c)) + ")";
}

TKoefLimits LimitsOf(std::initializer_list<double> koefs)
{
    TKoefLimits l;
    for (double k : koefs)
        l.Add(k);
    return l;
}

TEST(ViewModeRules, CoefficientLimitsOverEveryRow)
{
    // The split is at 1 itself, not at the tolerance band: 1.01 counts as above. The 0 and -1 must
    // leave no trace, or MinBelow would drop to -1 instead of staying 0.5.
    const TKoefLimits l = LimitsOf({0.5, 0.8, 1.01, 1.5, 2.0, 0, -1});
    EXPECT_DOUBLE_EQ(l.MaxAbove, 2.0);
    EXPECT_DOUBLE_EQ(l.MinAbove, 1.01);
    EXPECT_DOUBLE_EQ(l.MaxBelow, 0.8);
    EXPECT_DOUBLE_EQ(l.MinBelow, 0.5);
}

TEST(ViewModeRules, CoefficientClasses)
{
    const TKoefLimits five = LimitsOf({0.5, 0.8, 1.01, 1.5, 2.0});
    // With one value on a side, its minimum and maximum coincide, here both 1.5, leaving no span
    // to shade over. Such a value has a colour of its own: 1.5 is expected as 250, 139, 118 here
    // but as 255, 114, 114 among the five.
    const TKoefLimits oneAbove = LimitsOf({1.5, 0.5, 0.7});
    const TKoefLimits oneBelow = LimitsOf({0.5, 1.2, 1.4});
    const struct
    {
        double Koef;
        // Refers to the named sets above, which must outlive the array.
        const TKoefLimits& Limits;
        TColor Fill;
        TColor Border;
    } cases[] = {
        {0, five, Grey, GreyBorder}, {1.01, five, RGBToColor(30, 200, 140), NormalBorder}, // inside 1 +- 0.02
        {0.98, five, RGBToColor(30, 200, 140), NormalBorder}, // the band's lower edge is normal
        {2.0, five, RGBToColor(255, 0, 0), NormalBorder}, // the most oversupplied: pure red
        {1.5, five, RGBToColor(255, 114, 114), NormalBorder}, // rnd(113.6)
        {0.5, five, RGBToColor(75, 130, 255), NormalBorder}, // the most undersupplied
        {0.8, five, RGBToColor(195, 214, 255), NormalBorder}, // the least undersupplied
        {1.5, oneAbove, RGBToColor(250, 139, 118), NormalBorder}, // a single one above the band
        {0.5, oneBelow, RGBToColor(73, 184, 221), NormalBorder}, // a single one below the band
    };
    for (const auto& c : cases) {
        const auto colors = KoefColors(c.Koef, c.Limits, 0.02);
        // Reading an empty optional is undefined, so the test stops here if no colours came back.
        ASSERT_TRUE(colors.has_value()) << c.Koef;
        EXPECT_EQ(Rgb(colors->Fill), Rgb(c.Fill)) << c.Koef;
        EXPECT_EQ(Rgb(*colors->Border), Rgb(c.Border)) << c.Koef;
    }
    // Zero differs from this: it does get colours, the grey pair in the first case.
    EXPECT_FALSE(KoefColors(-0.5, five, 0.02).has_value()) << "below 0 keeps its colours";
}

TEST(ViewModeRules, CoefficientLimitsText)
{
    // The expected text takes the system's decimal separator, so the test passes under a comma as
    // well as a point.
    const QString sep = QLocale::system().decimalPoint();
    EXPECT_EQ(KoefLimitsText(LimitsOf({0.5, 0.8, 1.01, 1.5, 2.0})),
        QStringLiteral("Пределы: 0") + sep + QStringLiteral("50 - 2") + sep + QStringLiteral("00"));
    // One empty side is enough for the fallback text, even though the highest value here is 2.0.
    EXPECT_EQ(KoefLimitsText(LimitsOf({1.2, 1.5, 2.0})), QStringLiteral("Пределы: 1-1")) << "none below 1";
    EXPECT_EQ(KoefLimitsText(LimitsOf({0.995, 1.004})), QStringLiteral("Пределы: 1-1")) << "within 0.01";
}

TEST(ViewModeRules, PressureDropAtTheInlet)
{
    const struct
    {
        // Chooses the drop that is held against the head: Elev for 0, Sopr for 1 and 2. In each
        // case the other figure would give the opposite answer: in the first, 15 is below 20 and
        // passes, while 40 would not.
        int Sposob;
        double Napor, Elev, Sopr;
        TViewColors Want;
    } cases[] = {
        {0, 20, 15, 40, {Normal, NormalBorder}}, // the elevator's drop is met
        {0, 20, 20, 1, {Short, std::nullopt}}, // the drop equals the head: too little
        {1, 20, 5, 30, {Short, std::nullopt}}, // by the resistance of the system
        {2, 20, 50, 10, {Normal, NormalBorder}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PerepadColors(c.Sposob, c.Napor, c.Elev, c.Sopr), c.Want) << c.Sposob << " " << c.Napor;
}

TEST(ViewModeRules, HeadClassesOfTheReturnLine)
{
    const struct
    {
        // Two checks meet here. The head must reach Geo + Visota + 5, so 100 + 20 + 5 = 125 passes
        // and 124 is short. Napor - Geo must also stay under the limit of 60: 160 gives exactly 60
        // and is red, 140 gives 40 and is normal.
        double Geo, Visota, Napor;
        TViewColors Want;
    } cases[] = {
        {100, 20, 124, {Short, std::nullopt}}, // 125 is above 124
        {100, 20, 125, {Normal, NormalBorder}}, // exactly 5 m to spare
        {100, 20, 170, {RGBToColor(230, 0, 0), std::nullopt}}, // 70 m above ground, limit 60
        {100, 20, 160, {RGBToColor(230, 0, 0), std::nullopt}}, // the limit itself is too much
        {100, 20, 140, {Normal, NormalBorder}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UrovenObrColors(c.Geo, c.Visota, c.Napor, 60), c.Want) << c.Napor;
}

TEST(ViewModeRules, SpecificLossClasses)
{
    const THydroLimits limits; // 5, 8, 25 mm/m
    // Both lengths are 1, so the loss passed in is already the loss per metre: 0.004 is 4 mm/m.
    // Supply and return get the same loss, and by default both lines are open with a flow of 10.
    const auto row = [](double lossP, double stepP = 0, double stepO = 0, double flowP = 10, double flowO = 10) {
        THydroRow r;
        r.RashodP = flowP;
        r.RashodO = flowO;
        r.PoteriP = lossP;
        r.PoteriO = lossP;
        r.DlinaP = r.DlinaO = 1;
        r.StepP = stepP;
        r.StepO = stepO;
        return r;
    };
    const struct
    {
        const char* What;
        THydroRow Row;
        // Empty means the pipe keeps its colour. A limit belongs to the class below it, so 8 is
        // still the second class. Flow and closed lines go before the loss: the 0.01 rows would
        // otherwise all fall in the class from 8 to 25.
        std::optional<TColor> Want;
    } cases[] = {
        {"4 mm/m", row(0.004), RGBToColor(129, 175, 205)},
        {"5 mm/m, the limit in its class", row(0.005), RGBToColor(129, 175, 205)},
        {"8 mm/m", row(0.008), RGBToColor(32, 146, 98)},
        {"25 mm/m", row(0.025), RGBToColor(255, 0, 0)},
        {"30 mm/m", row(0.030), RGBToColor(164, 23, 23)},
        {"no flow, open", row(0.01, 0, 0, 0, 0), RGBToColor(3, 60, 250)},
        {"no supply flow but a return flow", row(0.01, 0, 0, 0, 10), RGBToColor(81, 88, 164)},
        {"both lines closed", row(0.01, 1, 1), RGBToColor(0, 0, 0)},
        {"no flow, one line closed", row(0.01, 1, 0, 0, 0), RGBToColor(81, 88, 164)},
        {"one line closed with flow keeps its colour", row(0.01, 0, 2), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = HydroPoteriColor(c.Row, limits);
        // Once both sides agree on having a value, a set result guarantees that Want can be read
        // too.
        ASSERT_EQ(got.has_value(), c.Want.has_value()) << c.What;
        if (got)
            EXPECT_EQ(Rgb(*got), Rgb(*c.Want)) << c.What;
    }
}

TEST(ViewModeRules, DiametersToWidths)
{
    const struct
    {
        // The width is D / MaxD * 22, rounded and never under 1: 0.1 of 0.5 gives 4.4 and so 4,
        // 0.125 gives 5.5 and so 6, and 0.01 gives 0.44, which is raised to 1.
        double D, MaxD;
        int Width;
    } cases[] = {{0.5, 0.5, 22}, {0.1, 0.5, 4}, {0.01, 0.5, 1}, {0, 0.5, 1}, {0.25, 0.5, 11}, {0.125, 0.5, 6}};
    for (const auto& c : cases)
        EXPECT_EQ(DiamWidth(c.D, c.MaxD), c.Width) << c.D;
}

TEST(ViewModeRules, LayingStyles)
{
    const struct
    {
        // Tip counts only while UTip is 0. A UTip of 2 gives psDashDot whatever Tip is, and the
        // unlisted 7 gives psDot although Tip 1 alone would be psSolid2. A Tip of -1 also ends as
        // psDot.
        int UTip, Tip;
        quint8 Style;
    } cases[] = {
        {0, 0, TPipe::psDot},
        {0, 1, TPipe::psSolid2},
        {0, 2, TPipe::psDashDot},
        {0, 3, TPipe::psDash},
        {0, 4, TPipe::psDashDotDot},
        {0, 5, TPipe::psDashDotDot},
        {2, 3, TPipe::psDashDot}, // the pipe's own code
        {2, 0, TPipe::psDashDot},
        {7, 1, TPipe::psDot},
        {0, -1, TPipe::psDot},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProkladkaStyle(c.UTip, c.Tip), c.Style) << c.UTip << " " << c.Tip;
}

TEST(ViewModeRules, ValveStates)
{
    const struct
    {
        // Info wins over the steps: 5 and 5 would otherwise be state 2. A step of 0 is open and
        // any other value here is closed, so one closed line gives state 3 whichever line it is.
        bool Info;
        int StepP, StepO;
        int State;
        const char* Key;
    } cases[] = {{true, 5, 5, 0, "ZadInfo"}, {false, 0, 0, 1, "ZadOpen"}, {false, 1, 2, 2, "ZadClose"},
        {false, 0, 3, 3, "ZadOpenClose"}, {false, 2, 0, 3, "ZadOpenClose"}};
    for (const auto& c : cases) {
        EXPECT_EQ(ZadState(c.Info, c.StepP, c.StepO), c.State);
        EXPECT_EQ(ZadStateColorKey(c.State), QLatin1String(c.Key));
    }
}

} // namespace
