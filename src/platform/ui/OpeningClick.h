#pragma once
// A click that opens a window is not also taken by that window. A passport that opens on the
// press of a habitual double click comes up under the pointer; the rest of the double click
// (the release of the opening press, the second press, its release) would land in it and drop
// open the list or press the button that happens to be there. So a window opened while a click
// is under way ignores the mouse buttons the user held as it opened, and a press that comes
// within the double-click interval of the opening press (the platform's own), with what that
// press drags and its release. The window takes the mouse as ever from the next click on.

class QApplication;

// Installs the rule for every window of the application, once.
void KeepOpeningClickOutOfNewWindows(QApplication& app);
