/*
 * Makes the small pieces the source-data windows have in common, keeping no state between calls;
 * PlaceSourceWindow only feeds the user's settings to PlaceOnMonitor, which does the placing.
 */
#include "sourcedata/grids/SourceWindowParts.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/TextToolButton.h"
#include "shell/ParamSet.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeView>

QToolButton* SourceButton(QWidget* parent, const char* name, const QString& caption, const QString& hint, bool toggle)
{
    return TextToolButton(parent, name, caption, hint, toggle);
}

void PlaceSourceWindow(QWidget& w)
{
    PlaceOnMonitor(w, ParamSet.WindMonitors.Ish, ParamSet.WindMonitors.stIsh);
}

void PlaceOnMonitor(QWidget& w, int monitor, bool onTop)
{
    if (monitor == 0)
        return;
    // Qt hides a visible widget when its window flags change, so the window has to be shown after
    // this call, not before it.
    w.setWindowFlag(Qt::Window, true);
    if (onTop)
        w.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    const QList<QScreen*> screens = QGuiApplication::screens();
    // The number indexes Qt's screen list, so 1 is its second entry; with a number outside the
    // list the widget still becomes a window but is not moved. A window 800 wide on a monitor 1920
    // wide whose left edge is 1920 gets x = 1920 + 560 = 2480.
    if (monitor > 0 && monitor < screens.size()) {
        const QRect m = screens[monitor]->geometry();
        w.move(m.left() + (m.width() - w.width()) / 2, m.top() + (m.height() - w.height()) / 2);
    }
}

QWidget* SourceStatusBar(QWidget* parent, QLabel* panels[3])
{
    auto* status = new QStatusBar(parent);
    status->setObjectName(QStringLiteral("SBar1"));
    const int widths[] = {110, 80, 150};
    for (int i = 0; i < 3; ++i) {
        panels[i] = new QLabel(status);
        panels[i]->setObjectName(QStringLiteral("SBar1Panel%1").arg(i));
        panels[i]->setMinimumWidth(widths[i]);
        status->addWidget(panels[i]);
    }
    return status;
}

void PopupExpandMenu(QTreeView& tree, const QPoint& pos)
{
    QMenu menu(&tree);
    QAction* expand = menu.addAction(QStringLiteral("Развернуть все"));
    QAction* collapse = menu.addAction(QStringLiteral("Свернуть все"));
    QAction* chosen = ExecPopupMenu(menu, tree.viewport()->mapToGlobal(pos));
    // Any result other than these two actions leaves the tree as it was.
    if (chosen == expand)
        tree.expandAll();
    else if (chosen == collapse)
        tree.collapseAll();
}
