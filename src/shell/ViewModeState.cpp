/*
 * Turns view commands and button clicks into changes of a TViewModeState and a list of steps for
 * the caller to carry out; nothing is drawn here. A TRun holds the state by reference and gathers
 * the steps in order, while tables tie commands to set members and buttons. In the sets, bit 0
 * stands for "no mode" and higher bits for single modes, and the check marks and pressed buttons
 * are kept beside them. The second half writes the sets as text, reads them back, lists the
 * routines that bring the restored modes on again, and takes out a single mode.
 */
#include "shell/ViewModeState.h"

#include "platform/ui/Dialogs.h"

#include <QHash>

namespace {

// The consumer modes: the bit of PotrViewModes, the button the routine presses.
struct TPotrMode
{
    int Bit;
    const char* Button;
};
// Bits must be unique and no higher than kLastPotrMember, because saving and restoring go by
// number; 19 has no command. The order of a QHash is not defined, so code that needs an order goes
// by member number instead.
const QHash<QString, TPotrMode>& PotrModes()
{
    static const QHash<QString, TPotrMode> t = {
        {"acViewKoefOtop", {1, "VPodvTeploNosTB"}},
        {"acViewKoefZSO", {2, "VPodvTeploNosTB"}},
        {"acViewKoefNSO", {3, "VPodvTeploNosTB"}},
        {"acViewKoefGVSpar", {4, "VPodvTeploNosTB"}},
        {"acViewKoefGVS2Stup", {5, "VPodvTeploNosTB"}},
        {"acViewKoefGVSPoslZSO", {6, "VPodvTeploNosTB"}},
        {"acViewKoefGVSdros", {7, "VPodvTeploNosTB"}},
        {"acViewKoefVentNV", {8, "VPodvTeploNosTB"}},
        {"acViewKoefVentVV", {9, "VPodvTeploNosTB"}},
        {"acViewKoefGVSPred", {10, "VPodvTeploNosTB"}},
        {"acViewKoefHVS", {11, "VPodvTeploNosTB"}},
        {"acViewPerepZSO", {12, "VPerepadTB"}},
        {"acViewNagrZSO", {13, "VNagrTB"}},
        {"acViewNagrNSO", {14, "VNagrTB"}},
        {"acViewNagrGVSpar", {15, "VNagrTB"}},
        {"acViewNagrGVS2Stup", {16, "VNagrTB"}},
        {"acViewNagrPoslZSO", {17, "VNagrTB"}},
        {"acViewNagrGVSdros", {18, "VNagrTB"}},
        {"acViewNagrVentNV", {20, "VNagrTB"}},
        {"acViewNagrVentVV", {21, "VNagrTB"}},
        {"acViewNagrGVSPred", {22, "VNagrTB"}},
        {"acViewNagrHVS", {23, "VNagrTB"}},
        {"acViewUrovenObr", {24, "VNaporObrTB"}},
        {"acViewPotrPrin", {25, nullptr}},
        {"acViewTeploZSO", {26, "VKolPodvTeplo"}},
        {"acShowDispPotr", {27, "DispPotrtb"}},
        {"acViewNazn", {28, nullptr}},
    };
    return t;
}

// All buttons that PotrModes names. PotrMode raises the whole group before it presses one, so a
// button added to that table belongs here too, or it would stay down.
const QStringList kPotrButtons = {
    "VPodvTeploNosTB", "VKolPodvTeplo", "VPerepadTB", "VNaporObrTB", "VNagrTB", "DispPotrtb"};
const QStringList kUchActions = {"acUchHydroPoteri", "acUchDiam", "acUchStream", "acViewUchPrin", "acViewUchProkladka",
    "acViewPeriods", "acUchClosed"};
const QStringList kUchButtons = {
    "VUdGidrPotTB", "VDiamsTB", "VStreamTB", "VTipProklTB", "ViewPeriodsTb", "VClosedUchBtn"};

// For n from 0 to 7; a higher bit would be lost in the conversion to eight bits.
constexpr std::uint8_t Bit8(int n)
{
    return std::uint8_t(1u << n);
}
// For example {2, 4, 5} gives 4 + 16 + 32 = 52.
constexpr std::uint8_t Bits8(std::initializer_list<int> ns)
{
    std::uint8_t v = 0;
    for (int n : ns)
        v |= Bit8(n);
    return v;
}

// The routine of a command: the command's name without "ac".
QString RoutineOf(const QString& command)
{
    return command.mid(2);
}

// Works on one command at a time. State changes take effect at once, while the steps are only
// collected, so a command that runs others appends their steps to the same list. The state must
// outlive the object.
class TRun
{
public:
    explicit TRun(TViewModeState& s) : S(s) {}
    TViewModeState& S;
    QList<TViewStep> Steps;

