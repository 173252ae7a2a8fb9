#pragma once
// What the source-data windows share of their make-up: a tool button with its caption and
// hint, the placement on the monitor the user's settings name, the status bar's three panels
// and the expand and collapse menu of a tree.

#include <QString>

class QAbstractItemView;
class QLabel;
class QPoint;
class QToolButton;
class QTreeView;
class QWidget;

QToolButton* SourceButton(
    QWidget* parent, const char* name, const QString& caption, const QString& hint, bool toggle = false);
// A source-data window on a monitor of its own (ParamSet.WindMonitors.Ish not 0) is a window of
// its own centred there, on top of the others with stIsh.
void PlaceSourceWindow(QWidget& w);
// The same for the monitor given (0: the window stays a child of the main window).
void PlaceOnMonitor(QWidget& w, int monitor, bool onTop);
// A status bar of three panels 110, 80 and 150 pixels wide, added to the parent's layout.
QWidget* SourceStatusBar(QWidget* parent, QLabel* panels[3]);
// "Развернуть все" and "Свернуть все" at the point of the tree's viewport.
void PopupExpandMenu(QTreeView& tree, const QPoint& pos);
