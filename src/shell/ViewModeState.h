#pragma once
// The scheme view modes as the main window keeps them: which mode of each object kind is on
// (the flag sets), which mode commands are checked and which view buttons are down. A
// command changes this state and answers the steps the window then carries out: the
// colouring routines of the scheme view, the default colours of a kind, the laying-type
// legend, the repaint. Nothing here touches a window or the server, so the rules can be
// followed command by command.

#include "platform/core/ServiceRegistry.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>

// The object kinds whose colours a view mode changes.
enum class TViewKind { Potr, Uch, PNS, Zad, Reg, Ist };

struct TViewModeState
{
    // Bit n set: mode n is on; bit 0 alone: no mode.
    std::uint32_t Potr = 1;
    std::uint8_t Uch = 1;
    std::uint8_t PNS = 1;
    std::uint8_t Zad = 1;
    std::uint8_t Reg = 1;
    std::uint8_t Ist = 1;
    QSet<QString> Checked; // view-mode commands that are checked
    QSet<QString> Down; // view buttons that are down
};

struct TViewStep
{
    enum TKind {
        Routine, // run the colouring routine Name ("ViewNazn", "ViewUchDiam" ...)
        Defaults, // give the objects of Kind their default colours
        FreeLegend, // free the laying-type legend window
        Repaint, // repaint every scheme window
        Popup, // drop the systems pop-up down at button Name (Connected: connected systems)
    };
    TKind Kind = Repaint;
    QString Name;
    TViewKind Of = TViewKind::Potr;
    bool Connected = false;
    bool operator==(const TViewStep&) const = default;
};

// The command is one of the view-mode commands or view buttons handled here.
bool IsViewCommand(const QString& name);
// Every command and button whose checked or pressed state the view state holds.
const QStringList& ViewStateNames();

// Runs the command on the state and answers the steps to carry out, in order. The steps
// are what must happen for the new state to be true; the caller keeps the old state when a
// step fails.
QList<TViewStep> RunViewCommand(TViewModeState& s, const QString& command);
// A click on a view button that left it down (or up).
QList<TViewStep> ViewButtonClick(TViewModeState& s, const QString& button, bool down);
// The command of a systems pop-up item by its tag, for the coefficient button or the
// connected-systems one; empty when the item does nothing.
QString SystemsPopupCommand(int tag, bool connected);

// The saved mode sets (section "SaveViews" of the settings file beside the program).
// The value of a set: its members in ascending order joined by "," ("7", "1,2,5"); an empty
// set gives "".
QString SavedSetText(std::uint32_t set, int lastMember);
// The set a saved value gives. A piece that is not a whole number, or names a member beyond
// lastMember, is skipped; the others still count. An empty value is the empty set.
std::uint32_t SavedSetOf(const QString& value, int lastMember);
// The sets of a state as the settings keep them: "Potrebit", "Uch", "Zad", "Reg", "PNS" with
// their values, in that order.
QList<QPair<QString, QString>> SavedViewsValues(const TViewModeState& s);
// The state with the five sets of the saved values (a key that is absent reads "0"); the CTP
// set and its marks stay. The commands and buttons of the five kinds show the members read:
// checked and down, as the routines of those modes leave them.
void ApplySavedViews(TViewModeState& s, const std::function<QString(const QString& key)>& value);
// The routines that apply every active mode again, in their order; the modes that are not
// applied again (laying periods, closed sections, the dispatch marks, the CTP modes) are left
// out, and no set changes.
QStringList ReapplyRoutines(const TViewModeState& s);
// The command of a routine that ReapplyRoutines gives ("ViewUchDiam": "acUchDiam").
QString ReappliedCommand(const QString& routine);
// Takes the mode of that routine out of its set, as one whose request failed: its command is
// unchecked and its button raised; a set left empty holds "none" again.
void DropReappliedMode(TViewModeState& s, const QString& routine);

// The colouring routines of the scheme view and what goes with them. Without a registration
// the routines say that the mode is not available yet, and the default colours, the legend
// and the saved modes are left alone.
class ISchemViewModes
{
public:
    virtual ~ISchemViewModes() = default;
    static ISchemViewModes& NotRegistered();
    // Asks the server and colours the objects; false when the routine is not there.
    virtual bool RunRoutine(const QString& routine) = 0;
    virtual void RestoreDefaults(TViewKind kind) = 0;
    virtual void FreeProklLegend() = 0;
    // Writes the active flag sets to section "SaveViews" of the settings file; false, with
    // the reason for the user in `error`, when they were not written.
    virtual bool SaveViews(QString& error) = 0;
    // Reads the saved modes and applies them.
    virtual void LoadSavedViews() = 0;
    // Applies again every mode of the flag sets (a model or contour change, a calculation, the
    // start). A mode whose request the server refuses is skipped with a message and taken out
    // of its set; the others still apply. A lost connection ends the whole of it.
    virtual void ReapplyViewModes() = 0;
};