    void Routine(const QString& name) { Steps << TViewStep {TViewStep::Routine, name}; }
    void Defaults(TViewKind k) { Steps << TViewStep {TViewStep::Defaults, QString(), k}; }
    void Repaint() { Steps << TViewStep {TViewStep::Repaint}; }
    // The casts to void give both branches one type, since insert and remove return different
    // ones.
    void Check(const QString& a, bool on = true) { on ? void(S.Checked.insert(a)) : void(S.Checked.remove(a)); }
    void Press(const QString& b, bool on = true) { on ? void(S.Down.insert(b)) : void(S.Down.remove(b)); }

    // Consumer modes exclude one another: the set is replaced, not added to. From 4096 (member
    // 12), acViewNagrZSO adds the routine ViewNagrZSO and a repaint, and leaves 8192 (member 13).
    void PotrMode(const QString& cmd, const TPotrMode& m)
    {
        Routine(RoutineOf(cmd));
        // Asked before the set is overwritten below; afterwards the bit would always be on and no
        // repaint would be requested.
        if (!(S.Potr & (1u << m.Bit)))
            Repaint();
        S.Potr = 1u << m.Bit;
        // The command itself is in this table, so everything is unchecked first and the command
        // checked after. A mode without a button leaves the group's buttons as they are.
        for (auto it = PotrModes().cbegin(); it != PotrModes().cend(); ++it)
            Check(it.key(), false);
        Check(QStringLiteral("acPotrNil"), false);
        Check(cmd);
        if (m.Button) {
            for (const QString& b : kPotrButtons)
                Press(b, false);
            Press(QString::fromLatin1(m.Button));
        }
    }
    void PotrNil()
    {
        Defaults(TViewKind::Potr);
        S.Potr = 1;
        for (const QString& b : kPotrButtons)
            Press(b, false);
        // acViewNazn keeps its mark through this reset; when that command is switched off, Command
        // removes the mark itself before coming here.
        for (auto it = PotrModes().cbegin(); it != PotrModes().cend(); ++it)
            if (it.key() != QLatin1String("acViewNazn"))
                Check(it.key(), false);
        Check(QStringLiteral("acPotrNil"));
        Check(QStringLiteral("acViewPotrPrin"), false);
        Repaint();
    }
    // A pipe mode: routine, bits kept, bit set, repaint unless it was on (or always).
    void UchMode(const QString& cmd, std::uint8_t kept, int bit, const char* button, bool repaintAlways = false)
    {
        Routine(RoutineOf(cmd));
        const bool wasOn = S.Uch & Bit8(bit);
        if (repaintAlways || !wasOn)
            Repaint();
        S.Uch = std::uint8_t((S.Uch & kept) | Bit8(bit));
        Check(cmd);
        if (button)
            Press(QString::fromLatin1(button));
    }
    void UchNil()
    {
        Defaults(TViewKind::Uch);
        for (const QString& a : kUchActions)
            Check(a, false);
        for (const QString& b : kUchButtons)
            Press(b, false);
        // Bit 4 is acViewUchProkladka. It has to be tested before the set is reset, or the step
        // that frees its legend would never be added.
        if (S.Uch & Bit8(4))
            Steps << TViewStep {TViewStep::FreeLegend};
        S.Uch = 1;
        Repaint();
    }
    // Pump stations, valves and regulators share one shape.
    void Toggle8(std::uint8_t& flags, const QString& cmd, const QString& routine, const QString& button, TViewKind kind)
    {
        if (flags & Bit8(1))
            return Nil8(flags, cmd, button, kind);
        Routine(routine);
        flags = Bit8(1);
        Check(cmd);
        Press(button);
        Repaint();
    }
    void Nil8(std::uint8_t& flags, const QString& cmd, const QString& button, TViewKind kind)
    {
        Defaults(kind);
        flags = 1;
        Check(cmd, false);
        Press(button, false);
        Repaint();
    }
    // Ist holds one of three values: 1 for none, 2 for acShowDispIstok and 4 for acViewBalTypes.
    void IstokNil()
    {
        Defaults(TViewKind::Ist);
        S.Ist = 1;
        Check(QStringLiteral("acViewBalTypes"), false);
        Check(QStringLiteral("acShowDispIstok"), false);
        Press(QStringLiteral("DispIstokTB"), false);
        Press(QStringLiteral("BalanceTypesCTPTB"), false);
        Check(QStringLiteral("acIstokNil"));
        Repaint();
    }

