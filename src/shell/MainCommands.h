#pragma once
// The main window's command vocabulary as one table: each command's name, its place in the
// menu bar, caption, short cut, hint, how it opens its window, and its tool button. The
// main window builds its menus, actions and tool bars from it; whether a command is enabled
// is CommandState's.

#include <QString>

#include <vector>

// How a command opens its window.
enum class TOpenWay {
    Own, // a handler of its own
    Modal, // created (owner: the main window), shown modally, freed
    ModalApp, // the same, owned by the application
    Single, // found again by its name, else created; set to normal and shown
    SingleFront, // Single, and a window that was found is brought to the front
    Grid, // Single for a source-data grid of a table type, switched and refilled
    GridOnCreate, // a grid that gets its table type and rows only when it is created
    NewWindow, // a new window each time, shown non-modally
    NewWindowApp, // the same, owned by the application
    Nothing, // the command does nothing
};

enum TCommandFlag : unsigned {
    kCheckable = 1, // a check-style command
    kCheckedAtStart = 2, // checked in the form
    kItemHidden = 4, // its menu item is hidden
    kNoAutoCheck = 8, // checkable, but the handler sets the checked state itself
};

struct TCommandRow
{
    const char* Name;
    // The menu path, levels separated by '/' ("Исходные/Потребители"); "" for an item of the
    // menu bar itself; nullptr for a command without a menu item.
    const char* Menu;
    const char* Caption;
    const char* Shortcut; // in QKeySequence's portable form, or nullptr
    const char* Hint; // or nullptr
    TOpenWay Way;
    const char* Window; // the class of the window the command opens, or nullptr
    int TableType; // the grid's table type (Grid, GridOnCreate)
    unsigned Flags;
};

// Every command of the main window, in menu order.
const std::vector<TCommandRow>& MainCommandTable();
const TCommandRow* FindMainCommand(const QString& name);

// A tool bar of the main window and what it holds: command names and the names of the
// controls that the window places there itself.
struct TToolBarItem
{
    const char* Name; // a command of the table, or a control's name
    const char* Button; // the tool button's name, or nullptr
    const char* Text; // the button's text where the command has no caption of its own
};
struct TToolBarRow
{
    const char* Name;
    const char* Title;
    bool BreakBefore; // starts a new row of bars
    std::vector<TToolBarItem> Items;
};
const std::vector<TToolBarRow>& MainToolBarTable();

// The view switches of the tool bars ("Панели инструментов") and of the find window's pages
// ("Поиск"): command, its settings key, and the tool bar it shows or hides.
struct TSwitchRow
{
    const char* Name;
    const char* Key; // nullptr: kept in no settings key
    const char* Bar; // the bar shown or hidden (panel switches only)
};
const std::vector<TSwitchRow>& PanelSwitchTable();
const std::vector<TSwitchRow>& SearchPageTable();
