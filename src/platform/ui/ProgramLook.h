#pragma once
// What every window of the program shares with the desktop: Qt's own dialogs and buttons in
// Russian, and the program's own icon on its windows.

#include <QIcon>

class QApplication;
class QWidget;

// Loads Qt's Russian translations (file and colour dialogs, standard buttons, the edit fields'
// menus) from the system's Qt translations. Returns whether they were found; without them Qt's
// dialogs stay English and nothing else changes.
bool LoadQtRussianTranslations(QApplication& app);

// The program's icon, drawn at the usual sizes.
QIcon ProgramIcon();

// The width a window needs for its whole caption in its title bar, with the bar's buttons.
int CaptionWidth(const QWidget& window);
// A tool window that is narrower than its caption needs is widened to it when it is shown, so
// that no title is cut off; a window whose width is fixed keeps it.
void KeepCaptionsWhole(QApplication& app);

// All of the above for the application: its translations, the icon of all its windows and whole
// captions of its tool windows.
void ApplyProgramLook(QApplication& app);