    // Runs one command by its name. A name that no branch knows changes nothing and adds no steps.
    void Command(const QString& c)
    {
        // This command is also in PotrModes, so it must come before the general lookup below,
        // which would switch it on again instead of off. Its check mark tells whether it is on.
        if (c == QLatin1String("acViewNazn")) {
            if (S.Checked.contains(c)) {
                Check(c, false);
                return PotrNil();
            }
            Check(QStringLiteral("acViewAllPrin"), false);
            return PotrMode(c, PotrModes().value(c));
        }
        // No set has a bit for this command; its check mark alone remembers it. Switching it on
        // runs the pipe command and then the consumer command, with the steps of both in that
        // order; switching it off resets both kinds.
        if (c == QLatin1String("acViewAllPrin")) {
            if (S.Checked.contains(c)) {
                Check(c, false);
                PotrNil();
                return UchNil();
            }
            Check(QStringLiteral("acViewNazn"), false);
            Check(c);
            Command(QStringLiteral("acViewUchPrin"));
            return Command(QStringLiteral("acViewPotrPrin"));
        }
        if (PotrModes().contains(c))
            return PotrMode(c, PotrModes().value(c));
        if (c == QLatin1String("acPotrNil"))
            return PotrNil();

        if (c == QLatin1String("acUchHydroPoteri")) {
            UchMode(c, Bits8({2, 4, 5, 7}), 1, "VUdGidrPotTB");
            // Bit 6 falls out because it is not among the kept ones, but UchMode removes no marks,
            // so those of acViewPeriods are cleared by hand. The branch for acViewPeriods does the
            // same in reverse.
            Check(QStringLiteral("acViewPeriods"), false);
            return Press(QStringLiteral("ViewPeriodsTb"), false);
        }
        // The inverted bit 0 is 254: every other pipe mode stays on and only "no mode" goes.
        if (c == QLatin1String("acUchDiam"))
            return UchMode(c, std::uint8_t(~Bit8(0)), 2, "VDiamsTB");
        if (c == QLatin1String("acViewUchPrin"))
            return UchMode(c, Bits8({2, 4, 5}), 3, nullptr);
        if (c == QLatin1String("acViewUchProkladka"))
            return UchMode(c, std::uint8_t(~Bit8(0)), 4, "VTipProklTB");
        // The last argument asks for a repaint on every run, even with bit 5 already on.
        if (c == QLatin1String("acUchStream"))
            return UchMode(c, std::uint8_t(~Bit8(0)), 5, "VStreamTB", true);
        if (c == QLatin1String("acViewPeriods")) {
            UchMode(c, Bits8({2, 4, 5}), 6, "ViewPeriodsTb");
            Check(QStringLiteral("acUchHydroPoteri"), false);
            return Press(QStringLiteral("VUdGidrPotTB"), false);
        }
        // Nothing is masked out, not even bit 0: from 1 the set becomes 129, saved as "0,7".
        if (c == QLatin1String("acUchClosed"))
            return UchMode(c, 0xFF, 7, "VClosedUchBtn");
        if (c == QLatin1String("acUchNil"))
            return UchNil();

        if (c == QLatin1String("acViewPNS"))
            return Toggle8(S.PNS, c, QStringLiteral("ViewPNS"), QStringLiteral("VPNSTB"), TViewKind::PNS);
        if (c == QLatin1String("acPNSNil"))
            return Nil8(S.PNS, QStringLiteral("acViewPNS"), QStringLiteral("VPNSTB"), TViewKind::PNS);
        if (c == QLatin1String("acViewZad"))
            return Toggle8(S.Zad, c, QStringLiteral("ViewZad"), QStringLiteral("VZadTB"), TViewKind::Zad);
        if (c == QLatin1String("acZadNil"))
            return Nil8(S.Zad, QStringLiteral("acViewZad"), QStringLiteral("VZadTB"), TViewKind::Zad);
        if (c == QLatin1String("acViewRegul"))
            return Toggle8(S.Reg, c, QStringLiteral("ViewRegul"), QStringLiteral("VRegTB"), TViewKind::Reg);
        if (c == QLatin1String("acRegNil"))
            return Nil8(S.Reg, QStringLiteral("acViewRegul"), QStringLiteral("VRegTB"), TViewKind::Reg);

        // Not a toggle: a second run repeats the routine, without a repaint since bit 1 is already
        // on. acViewBalTypes below does switch itself off when run again.
        if (c == QLatin1String("acShowDispIstok")) {
            Routine(QStringLiteral("ShowDispIstok"));
            if (!(S.Ist & Bit8(1)))
                Repaint();
            S.Ist = Bit8(1);
            Check(c);
            Check(QStringLiteral("acViewBalTypes"), false);
            Press(QStringLiteral("DispIstokTB"));
            return Press(QStringLiteral("BalanceTypesCTPTB"), false);
        }
        if (c == QLatin1String("acViewBalTypes")) {
            if (S.Ist & Bit8(2))
                return IstokNil();
            Routine(QStringLiteral("ViewBalTypes"));
            S.Ist = Bit8(2);
            Check(c);
            Check(QStringLiteral("acShowDispIstok"), false);
            Press(QStringLiteral("BalanceTypesCTPTB"));
            Press(QStringLiteral("DispIstokTB"), false);
            return Repaint();
        }
        if (c == QLatin1String("acIstokNil"))
            return IstokNil();

        // Resets the six kinds in turn. Each adds its own defaults and repaint, so the caller gets
        // six repaints from this command.
        if (c == QLatin1String("acViewNil")) {
            PotrNil();
            UchNil();
            Nil8(S.PNS, QStringLiteral("acViewPNS"), QStringLiteral("VPNSTB"), TViewKind::PNS);
            Nil8(S.Zad, QStringLiteral("acViewZad"), QStringLiteral("VZadTB"), TViewKind::Zad);
            Nil8(S.Reg, QStringLiteral("acViewRegul"), QStringLiteral("VRegTB"), TViewKind::Reg);
            return IstokNil();
        }
    }
};

// Each view button: the command it runs down and up.
struct TButtonCommands
{
    // Null when pressing the button opens a menu instead of running a command.
    const char* Down;
    const char* Up;
};
const QHash<QString, TButtonCommands>& ButtonCommands()
{
    static const QHash<QString, TButtonCommands> t = {
        {"VPodvTeploNosTB", {nullptr, "acPotrNil"}},
        {"VKolPodvTeplo", {"acViewTeploZSO", "acPotrNil"}},
        {"VPerepadTB", {"acViewPerepZSO", "acPotrNil"}},
        {"VNaporObrTB", {"acViewUrovenObr", "acPotrNil"}},
        {"VNagrTB", {nullptr, "acPotrNil"}},
        {"VUdGidrPotTB", {"acUchHydroPoteri", "acUchNil"}},
        {"VDiamsTB", {"acUchDiam", "acUchNil"}},
        {"VTipProklTB", {"acViewUchProkladka", "acUchNil"}},
        {"ViewPeriodsTb", {"acViewPeriods", "acUchNil"}},
        {"VStreamTB", {"acUchStream", "acUchNil"}},
        {"VClosedUchBtn", {"acUchClosed", "acUchNil"}},
        {"VPNSTB", {"acViewPNS", "acPNSNil"}},
        {"VZadTB", {"acViewZad", "acZadNil"}},
        {"VRegTB", {"acViewRegul", "acRegNil"}},
        {"DispPotrtb", {"acShowDispPotr", "acPotrNil"}},
        {"DispIstokTB", {"acShowDispIstok", "acIstokNil"}},
    };
    return t;
}

// The commands that TRun::Command handles beyond those in PotrModes. A new branch there needs its
// name here, or IsViewCommand and ViewStateNames will not know it.
const QStringList kOtherCommands = {"acPotrNil", "acUchHydroPoteri", "acUchDiam", "acViewUchPrin", "acViewUchProkladka",
    "acUchStream", "acViewPeriods", "acUchClosed", "acUchNil", "acViewPNS", "acPNSNil", "acViewZad", "acZadNil",
    "acViewRegul", "acRegNil", "acShowDispIstok", "acViewBalTypes", "acIstokNil", "acViewNil", "acViewAllPrin"};

} // namespace

