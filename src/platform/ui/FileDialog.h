#pragma once

// The file dialog the client shows where the desktop gives it Qt's own: its list of files in
// detail view shows each column whole. The date column is as wide as a date of the locale the
// list writes its dates in, and the window as wide as its columns need, within the screen.

#include <QString>

#include <memory>

class QFileDialog;
class QWidget;

// An open (save false) or save dialog with its caption, folder or file name and filter in Qt's
// form ("Excel (*.xls);;Все файлы (*)"), not yet shown; it fits its columns when shown.
std::unique_ptr<QFileDialog> MakeFileDialog(
    bool save, QWidget* owner, const QString& caption, const QString& dir, const QString& qtFilter);
