#pragma once
// Drives a real window the way a user does: a control is found by the caption the user reads
// (or its object name), then clicked, typed into or picked from a menu; a shortcut is pressed on
// the window; a picture is compared with the one a painter draws. A control that is hidden or
// greyed is not pressed: the call fails the test instead, as the user could not press it either.
//
// Every finder returns nullptr and adds a test failure naming what it looked for, so a test reads
//     ASSERT_TRUE(Click(FindButton(form, "Готово")));

#include <QImage>
#include <QKeySequence>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>

class QAbstractButton;
class QAction;
class QLabel;
class QMenu;
class QTableWidget;
class QWidget;

namespace ui_test {

// The caption as the user reads it: without the '&' that marks an accelerator, trimmed.
QString PlainCaption(const QString& caption);

// A button (push, tool, check, radio) whose caption or object name is `caption`, among the
// children of `root` (or `root` itself). Hidden ones are found too: Click tells them apart.
QAbstractButton* FindButton(QWidget* root, const QString& caption);
// Any widget of that object name, or a label whose caption is `caption` and its buddy or the
// widget laid out beside it (the edit a user types into next to "Улица").
QWidget* FindWidget(QWidget* root, const QString& nameOrLabel);
template <class T> T* Find(QWidget* root, const QString& nameOrLabel)
{
    return qobject_cast<T*>(FindWidget(root, nameOrLabel));
}
// An action reachable from `root` (its menu bar, tool bars, context menus) by caption or name.
QAction* FindAction(QWidget* root, const QString& caption);

// Presses and releases the left button in the middle of `w`; false (and a test failure) when the
// widget is hidden, greyed or covered by a disabled ancestor.
bool Click(QWidget* w);
bool DoubleClick(QWidget* w);
// Clicks the tab captioned `caption` of the tab bars under `root`; false (and a test failure)
// when there is none, or it is hidden or greyed, or the click did not make its page current.
bool ClickTab(QWidget* root, const QString& caption);
// The window as it is, then each page of its tab widgets in turn, nested pages within their
// page, made current as a click on its tab makes it: look is called with the path of tab
// captions that leads to the page ("" for the window as it is, "/Общие/Ввод").
void EveryPage(QWidget* window, const std::function<void(const QString& path)>& look);
// Double-clicks the cell (row, column) of a table where the user sees it.
bool DoubleClickCell(QTableWidget* table, int row, int column);
// Presses and releases the right button at `pos` of `w` (its middle when null), with the
// context-menu request the platform makes of it: the pop-up menu that opened, or nullptr.
QMenu* RightClick(QWidget* w, QPoint pos = QPoint());
// Gives `w` the keyboard focus as a click would, selects what it holds and types `text`.
bool TypeInto(QWidget* w, const QString& text);
// Types `text` key by key into the widget that has it, Cyrillic letters too.
void TypeKeys(QWidget* w, const QString& text);
// Presses a key sequence ("Ctrl+E") with the focus in `window`, as the user does on the window.
void PressShortcut(QWidget* window, const QKeySequence& keys);
// Picks a menu item by its path of captions from the window's menu bar ("Вид|Панели
// инструментов|Стандартная"): every step must be visible and enabled. Returns whether the item
// was reached and triggered.
bool PickMenuItem(QWidget* window, const QString& path);
// The visible, enabled item captions of a menu, in order (separators left out).
QStringList MenuCaptions(QMenu* menu);
// Presses a tool bar's button or a menu's action the way the user reaches it: through the
// widget that shows it when there is one, else through its menu.
bool Trigger(QAction* action);

// One notch of the mouse wheel (delta 120 up, -120 down) with the pointer resting at `at` of `over`
// (its middle when null), delivered as the application delivers the platform's wheel: the widget
// there (the edit of a number box), or the nearest one above it, that takes the focus by the
// wheel takes it, then the event goes to the widget there and on to its parents while they leave
// it.
void TurnWheel(QWidget* over, int delta, QPoint at = QPoint());
// The value a list (its index and text), a number, date or time box (its text) or a slider shows.
QString ValueText(QWidget* w);

// Minimises the window that holds `w` (its sub-window of the frame, else its own window) once
// it is on the screen, and restores it, as the user does from the task bar or the frame; false
// (and a test failure) when it is hidden, did not go down or did not come back. Under a window
// manager a window of its own must really leave the screen and come back.
bool MinimiseAndRestore(QWidget* w);

// Waits until the window that holds `w` is where the window system leaves it: exposed and, on an
// X screen, framed by the window manager with its frame brought inside the available area where
// the program can bring it there. Before that the window may still take other sizes: the
// manager answers the moves and resizes the program asked for as it showed the window (a
// dialog's placement over its parent, then its own size) one by one, and each answer resizes
// the window to the size it names, until the manager maps it after the last of them. False (and
// a test failure) when it never came on the screen or was never framed.
bool WaitUntilPlaced(QWidget* w);

// What the window shows now, at one device pixel per logical pixel.
QImage Picture(QWidget* w);
// Pixels where two pictures differ; the pictures must be the same size (else the count of
// pixels of the larger one).
int DifferingPixels(const QImage& a, const QImage& b);
// Saves a picture to build/artefacts/<name> for a person to look at; returns the path.
QString SaveArtefact(const QImage& picture, const QString& name);

} // namespace ui_test