// Button names count as well, although TRun::Command has no branch for them; they go through
// ViewButtonClick.
bool IsViewCommand(const QString& name)
{
    return PotrModes().contains(name) || kOtherCommands.contains(name) || ButtonCommands().contains(name);
}

const QStringList& ViewStateNames()
{
    static const QStringList names = [] {
        QStringList n = PotrModes().keys();
        // BalanceTypesCTPTB is added by itself because it is not in ButtonCommands, though the
        // commands do press and raise it.
        n << kOtherCommands << ButtonCommands().keys() << QStringLiteral("BalanceTypesCTPTB");
        n.removeDuplicates();
        return n;
    }();
    return names;
}

// The state is already changed when this returns; the steps are still to be carried out, in list
// order.
QList<TViewStep> RunViewCommand(TViewModeState& s, const QString& command)
{
    TRun run(s);
    run.Command(command);
    return run.Steps;
}

QList<TViewStep> ViewButtonClick(TViewModeState& s, const QString& button, bool down)
{
    const auto it = ButtonCommands().constFind(button);
    // An unknown button leaves the state untouched.
    if (it == ButtonCommands().cend())
        return {};
    TRun run(s);
    // Recorded before the command runs, so that the command has the last word on the button.
    // Raising a button runs the reset of its whole kind: VDiamsTB going up runs acUchNil, which
    // ends the other pipe modes too.
    run.Press(button, down);
    // Applies to VPodvTeploNosTB and VNagrTB, which each serve several modes. Only the button
    // changes here; the mode stays as it was until a command is run. The last value of the step
    // tells the two apart.
    if (down && !it->Down) {
        run.Steps << TViewStep {TViewStep::Popup, button, TViewKind::Potr, button == QLatin1String("VNagrTB")};
        return run.Steps;
    }
    run.Command(QString::fromLatin1(down ? it->Down : it->Up));
    return run.Steps;
}

