#pragma once
// Whether a command of the main window may run now. Every path that reaches a
// command (menu, tool bar, key, pop-up menu, dialog button) asks here, so that
// the current contour, network type and source, the access rules and a
// read-only session decide it in one place.

#include "schemdefs/SchemObjTypes.h"

#include <QString>

// The current choices a command depends on.
struct TCommandContext
{
    bool K = false; // a contour is current
    bool N = false; // one network type is chosen
    bool S = false; // a source is active
    int B = -1; // base of the network type; -1 for all networks
    bool ReadOnly = false;
    bool RoutePicking = false; // the route of a piezometric graph is being picked
    bool Launching = false; // a calculation launch runs
    TEditModes Modes {emInfo}; // the scheme windows' modes (the editor state's)
    // From the session's current state.
    static TCommandContext Current();
};

// The command is known to the table: its state is computed here.
bool IsStatefulCommand(const QString& name);
// Enabled: the command's condition holds. Commands the table does not know are
// enabled unless they write to the server in a read-only session.
bool CommandEnabled(const QString& name, const TCommandContext& ctx = TCommandContext::Current());
// What a disabled command waits for, in the words a user acts on ("" when it is enabled or
// waits for something the user cannot supply here): the missing contour, network or active
// source, in that order, as many as it needs.
QString CommandWaitsFor(const QString& name, const TCommandContext& ctx = TCommandContext::Current());
// For the items that are shown or hidden instead of being disabled.
bool CommandShownOnly(const QString& name);
// The route picking of the main window is on or off (acPezoWay).
void SetRoutePicking(bool on);
// A calculation launch runs: the commands that start one or change its model, network or
// source are off until it ends.
void SetLaunchRunning(bool on);
bool LaunchRunning();
// An object is being edited: the editor mode is on and the palette's cancel command is
// enabled. The mode commands refuse then.
bool EditorBusy();
// The command writes to the server: it is off in a read-only session.
bool CommandWrites(const QString& name);
// The session may edit the model: edit right "fn_Edit" = 2 and not read-only. Whether the
// editor command may run now (a contour, no mode that holds it back) is the command's own rule:
// CommandEnabled("acEditObjMode").
bool EditorAllowed();
// The modes in which the editor command is held back: selecting, the ruler, moving the scheme
// and editing the raster underlay each keep the editor out until they end.
bool ModesHoldEditorBack(TEditModes modes);
// The layer box may offer to move the selected elements into the chosen
// layer: edit right "fn_Edit" = 2 and not read-only.
bool LayerMoveAllowed();
// The layer window may add, delete, rename, hide and lock layers: rule
// "Layers" = 2 and not read-only.
bool LayersEditAllowed();
