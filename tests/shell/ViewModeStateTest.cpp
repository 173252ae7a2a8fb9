// The view-mode state command by command: the flag sets, the checked commands and the pressed
// buttons, and the steps each command asks for.

#include "shell/ViewModeState.h"

#include <gtest/gtest.h>

namespace {

// Builds the mask of a flag set from its bit numbers: B({1, 2, 4, 5}) is 2 + 4 + 16 + 32 = 54.
// Bits 0 to 7 fit; a higher one is lost in the cast. Bit 0 means that no mode of the kind is on,
// which is why an idle set compares equal to 1 and not to 0.
constexpr std::uint8_t B(std::initializer_list<int> bits)
{
    std::uint8_t v = 0;
    for (int b : bits)
        v |= std::uint8_t(1u << b);
    return v;
}

// Keeps the order of the steps and drops the other kinds, so an empty result means that no routine
// is asked for, not that there are no steps.
QStringList Routines(const QList<TViewStep>& steps)
{
    QStringList r;
    for (const TViewStep& s : steps)
        if (s.Kind == TViewStep::Routine)
            r << s.Name;
    return r;
}

// The commands one after the other, as the user gives them.
void RunAll(TViewModeState& s, std::initializer_list<const char*> commands)
{
    // The returned steps are dropped: RunViewCommand changes the state itself, and later commands
    // depend on the state alone.
    for (const char* c : commands)
        RunViewCommand(s, QString::fromLatin1(c));
}

// Looks for a repaint anywhere in the list, since its position differs between commands.
bool Repaints(const QList<TViewStep>& steps)
{
    for (const TViewStep& s : steps)
        if (s.Kind == TViewStep::Repaint)
            return true;
    return false;
}

TEST(ViewModeState, PurposeTwiceSwitchesItOnThenOff)
{
    TViewModeState s;
    auto steps = RunViewCommand(s, QStringLiteral("acViewNazn"));
    EXPECT_EQ(Routines(steps), QStringList {QStringLiteral("ViewNazn")});
    EXPECT_TRUE(Repaints(steps));
    // The consumer set holds one mode at a time: bit 28 replaces bit 0 instead of joining it.
    EXPECT_EQ(s.Potr, 1u << 28);
    EXPECT_TRUE(s.Checked.contains(QStringLiteral("acViewNazn")));

    steps = RunViewCommand(s, QStringLiteral("acViewNazn"));
    EXPECT_TRUE(Routines(steps).isEmpty()) << "off restores the default colours without the server";
    ASSERT_FALSE(steps.isEmpty());
    // The place in the list matters: the default colours have to be restored before any later step
    // shows the result.
    EXPECT_EQ(steps.first(), (TViewStep {TViewStep::Defaults, QString(), TViewKind::Potr}));
    // Switching off returns the set to bit 0, and the checked acPotrNil command mirrors that bit.
    EXPECT_EQ(s.Potr, 1u);
    EXPECT_FALSE(s.Checked.contains(QStringLiteral("acViewNazn")));
    EXPECT_TRUE(s.Checked.contains(QStringLiteral("acPotrNil")));
}

TEST(ViewModeState, PeriodsAfterLossesKeepOnlyThePeriodsOfTheTwo)
{
    TViewModeState s;
    RunAll(s, {"acUchDiam", "acViewUchProkladka", "acUchStream", "acUchHydroPoteri"});
    // Pipe modes combine, unlike consumer modes. Bit 1 is the losses and bit 4 the laying type; 2
    // and 5 are the diameters and the flow.
    ASSERT_EQ(s.Uch, B({1, 2, 4, 5}));
    ASSERT_TRUE(s.Down.contains(QStringLiteral("VUdGidrPotTB")));

    const auto steps = RunViewCommand(s, QStringLiteral("acViewPeriods"));
    EXPECT_EQ(Routines(steps), QStringList {QStringLiteral("ViewPeriods")});
    // Losses and periods exclude each other, so bit 1 goes and bit 6 comes while the rest stays:
    // 54 becomes 4 + 16 + 32 + 64 = 116.
    EXPECT_EQ(s.Uch, B({2, 4, 5, 6})) << "diameters, laying type and flow stay";
    EXPECT_FALSE(s.Checked.contains(QStringLiteral("acUchHydroPoteri")));
    EXPECT_FALSE(s.Down.contains(QStringLiteral("VUdGidrPotTB")));
    EXPECT_TRUE(s.Checked.contains(QStringLiteral("acViewPeriods")));
    EXPECT_TRUE(s.Down.contains(QStringLiteral("ViewPeriodsTb")));

    // And back: the losses take the periods off.
    RunViewCommand(s, QStringLiteral("acUchHydroPoteri"));
    // The exclusion works both ways, and the other pipe modes survive the round trip.
    EXPECT_EQ(s.Uch, B({1, 2, 4, 5}));
    EXPECT_FALSE(s.Down.contains(QStringLiteral("ViewPeriodsTb")));
}

TEST(ViewModeState, NothingRestoresEveryKindInItsOrder)
{
    TViewModeState s;
    // One mode of each kind is switched on, so that each kind has something to restore.
    RunAll(s, {"acViewKoefZSO", "acViewUchProkladka", "acViewPNS", "acViewZad", "acViewRegul", "acShowDispIstok"});
    const auto steps = RunViewCommand(s, QStringLiteral("acViewNil"));
    // Only the Defaults steps go into the order. The legend is noted wherever it comes, because
    // its place among them is not part of the rule.
    QList<TViewKind> order;
    bool legend = false;
    for (const TViewStep& step : steps) {
        if (step.Kind == TViewStep::Defaults)
            order << step.Of;
        if (step.Kind == TViewStep::FreeLegend)
            legend = true;
    }
    EXPECT_EQ(order,
        (QList<TViewKind> {
            TViewKind::Potr, TViewKind::Uch, TViewKind::PNS, TViewKind::Zad, TViewKind::Reg, TViewKind::Ist}));
    EXPECT_TRUE(legend) << "the laying-type legend goes with its mode";
    EXPECT_TRUE(Routines(steps).isEmpty());
    EXPECT_EQ(s.Potr, 1u);
    // Value 1 is bit 0 alone, the idle state of each set.
    for (std::uint8_t f : {s.Uch, s.PNS, s.Zad, s.Reg, s.Ist})
        EXPECT_EQ(f, 1);
    EXPECT_TRUE(s.Down.isEmpty());
    for (const char* off :
        {"acViewKoefZSO", "acViewUchProkladka", "acViewPNS", "acViewZad", "acViewRegul", "acShowDispIstok"})
        EXPECT_FALSE(s.Checked.contains(QLatin1String(off))) << off;
}

TEST(ViewModeState, TogglesOfPumpStationsValvesAndRegulators)
{
    // Flags is a pointer to a member, so one loop can check a different set of the state for each
    // row. In s.*c.Flags the dot binds first: c.Flags picks the member, then .* reads it from s.
    struct TCase
    {
        const char* Command;
        const char* Routine;
        const char* Button;
        std::uint8_t TViewModeState::*Flags;
    };
    const TCase cases[] = {{"acViewPNS", "ViewPNS", "VPNSTB", &TViewModeState::PNS},
        {"acViewZad", "ViewZad", "VZadTB", &TViewModeState::Zad},
        {"acViewRegul", "ViewRegul", "VRegTB", &TViewModeState::Reg}};
    for (const TCase& c : cases) {
        // A new state for each row keeps one toggle from hiding a fault in another.
        TViewModeState s;
        EXPECT_EQ(Routines(RunViewCommand(s, QLatin1String(c.Command))), QStringList {QLatin1String(c.Routine)})
            << c.Command;
        // The mode is bit 1, so the set goes from 1 to 2 and, after the second run, back to 1.
        EXPECT_EQ(s.*c.Flags, B({1}));
        EXPECT_TRUE(s.Down.contains(QLatin1String(c.Button)));
        // The second run happens inside this expectation, and the three checks after it depend on
        // it.
        EXPECT_TRUE(Routines(RunViewCommand(s, QLatin1String(c.Command))).isEmpty())
            << "the second run switches it off";
        EXPECT_EQ(s.*c.Flags, 1);
        EXPECT_FALSE(s.Down.contains(QLatin1String(c.Button)));
        EXPECT_FALSE(s.Checked.contains(QLatin1String(c.Command)));
    }
}

TEST(ViewModeState, ConsumerButtonsAndTheSystemsPopUp)
{
    TViewModeState s;
    // Down on a systems button only drops the pop-up; the item then runs the mode.
    auto steps = ViewButtonClick(s, QStringLiteral("VNagrTB"), true);
    // The size is asserted before first() is read. A list of one also shows that the click itself
    // asks for neither a routine nor a repaint.
    ASSERT_EQ(steps.size(), 1);
    EXPECT_EQ(steps.first().Kind, TViewStep::Popup);
    EXPECT_TRUE(steps.first().Connected);
    // The same pop-up item gives different commands depending on which systems button opened the
    // menu. An empty string means that the item has no mode for that button.
    EXPECT_EQ(SystemsPopupCommand(8, true), QString()) << "all heating systems is no connected-system mode";
    EXPECT_EQ(SystemsPopupCommand(8, false), QStringLiteral("acViewKoefOtop"));
    EXPECT_EQ(SystemsPopupCommand(7, true), QStringLiteral("acViewNagrNSO"));
    RunViewCommand(s, SystemsPopupCommand(0, true));
    // Item 0 of the connected systems sets bit 13. The button is pressed by the mode that ran, not
    // by the click that dropped the menu.
    EXPECT_EQ(s.Potr, 1u << 13);
    EXPECT_TRUE(s.Down.contains(QStringLiteral("VNagrTB")));

    // Another consumer button takes over; releasing any of them restores the defaults and
    // raises all five.
    ViewButtonClick(s, QStringLiteral("VPerepadTB"), true);
    // Again one consumer mode replaces the other: bit 12 alone remains, and the button of the old
    // mode comes up with it.
    EXPECT_EQ(s.Potr, 1u << 12);
    EXPECT_FALSE(s.Down.contains(QStringLiteral("VNagrTB")));
    steps = ViewButtonClick(s, QStringLiteral("VPerepadTB"), false);
    EXPECT_EQ(s.Potr, 1u);
    for (const char* b : {"VPodvTeploNosTB", "VKolPodvTeplo", "VPerepadTB", "VNaporObrTB", "VNagrTB"})
        EXPECT_FALSE(s.Down.contains(QLatin1String(b))) << b;
}

TEST(ViewModeState, OwnersOffRestoresConsumersAndPipes)
{
    TViewModeState s;
    auto steps = RunViewCommand(s, QStringLiteral("acViewAllPrin"));
    // One command drives two kinds, pipes first and consumers second, and sets pipe bit 3 and
    // consumer bit 25.
    EXPECT_EQ(Routines(steps), (QStringList {QStringLiteral("ViewUchPrin"), QStringLiteral("ViewPotrPrin")}));
    EXPECT_EQ(s.Uch, B({3}));
    EXPECT_EQ(s.Potr, 1u << 25);
    steps = RunViewCommand(s, QStringLiteral("acViewAllPrin"));
    QList<TViewKind> restored;
    for (const TViewStep& step : steps)
        if (step.Kind == TViewStep::Defaults)
            restored << step.Of;
    // Switching off goes the other way round: consumers are restored before pipes.
    EXPECT_EQ(restored, (QList<TViewKind> {TViewKind::Potr, TViewKind::Uch}));
    EXPECT_EQ(s.Uch, 1);
    EXPECT_EQ(s.Potr, 1u);
}

TEST(ViewModeState, AModeAlreadyOnIsNotRepaintedAgain)
{
    TViewModeState s;
    EXPECT_TRUE(Repaints(RunViewCommand(s, QStringLiteral("acUchDiam"))));
    // The mode is already in the set, so nothing on the screen would change and no repaint is
    // asked for.
    EXPECT_FALSE(Repaints(RunViewCommand(s, QStringLiteral("acUchDiam"))));
    EXPECT_TRUE(Repaints(RunViewCommand(s, QStringLiteral("acUchStream"))));
    EXPECT_TRUE(Repaints(RunViewCommand(s, QStringLiteral("acUchStream")))) << "the flow is always repainted";
}

} // namespace