// The tag is a position in both arrays, so they must keep the same order and length. Tag 7 gives
// acViewKoefNSO, or acViewNagrNSO when connected; tag 8 has no connected command and gives an
// empty string, as does a tag outside 0 to 10.
QString SystemsPopupCommand(int tag, bool connected)
{
    static const char* const koef[] = {"acViewKoefZSO", "acViewKoefGVSpar", "acViewKoefGVS2Stup",
        "acViewKoefGVSPoslZSO", "acViewKoefGVSdros", "acViewKoefVentNV", "acViewKoefVentVV", "acViewKoefNSO",
        "acViewKoefOtop", "acViewKoefGVSPred", "acViewKoefHVS"};
    static const char* const nagr[] = {"acViewNagrZSO", "acViewNagrGVSpar", "acViewNagrGVS2Stup", "acViewNagrPoslZSO",
        "acViewNagrGVSdros", "acViewNagrVentNV", "acViewNagrVentVV", "acViewNagrNSO", nullptr, "acViewNagrGVSPred",
        "acViewNagrHVS"};
    if (tag < 0 || tag > 10)
        return {};
    const char* c = connected ? nagr[tag] : koef[tag];
    return c ? QString::fromLatin1(c) : QString();
}

namespace {
// Refuses to run a routine or save, each time with a message, and ignores the other calls, so a
// holder of the interface needs no null check.
class TNoViewModes : public ISchemViewModes
{
public:
    bool RunRoutine(const QString&) override
    {
        ShowMessageBox(QStringLiteral("Этот режим отображения пока недоступен."));
        return false;
    }
    void RestoreDefaults(TViewKind) override {}
    void FreeProklLegend() override {}
    bool SaveViews(QString& error) override
    {
        error = QStringLiteral("Режимы отображения пока недоступны.");
        return false;
    }
    void LoadSavedViews() override {}
    void ReapplyViewModes() override {}
};
} // namespace

