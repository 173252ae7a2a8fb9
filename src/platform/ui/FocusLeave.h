#pragma once
// When an edit checks what was typed on leaving it: the user moved to another control of the
// same window (a click, Tab, a shortcut, or the program moving the focus on). Not when the
// window lost the activation (to the very message box a bad value shows, or to another
// program), not when a pop-up menu took the focus, and not when the focus went to one of the
// controls passed: a Cancel button, whose click must go through whatever the edit holds, or an
// OK button that checks every edit itself.

#include <initializer_list>

class QEvent;
class QWidget;

// `event` is a focus-out of the edit; false for any other event.
bool LeavesForAnotherControl(const QEvent* event, std::initializer_list<const QWidget*> passThrough = {});