namespace {

// The saved values of a state read back through ApplySavedViews.
TViewModeState ReadBack(const QList<QPair<QString, QString>>& values)
{
    TViewModeState s;
    // ApplySavedViews asks for each value by key, so the reader decides what a missing key gives.
    // The lambda returns "0" for it, which keeps it apart from a key that is present with an empty
    // value.
    ApplySavedViews(s, [&](const QString& key) {
        for (const auto& [k, v] : values)
            if (k == key)
                return v;
        return QStringLiteral("0"); // a missing key
    });
    return s;
}

TEST(ViewModeState, SavedSetsRoundTrip)
{
    TViewModeState s;
    RunAll(s, {"acViewKoefGVSdros", "acUchHydroPoteri", "acUchDiam", "acUchStream", "acViewZad"});
    const auto values = SavedViewsValues(s);
    // Bits are written as ascending numbers whatever the order of the commands: losses, diameters
    // and flow give "1,2,5". An idle set is written as "0". The pairs are compared in order, so
    // the order of the keys is fixed too, and Ist has no entry.
    const QList<QPair<QString, QString>> want = {
        {"Potrebit", "7"}, {"Uch", "1,2,5"}, {"Zad", "1"}, {"Reg", "0"}, {"PNS", "0"}};
    EXPECT_EQ(values, want);

    const TViewModeState back = ReadBack(values);
    EXPECT_EQ(back.Potr, s.Potr);
    EXPECT_EQ(back.Uch, s.Uch);
    EXPECT_EQ(back.Zad, s.Zad);
    EXPECT_EQ(back.Reg, s.Reg);
    EXPECT_EQ(back.PNS, s.PNS);
    // What the routines check and press comes back with the modes.
    for (const char* name : {"acViewKoefGVSdros", "VPodvTeploNosTB", "acUchHydroPoteri", "VUdGidrPotTB", "acUchDiam",
             "VDiamsTB", "acUchStream", "VStreamTB", "acViewZad", "VZadTB"})
        EXPECT_TRUE(back.Checked.contains(QLatin1String(name)) || back.Down.contains(QLatin1String(name))) << name;
    // acPotrNil goes with bit 0, so it must not stay checked once a consumer mode has been read
    // back.
    EXPECT_FALSE(back.Checked.contains(QStringLiteral("acPotrNil")));
    EXPECT_EQ(SavedViewsValues(back), want);
}

TEST(ViewModeState, SavedValuesPieceByPiece)
{
    // Set is the expected mask: "1,2,5" gives 2 + 4 + 32 = 38, and "2,x,5" gives 4 + 32 = 36
    // because the bad piece does not spoil its neighbours.
    const struct
    {
        const char* Value;
        std::uint32_t Set;
    } cases[] = {
        {"", 0}, // an empty value is the empty set, not "none"
        {"0", 1},
        {"1,2,5", B({1, 2, 5})},
        {"1,,2", B({1, 2})}, // an empty piece is skipped
        {"2,x,5", B({2, 5})}, // so is one that is no number
        {"3,9", B({3})}, // beyond the last pipe member
        {" 4 ", B({4})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SavedSetOf(QString::fromLatin1(c.Value), 7), c.Set) << c.Value;
    // The second argument is the highest number accepted, itself included: with 28 the pieces 29
    // and 31 are dropped and 28 is kept.
    EXPECT_EQ(SavedSetOf(QStringLiteral("28,29,31"), 28), 1u << 28);
    EXPECT_EQ(SavedSetText(B({1, 2, 5}), 7), QStringLiteral("1,2,5"));
    // The empty set becomes an empty text, the counterpart of the first row above, so 0 and "none"
    // stay distinct when saved.
    EXPECT_EQ(SavedSetText(0, 7), QString());

    // Potrebit is present but empty and gives 0; Uch is absent, reads "0" and gives bit 0.
    const TViewModeState s = ReadBack({{"Potrebit", ""}});
    EXPECT_EQ(s.Potr, 0u) << "an empty consumer value";
    EXPECT_EQ(s.Uch, 1u) << "a missing key reads 0";
}

TEST(ViewModeState, ReapplyRunsTheModesThatAreOnInTheirOrder)
{
    TViewModeState s;
    RunAll(s,
        {"acViewKoefZSO", "acViewUchProkladka", "acUchDiam", "acUchHydroPoteri", "acUchStream", "acUchClosed",
            "acViewRegul", "acViewBalTypes"});
    const TViewModeState before = s;
    // The list has its own order, not that of the commands: ViewKoefZSO was switched on first but
    // comes fifth, and the losses come last. Eight commands give six routines, since acUchClosed
    // and acViewBalTypes have none in this list.
    EXPECT_EQ(ReapplyRoutines(s),
        (QStringList {
            "ViewUchDiam", "ViewUchProkladka", "ViewUchStream", "ViewRegul", "ViewKoefZSO", "ViewUchHydroPoteri"}));
    EXPECT_EQ(s.Potr, before.Potr);
    EXPECT_EQ(s.Uch, before.Uch);
    EXPECT_EQ(s.Reg, before.Reg);

    TViewModeState loads;
    RunViewCommand(loads, QStringLiteral("acViewNagrHVS"));
    EXPECT_EQ(ReapplyRoutines(loads), QStringList {"ViewNagrHVS"});
    EXPECT_TRUE(ReapplyRoutines(TViewModeState {}).isEmpty()) << "no mode on, nothing to apply";
}

// A mode whose request failed while the modes were applied again leaves its set, its check and
// its button; the other modes of the kind stay.
TEST(ViewModeState, AModeThatFailedAgainIsDropped)
{
    TViewModeState s;
    RunAll(s, {"acViewNazn", "acUchDiam", "acViewUchProkladka", "acViewZad"});
    const struct
    {
        const char* Routine;
        const char* Command;
        const char* Button; // nullptr: none
    } cases[] = {
        {"ViewUchDiam", "acUchDiam", "VDiamsTB"},
        {"ViewNazn", "acViewNazn", nullptr},
        {"ViewZad", "acViewZad", "VZadTB"},
    };
    // The rows share one state and drop their modes one after the other, so the checks after the
    // loop see the result of all three.
    for (const auto& c : cases) {
        // A failed request is known by its routine name, so the command to uncheck is found from
        // the routine.
        EXPECT_EQ(ReappliedCommand(QString::fromLatin1(c.Routine)), QLatin1String(c.Command));
        DropReappliedMode(s, QString::fromLatin1(c.Routine));
        EXPECT_FALSE(s.Checked.contains(QLatin1String(c.Command))) << c.Routine;
        if (c.Button)
            EXPECT_FALSE(s.Down.contains(QLatin1String(c.Button))) << c.Routine;
        EXPECT_FALSE(ReapplyRoutines(s).contains(QLatin1String(c.Routine)));
    }
    // Diameters are gone and bit 4 remains, so bit 0 is not set here. The consumer and valve sets
    // lost their last mode and therefore fall back to 1.
    EXPECT_EQ(s.Uch, B({4})) << "the laying type stays";
    EXPECT_TRUE(s.Down.contains(QStringLiteral("VTipProklTB")));
    EXPECT_EQ(s.Potr, 1u) << "no consumer mode left: none";
    EXPECT_EQ(s.Zad, 1u);
}

} // namespace