ISchemViewModes& ISchemViewModes::NotRegistered()
{
    // Shared by all callers, which is harmless as the object has no fields; the reference stays
    // valid until the program ends.
    static TNoViewModes none;
    return none;
}

// ---------------------------------------------------------------------------
// Saved sets and applying the modes again

namespace {

// The pipe members with their command and button, members 1 to 7.
struct TUchMember
{
    const char* Command;
    const char* Button;
    const char* Routine; // applied again; nullptr: not applied again
};
// The position is the link to the bits: member m is at m - 1 and must match the bit that Command
// passes to UchMode.
constexpr TUchMember kUchMembers[] = {
    {"acUchHydroPoteri", "VUdGidrPotTB", "ViewUchHydroPoteri"},
    {"acUchDiam", "VDiamsTB", "ViewUchDiam"},
    {"acViewUchPrin", nullptr, "ViewUchPrin"},
    {"acViewUchProkladka", "VTipProklTB", "ViewUchProkladka"},
    {"acUchStream", "VStreamTB", "ViewUchStream"},
    {"acViewPeriods", "ViewPeriodsTb", nullptr},
    {"acUchClosed", "VClosedUchBtn", nullptr},
};

// The one-member kinds: their set, command, button and routine.
struct TOneMember
{
    // A pointer to member, so that one loop can read and write PNS, Zad and Reg as s.*k.Set. Bit 1
    // means on.
    std::uint8_t TViewModeState::*Set;
    const char* Key; // of section "SaveViews"
    const char* Command;
    const char* Button;
    const char* Routine;
};
constexpr TOneMember kOneMemberKinds[] = {
    {&TViewModeState::PNS, "PNS", "acViewPNS", "VPNSTB", "ViewPNS"},
    {&TViewModeState::Zad, "Zad", "acViewZad", "VZadTB", "ViewZad"},
    {&TViewModeState::Reg, "Reg", "acViewRegul", "VRegTB", "ViewRegul"},
};

// The highest bit in PotrModes. A mode above it would be neither saved nor restored.
constexpr int kLastPotrMember = 28;
constexpr int kLastUchMember = 7;

// The command of a consumer member; empty for a member without one.
QString PotrCommandOf(int member)
{
    for (auto it = PotrModes().cbegin(); it != PotrModes().cend(); ++it)
        if (it->Bit == member)
            return it.key();
    return {};
}

bool Has(std::uint32_t set, int member)
{
    // The range is tested first because shifting a 32-bit value by 32 or more, or by a negative
    // count, is undefined.
    return member >= 0 && member < 32 && (set & (1u << member)) != 0;
}

} // namespace

