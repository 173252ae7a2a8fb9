#pragma once
// A control that holds a value (a list, a number, date or time box, a slider) takes the mouse
// wheel only while it has the keyboard focus. Without it the wheel goes on to what holds the
// control, so that a page, a grid or a window scrolls under the pointer as the user turns the
// wheel, and no list or number changes that nobody chose. Such controls never take the focus by
// the wheel either: the first turn over one would otherwise give it the focus and the value.
// Scroll bars and the views that scroll keep the wheel as ever.

class QApplication;
class QWidget;

// Whether the control is one that the wheel would change.
bool TakesWheelAsValue(const QWidget& w);

// Installs the rule for every window of the application, once.
void KeepWheelForFocusedValues(QApplication& app);
