#pragma once

class QString;
class QToolButton;
class QWidget;

// A tool button of a window's button strip that shows its caption as text, with its object name
// and hint; a toggle when asked.
QToolButton* TextToolButton(
    QWidget* parent, const char* name, const QString& caption, const QString& hint, bool toggle = false);