// Lists the members in rising order: 6 gives "1,2", 1 gives "0" and an empty set gives an empty
// string. Bits above lastMember are left out.
QString SavedSetText(std::uint32_t set, int lastMember)
{
    QStringList members;
    for (int m = 0; m <= lastMember && m < 32; ++m)
        if (Has(set, m))
            members << QString::number(m);
    return members.join(QLatin1Char(','));
}

// The reverse of SavedSetText, but lenient: a piece that is no number or is out of range is
// skipped, and a repeated one does no harm. With lastMember 7, "2, x,99,5" gives 4 + 32 = 36. An
// empty value gives 0, without even bit 0.
std::uint32_t SavedSetOf(const QString& value, int lastMember)
{
    std::uint32_t set = 0;
    if (value.isEmpty())
        return set;
    for (const QString& piece : value.split(QLatin1Char(','))) {
        bool ok = false;
        const int m = piece.trimmed().toInt(&ok, 10);
        if (ok && m >= 0 && m <= lastMember && m < 32)
            set |= 1u << m;
    }
    return set;
}

// The keys must be the ones ApplySavedViews asks for. Ist is not among the saved sets.
QList<QPair<QString, QString>> SavedViewsValues(const TViewModeState& s)
{
    return {{QStringLiteral("Potrebit"), SavedSetText(s.Potr, kLastPotrMember)},
        {QStringLiteral("Uch"), SavedSetText(s.Uch, kLastUchMember)}, {QStringLiteral("Zad"), SavedSetText(s.Zad, 1)},
        {QStringLiteral("Reg"), SavedSetText(s.Reg, 1)}, {QStringLiteral("PNS"), SavedSetText(s.PNS, 1)}};
}

namespace {

// The commands of the five saved kinds checked, and their buttons down, as the sets say.
void MarkSavedKinds(TViewModeState& s)
{
    // Used only for Check and Press; no steps arise from marking.
    TRun marks(s);
    for (auto it = PotrModes().cbegin(); it != PotrModes().cend(); ++it)
        marks.Check(it.key(), Has(s.Potr, it->Bit));
    // Several members share a button, so all are raised first and then pressed for the members
    // that are on. Setting each button from each member in turn would let member 14, being off,
    // raise the VNagrTB that member 13 had pressed.
    for (const QString& b : kPotrButtons)
        marks.Press(b, false);
    // A restored set may hold 19, which has no command; the lookup then yields a default entry
    // with a null button and nothing is pressed.
    for (int m = 1; m <= kLastPotrMember; ++m)
        if (const char* button = Has(s.Potr, m) ? PotrModes().value(PotrCommandOf(m)).Button : nullptr)
            marks.Press(QString::fromLatin1(button));
    marks.Check(QStringLiteral("acPotrNil"), Has(s.Potr, 0));
    for (int m = 1; m <= kLastUchMember; ++m) {
        const TUchMember& u = kUchMembers[m - 1];
        marks.Check(QString::fromLatin1(u.Command), Has(s.Uch, m));
        if (u.Button)
            marks.Press(QString::fromLatin1(u.Button), Has(s.Uch, m));
    }
    for (const TOneMember& k : kOneMemberKinds) {
        marks.Check(QString::fromLatin1(k.Command), Has(s.*k.Set, 1));
        marks.Press(QString::fromLatin1(k.Button), Has(s.*k.Set, 1));
    }
}

} // namespace

