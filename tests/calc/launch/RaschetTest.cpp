// The rules of the calculation launch that need no server: the parameter texts, the failure
// texts, the flow captions of pipe labels, the view modes after a run, the numbers typed in the
// parameters dialog and the settings a run-only confirmation puts back.

#include "calc/launch/RasParamsForm.h"
#include "calc/launch/Raschet.h"
#include "shell/ClientDataModul.h"

#include <gtest/gtest.h>

namespace {

// Compares the whole text, so a new key, a changed default or a different order fails here. The
// optional flags that are off leave no trace: IsPadTemp, LetRezhim and the others are absent
// rather than written as 0.
TEST(RaschetTest, TheParameterTextsWithDefaultSettings)
{
    const TParamSet ps;
    // The long tail of Ras_Tochnost is 0.001 held in single precision and written with 15
    // significant digits. The drain text below writes the same figure as plain 0.001, so the two
    // formats are not interchangeable.
    EXPECT_EQ(HeatingParamsText(ps, -5, 0, false),
        QStringLiteral("Temp=-5, Ras_Tochnost=0.00100000004749745, Ras_TeploTochnost=5, Dol_Poter=20, "
                       "TeploPoteriType=0, TeploKoefID=0, MaxNapor=25, MinSoplo=3, MinShaiba=3, TempGVS_obr=30, "
                       "TempHVZ=5, TempHVL=15, IsNewElevMethod=1"));
    EXPECT_EQ(DrainParamsText(ps), QStringLiteral("Ras_Tochnost=0.001, Temper=15, Parts=400"));
}

TEST(RaschetTest, TheFlagsOfTheHeatingTextInTheirOrder)
{
    TParamSet ps;
    ps.RasPoteri.PadTemp = true;
    ps.LetRezhim = true;
    // With -1 the IsNewElevMethod key, written as 1 by default, drops out: the ending checked
    // below goes straight from TempHVL to IsPadTemp.
    ps.OldElevMethod = -1;
    // The key in the text differs from the field here: this one is written as UseTempGVS_obr, and
    // MainAndPodpor as UnionShaibu.
    ps.UseTempGVSpar_obr = true;
    ps.MainAndPodpor = true;
    ps.CalcIsts = 1;
    ps.ParentKontParams = true;
    const QString text = HeatingParamsText(ps, 2.5, 7, true);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Temp=2.5, ")));
    EXPECT_TRUE(text.contains(QStringLiteral(", TeploKoefID=7, ")));
    EXPECT_TRUE(text.endsWith(
        QStringLiteral("TempHVL=15, IsPadTemp=1, LetRezhim=1, UseTempGVS_obr=1, UnionShaibu=1, CTP_Params=1")))
        << text.toStdString();
}

// The flag needs all three conditions at once. CalcIsts must be exactly 1, not merely non-zero,
// which is why the row with 2 expects no flag.
TEST(RaschetTest, TheCtpFlagOnlyForAFedSourceOfTheFedSourcesChoice)
{
    const struct
    {
        int CalcIsts;
        bool Parent;
        bool Fed;
        bool Flag;
    } cases[] = {
        {1, true, true, true},
        {1, true, false, false}, // the first source of the list
        {1, false, true, false},
        {0, true, true, false},
        {2, true, true, false},
    };
    for (const auto& c : cases) {
        TParamSet ps;
        ps.CalcIsts = std::uint8_t(c.CalcIsts);
        ps.ParentKontParams = c.Parent;
        // Comparing with c.Flag checks absence as well as presence. Looking only at the end of the
        // text is enough because CTP_Params is the last key.
        EXPECT_EQ(HeatingParamsText(ps, 0, 0, c.Fed).endsWith(QStringLiteral(", CTP_Params=1")), c.Flag)
            << c.CalcIsts << c.Parent << c.Fed;
    }
}

TEST(RaschetTest, TheFailureTextOfEachResult)
{
    const QString noSchedule = QStringLiteral("Не сформирован график отпуска теплоты");
    const QString badSchedule =
        QStringLiteral("Ошибка расчета графика температурного режима! Проверьте правильность введенных значений!");
    const QString drain = QStringLiteral("Расчет не проведен!");
    // The same result code reads differently by kind: 3 gives no text for kind 1 but the general
    // drain text for kind 3, which does not tell its codes 1 and 3 apart.
    const struct
    {
        int Kind;
        int Result;
        QString Text;
    } cases[] = {
        {0, 0, {}},
        {0, 1, noSchedule},
        {1, 2, badSchedule},
        {2, 1, noSchedule},
        {2, 2, badSchedule},
        {1, 3, {}}, // fails without a line
        {3, 0, {}},
        {3, 1, drain},
        {3, 3, drain},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CalcFailureText(c.Kind, c.Result), c.Text) << c.Kind << " " << c.Result;
}

TEST(RaschetTest, FlowCaptionsEqualAndDifferent)
{
    // The separator comes from the program, so the expected captions hold under whatever locale
    // the tests run.
    const QString sep = QString(LocaleDecimalSeparator());
    EXPECT_EQ(FlowCaption(12.5, 12.5, 2), QStringLiteral("12") + sep + QStringLiteral("50"));
    // Equal as written: one number.
    EXPECT_EQ(FlowCaption(12.501, 12.499, 2), QStringLiteral("12") + sep + QStringLiteral("50"));
    // Each number is rounded before it is written: at one decimal 11.26 becomes 11.3, which
    // differs from 12.5, so both appear around a slash.
    EXPECT_EQ(
        FlowCaption(12.5, 11.26, 1), QStringLiteral("12") + sep + QStringLiteral("5/11") + sep + QStringLiteral("3"));
    EXPECT_EQ(FlowCaption(1234.4, 1234.4, 0), QStringLiteral("1234")) << "no thousands separators";
    EXPECT_EQ(FlowCaption(3, 4, 0), QStringLiteral("3/4"));
}

TEST(RaschetTest, TheViewModesAfterARun)
{
    // Packs mode numbers into a mask, one bit each: {1, 11} gives 2 + 2048 = 2050.
    const auto bits = [](std::initializer_list<int> members) {
        std::uint32_t s = 0;
        for (int m : members)
            s |= 1u << m;
        return s;
    };
    // A run keeps a mode that suits its kind and replaces one that does not. From {1, 11}, kind 0
    // keeps 1 and drops 11; from {7} it falls back to 1. Kind 3 brings no mode of its own: it
    // clears mode 0 and leaves 3 alone.
    const struct
    {
        std::uint32_t Potr;
        int Kind;
        std::uint32_t After;
    } cases[] = {
        {bits({0}), 0, bits({1})},
        {bits({0}), 1, bits({7})},
        {bits({0}), 2, bits({11})},
        {bits({0}), 3, 0},
        {bits({3}), 0, bits({3})}, // a heating mode stays for a heating network
        {bits({7}), 0, bits({1})},
        {bits({1, 11}), 0, bits({1})},
        {bits({3}), 1, bits({7})},
        {bits({7}), 1, bits({7})},
        {bits({3}), 2, bits({11})},
        {bits({11}), 2, bits({11})},
        {bits({3}), 3, bits({3})},
    };
    for (const auto& c : cases) {
        TViewModeState s;
        s.Potr = c.Potr;
        // The pipes already have a mode here, and no kind of run may replace it.
        s.Uch = 1u << 3;
        const TViewModeState after = ViewModesAfterRun(s, c.Kind);
        EXPECT_EQ(after.Potr, c.After) << c.Potr << " kind " << c.Kind;
        EXPECT_EQ(after.Uch, 1u << 3);
    }
    // The pipes without a mode get the specific losses, and their command shows it.
    TViewModeState s;
    const TViewModeState after = ViewModesAfterRun(s, 0);
    EXPECT_EQ(after.Uch, 1u << 1);
    EXPECT_TRUE(after.Checked.contains(QStringLiteral("acUchHydroPoteri")));
    EXPECT_TRUE(after.Checked.contains(QStringLiteral("acViewKoefOtop")));
    EXPECT_FALSE(after.Checked.contains(QStringLiteral("acPotrNil")));
}

TEST(RaschetTest, NumbersTypedWithTheLocalesSeparatorOnly)
{
    const QChar sep = LocaleDecimalSeparator();
    // Picks whichever of point and comma the locale does not use, so the refusal below is tested
    // under either convention.
    const QChar other = sep == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.');
    EXPECT_EQ(ParseLocaleSeparatorNumber(QStringLiteral("0") + sep + QStringLiteral("005")), 0.005);
    EXPECT_EQ(ParseLocaleSeparatorNumber(QStringLiteral("-12")), -12.0);
    EXPECT_FALSE(ParseLocaleSeparatorNumber(QStringLiteral("0") + other + QStringLiteral("005")));
    // An empty field is refused, not read as zero.
    EXPECT_FALSE(ParseLocaleSeparatorNumber(QString()));
    EXPECT_FALSE(ParseLocaleSeparatorNumber(QStringLiteral("abc")));
    // Qt's own conversion accepts "inf" as a number, so this case guards against an infinite
    // parameter getting through.
    EXPECT_FALSE(ParseLocaleSeparatorNumber(QStringLiteral("inf")));
}

// The second box counts only while the first is ticked: it turns 1 into 10, but without the first
// the kind stays 0.
TEST(RaschetTest, TheHeatLossKindOfTheTwoBoxes)
{
    EXPECT_EQ(TRasParamsForm::TeploPoteriKind(true, true), 10);
    EXPECT_EQ(TRasParamsForm::TeploPoteriKind(true, false), 1);
    EXPECT_EQ(TRasParamsForm::TeploPoteriKind(false, true), 0);
    EXPECT_EQ(TRasParamsForm::TeploPoteriKind(false, false), 0);
}

TEST(RaschetTest, TheDialogsControlsAreDeclaredOnce)
{
    TRasParamsForm form;
    // The problems found are joined into the failure message, so a broken declaration is named in
    // the test output.
    EXPECT_TRUE(form.Controls().Errors(int(TRasParamsCtl::Count)).isEmpty())
        << form.Controls().Errors(int(TRasParamsCtl::Count)).join(QLatin1Char(' ')).toStdString();
}

} // namespace
