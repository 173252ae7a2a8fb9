#pragma once
// A control that holds a value (a list, a number, date or time box, a slider) takes the mouse
// wheel only while it has the keyboard focus that the user gave it: by a click on it, by Tab or
// Shift+Tab, by a label's shortcut, or by a key pressed in it. The focus a window gives on its
// own (a form that focuses its first list as it opens, the focus handed on when a control is
// disabled or hidden) does not count, so the first turn over a list the window focused changes
// nothing. The user's focus still counts when the window comes back to the front. Without it
// the wheel goes on to what holds the control, so that a page, a grid or a window scrolls under
// the pointer as the user turns the wheel, and no list or number changes that nobody chose.
// Such controls never take the focus by the wheel either: the first turn over one would
// otherwise give it the focus and the value. Scroll bars and the views that scroll keep the
// wheel as ever.

class QApplication;
class QWidget;

// Whether the control is one that the wheel would change.
bool TakesWheelAsValue(const QWidget& w);

// Installs the rule for every window of the application, once.
void KeepWheelForFocusedValues(QApplication& app);