// Replaces the five saved sets and their marks and leaves Ist alone. The callback gives the stored
// text for a key. No routine is run here; ReapplyRoutines names those that follow from the new
// sets.
void ApplySavedViews(TViewModeState& s, const std::function<QString(const QString& key)>& value)
{
    s.Potr = SavedSetOf(value(QStringLiteral("Potrebit")), kLastPotrMember);
    s.Uch = std::uint8_t(SavedSetOf(value(QStringLiteral("Uch")), kLastUchMember));
    for (const TOneMember& k : kOneMemberKinds)
        s.*k.Set = std::uint8_t(SavedSetOf(value(QString::fromLatin1(k.Key)), 1));
    MarkSavedKinds(s);
}

// The order of the result comes from the lists below, not from the bit numbers. With consumer
// member 13, pipe members 1 and 2 and PNS on, it is ViewNagrZSO, ViewUchDiam, ViewPNS,
// ViewUchHydroPoteri. Consumer member 27 and pipe members 6 and 7 are in no list and so are not
// applied again.
QStringList ReapplyRoutines(const TViewModeState& s)
{
    QStringList r;
    const auto potr = [&](std::initializer_list<int> members) {
        for (int m : members)
            if (Has(s.Potr, m))
                r << RoutineOf(PotrCommandOf(m));
    };
    const auto uch = [&](std::initializer_list<int> members) {
        for (int m : members)
            if (Has(s.Uch, m) && kUchMembers[m - 1].Routine)
                r << QString::fromLatin1(kUchMembers[m - 1].Routine);
    };
    potr({13, 14, 15, 16, 17, 18, 22, 20, 21, 23});
    potr({12, 24, 25, 28});
    uch({2, 3, 4, 5});
    // A pump-station, valve or regulator mode that is on is applied again, and only then.
    for (const TOneMember& k : kOneMemberKinds)
        if (Has(s.*k.Set, 1))
            r << QString::fromLatin1(k.Routine);
    potr({26, 1, 2, 3, 4, 5, 6, 7, 10, 8, 9, 11});
    uch({1});
    return r;
}

// Takes names as ReapplyRoutines gives them. For some pipe modes these differ from the names in
// the steps: acUchDiam is "ViewUchDiam" here but "UchDiam" in a step, so the latter finds nothing.
QString ReappliedCommand(const QString& routine)
{
    for (auto it = PotrModes().cbegin(); it != PotrModes().cend(); ++it)
        if (RoutineOf(it.key()) == routine)
            return it.key();
    for (const TUchMember& u : kUchMembers)
        if (u.Routine && routine == QLatin1String(u.Routine))
            return QString::fromLatin1(u.Command);
    for (const TOneMember& k : kOneMemberKinds)
        if (routine == QLatin1String(k.Routine))
            return QString::fromLatin1(k.Command);
    return {};
}

// Takes one mode out of the state. An unknown routine gives an empty command that matches no
// table, so the sets stay as they are and only the marks are rebuilt.
void DropReappliedMode(TViewModeState& s, const QString& routine)
{
    const QString command = ReappliedCommand(routine);
    if (const auto it = PotrModes().constFind(command); it != PotrModes().cend()) {
        s.Potr &= ~(1u << it->Bit);
        // A set left empty becomes 1, the "no mode" value, which also makes MarkSavedKinds check
        // acPotrNil.
        if (s.Potr == 0)
            s.Potr = 1;
    }
    for (int m = 1; m <= kLastUchMember; ++m)
        if (command == QLatin1String(kUchMembers[m - 1].Command)) {
            // From 6, dropping member 2 leaves 2; dropping member 1 as well leaves 0, which
            // becomes 1.
            s.Uch = std::uint8_t(s.Uch & ~Bit8(m));
            if (s.Uch == 0)
                s.Uch = 1;
        }
    for (const TOneMember& k : kOneMemberKinds)
        if (command == QLatin1String(k.Command))
            s.*k.Set = 1;
    // Comes last, because the marks are worked out from the sets changed above.
    MarkSavedKinds(s);
}
