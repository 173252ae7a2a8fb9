#include "UserActions.h"

#include "ExternalReaders.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace ui_test {

QString PlainCaption(const QString& caption)
{
    QString s = caption;
    // "&&" stands for a literal ampersand; a single '&' marks the accelerator.
    s.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    s.remove(QLatin1Char('&'));
    s.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return s.trimmed();
}

namespace {

bool Matches(const QObject* o, const QString& caption, const QString& text)
{
    return o->objectName() == caption || PlainCaption(text) == PlainCaption(caption);
}

template <class T> QList<T*> SelfAndChildren(QWidget* root)
{
    QList<T*> all;
    if (auto* self = qobject_cast<T*>(root))
        all << self;
    all << root->findChildren<T*>();
    return all;
}

// A control the user can reach: shown on screen (its window shown or not, as tests run
// offscreen windows unshown too) and enabled with every ancestor.
bool Reachable(QWidget* w, QString* why)
{
    for (QWidget* p = w; p; p = p->parentWidget()) {
        if (p->isHidden() && p != w->window()) {
            *why = QStringLiteral("hidden");
            return false;
        }
        if (p->isWindow())
            break;
    }
    if (!w->isEnabled()) {
        *why = QStringLiteral("disabled");
        return false;
    }
    // A modal window blocks every window outside its own family, as the toolkit does.
    const QWindow* own = w->window()->windowHandle();
    if (QWindow* modal = QGuiApplication::modalWindow(); modal && own && own != modal &&
        !modal->isAncestorOf(own, QWindow::IncludeTransients) &&
        (modal->modality() == Qt::ApplicationModal || own->isAncestorOf(modal, QWindow::IncludeTransients))) {
        *why = QStringLiteral("behind the modal window \"%1\"").arg(modal->title());
        return false;
    }
    return true;
}

// Whether the user can reach `w` to act on it; a test failure naming the act and why not.
bool Actionable(QWidget* w, const char* act)
{
    if (!w)
        return false;
    QString why;
    if (!Reachable(w, &why)) {
        ADD_FAILURE() << act << " " << w->objectName().toStdString() << ": " << why.toStdString();
        return false;
    }
    return true;
}

QWidget* BesideInLayout(QLayout* layout, QWidget* label)
{
    if (!layout)
        return nullptr;
    if (auto* form = qobject_cast<QFormLayout*>(layout)) {
        int row = -1;
        QFormLayout::ItemRole role;
        form->getWidgetPosition(label, &row, &role);
        if (row >= 0 && role == QFormLayout::LabelRole)
            if (QLayoutItem* it = form->itemAt(row, QFormLayout::FieldRole))
                return it->widget();
    }
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        const int idx = grid->indexOf(label);
        if (idx >= 0) {
            int r, c, rs, cs;
            grid->getItemPosition(idx, &r, &c, &rs, &cs);
            if (QLayoutItem* it = grid->itemAtPosition(r, c + cs))
                return it->widget();
        }
    }
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* it = layout->itemAt(i);
        if (it->widget() == label && i + 1 < layout->count())
            return layout->itemAt(i + 1)->widget();
        if (QWidget* w = BesideInLayout(it->layout(), label))
            return w;
    }
    return nullptr;
}

void AddActions(QWidget* w, QList<QAction*>& out)
{
    for (QAction* a : w->actions()) {
        out << a;
        if (a->menu())
            AddActions(a->menu(), out);
    }
}

} // namespace

void TypeKeys(QWidget* w, const QString& text)
{
    // QTest::keyClicks knows only ASCII keys; other letters go as the key of their upper-case
    // character carrying the typed text, as a keyboard layout sends them.
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(w, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
    }
}

QAbstractButton* FindButton(QWidget* root, const QString& caption)
{
    if (!root) {
        ADD_FAILURE() << "FindButton(\"" << caption.toStdString() << "\"): no window";
        return nullptr;
    }
    for (QAbstractButton* b : SelfAndChildren<QAbstractButton>(root))
        if (Matches(b, caption, b->text()))
            return b;
    // A tool button that shows an action carries the action's caption.
    for (QToolButton* b : SelfAndChildren<QToolButton>(root))
        if (b->defaultAction() && Matches(b->defaultAction(), caption, b->defaultAction()->text()))
            return b;
    ADD_FAILURE() << "No button \"" << caption.toStdString() << "\" in " << root->objectName().toStdString();
    return nullptr;
}

QWidget* FindWidget(QWidget* root, const QString& nameOrLabel)
{
    if (!root) {
        ADD_FAILURE() << "FindWidget(\"" << nameOrLabel.toStdString() << "\"): no window";
        return nullptr;
    }
    if (root->objectName() == nameOrLabel)
        return root;
    if (auto* w = root->findChild<QWidget*>(nameOrLabel))
        return w;
    for (QLabel* l : root->findChildren<QLabel*>()) {
        if (PlainCaption(l->text()) != PlainCaption(nameOrLabel) &&
            PlainCaption(l->text()) != PlainCaption(nameOrLabel) + QLatin1Char(':'))
            continue;
        if (l->buddy())
            return l->buddy();
        if (QWidget* w = BesideInLayout(l->parentWidget() ? l->parentWidget()->layout() : nullptr, l))
            return w;
    }
    ADD_FAILURE() << "No control \"" << nameOrLabel.toStdString() << "\" in " << root->objectName().toStdString();
    return nullptr;
}

QAction* FindAction(QWidget* root, const QString& caption)
{
    if (!root) {
        ADD_FAILURE() << "FindAction(\"" << caption.toStdString() << "\"): no window";
        return nullptr;
    }
    QList<QAction*> all;
    AddActions(root, all);
    for (QWidget* w : root->findChildren<QWidget*>())
        AddActions(w, all);
    for (QAction* a : all)
        if (!a->isSeparator() && Matches(a, caption, a->text()))
            return a;
    ADD_FAILURE() << "No action \"" << caption.toStdString() << "\" in " << root->objectName().toStdString();
    return nullptr;
}

bool Click(QWidget* w)
{
    if (!Actionable(w, "Cannot click"))
        return false;
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    return true;
}

QMenu* RightClick(QWidget* w, QPoint pos)
{
    if (!Actionable(w, "Cannot right-click"))
        return nullptr;
    if (pos.isNull())
        pos = w->rect().center();
    QTest::mouseClick(w, Qt::RightButton, {}, pos);
    // The platform turns the right button into a context-menu request at the same point.
    QContextMenuEvent request(QContextMenuEvent::Mouse, pos, w->mapToGlobal(pos));
    QApplication::sendEvent(w, &request);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

bool DoubleClick(QWidget* w)
{
    if (!Actionable(w, "Cannot double-click"))
        return false;
    QTest::mouseDClick(w, Qt::LeftButton, {}, w->rect().center());
    return true;
}

bool ClickTab(QWidget* root, const QString& caption)
{
    for (QTabBar* bar : root->findChildren<QTabBar*>())
        for (int i = 0; i < bar->count(); ++i) {
            if (PlainCaption(bar->tabText(i)) != caption)
                continue;
            QString why;
            if (!Reachable(bar, &why) || !bar->isTabVisible(i) || !bar->isTabEnabled(i)) {
                ADD_FAILURE() << "Cannot click the tab " << caption.toStdString() << ": "
                              << (why.isEmpty() ? std::string("hidden or greyed") : why.toStdString());
                return false;
            }
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
            if (bar->currentIndex() != i) {
                ADD_FAILURE() << "The tab " << caption.toStdString() << " did not open";
                return false;
            }
            return true;
        }
    ADD_FAILURE() << "No tab " << caption.toStdString();
    return false;
}

namespace {

void EveryPageOf(QTabWidget* t, const QString& path, const std::function<void(const QString&)>& look)
{
    for (int i = 0; i < t->count(); ++i) {
        if (!t->isTabVisible(i) || !t->isTabEnabled(i))
            continue;
        t->setCurrentIndex(i);
        QCoreApplication::processEvents();
        const QString here = path + QLatin1Char('/') + t->tabText(i);
        look(here);
        for (QTabWidget* inner : t->widget(i)->findChildren<QTabWidget*>()) {
            QWidget* up = inner->parentWidget();
            while (up && !qobject_cast<QTabWidget*>(up))
                up = up->parentWidget();
            if (up == t)
                EveryPageOf(inner, here, look);
        }
    }
}

} // namespace

void EveryPage(QWidget* window, const std::function<void(const QString& path)>& look)
{
    look(QString());
    for (QTabWidget* t : window->findChildren<QTabWidget*>()) {
        QWidget* up = t->parentWidget();
        while (up && up != window && !qobject_cast<QTabWidget*>(up))
            up = up->parentWidget();
        if (up == window && t->isVisibleTo(window))
            EveryPageOf(t, QString(), look);
    }
}

void TurnWheel(QWidget* over, int delta, QPoint at)
{
    if (at.isNull())
        at = over->rect().center();
    QWidget* target = over->childAt(at);
    if (!target)
        target = over;
    QPoint local = target->mapFrom(over, at);
    const QPoint global = target->mapToGlobal(local);
    // As the application delivers the platform's wheel: first the focus to the widget under the
    // pointer, or the nearest one above it, whose focus policy takes the wheel (none when one on
    // the way has it already)...
    for (QWidget* w = target; w; w = w->parentWidget()) {
        const QPoint in = target->mapTo(w, local);
        if (w->isEnabled() && w->rect().contains(in) && (w->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus) {
            w->setFocus(Qt::MouseFocusReason);
            break;
        }
        if (w->isWindow() || (w->focusProxy() ? w->focusProxy() : w)->hasFocus())
            break;
    }
    // ...then the turn to that widget, and on to its parents while they leave it (Qt does this
    // only for the platform's own events, not for one a test sends).
    for (QWidget* w = target; w; w = w->parentWidget()) {
        QWheelEvent e(QPointF(local), QPointF(global), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        const bool taken = QApplication::sendEvent(w, &e);
        if ((taken && e.isAccepted()) || w->isWindow() || w->testAttribute(Qt::WA_NoMousePropagation))
            break;
        local += w->pos();
    }
}

QString ValueText(QWidget* w)
{
    if (auto* c = qobject_cast<QComboBox*>(w))
        return QStringLiteral("%1 \"%2\"").arg(c->currentIndex()).arg(c->currentText());
    if (auto* s = qobject_cast<QAbstractSpinBox*>(w))
        return s->text();
    if (auto* s = qobject_cast<QAbstractSlider*>(w))
        return QString::number(s->value());
    return {};
}

bool DoubleClickCell(QTableWidget* table, int row, int column)
{
    if (!Actionable(table, "Cannot double-click"))
        return false;
    // A page just shown lays its table out on the next pass of the event loop.
    QCoreApplication::processEvents();
    table->scrollToItem(table->item(row, column));
    const QRect cell = table->visualRect(table->model()->index(row, column));
    if (!table->viewport()->rect().contains(cell.center())) {
        ADD_FAILURE() << "The cell " << row << ", " << column << " of " << table->objectName().toStdString()
                      << " is not in view";
        return false;
    }
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    return true;
}

bool TypeInto(QWidget* w, const QString& text)
{
    if (!Actionable(w, "Cannot type into"))
        return false;
    w->setFocus(Qt::MouseFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->selectAll();
    else
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    TypeKeys(w, text);
    return true;
}

void PressShortcut(QWidget* window, const QKeySequence& keys)
{
    // Keys go to the window the user looks at: shortcuts of a window that is not active never
    // fire, and a test would pass on a key that did nothing.
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        ADD_FAILURE() << "The window " << window->objectName().toStdString() << " does not become active for "
                      << keys.toString().toStdString();
    QWidget* target = window->focusWidget() ? window->focusWidget() : window;
    QTest::keySequence(target, keys);
}

QStringList MenuCaptions(QMenu* menu)
{
    QStringList out;
    if (!menu)
        return out;
    emit menu->aboutToShow();
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && a->isVisible() && a->isEnabled())
            out << PlainCaption(a->text());
    emit menu->aboutToHide();
    return out;
}

bool PickMenuItem(QWidget* window, const QString& path)
{
    auto* main = qobject_cast<QMainWindow*>(window);
    QMenuBar* bar = main ? main->menuBar() : window->findChild<QMenuBar*>();
    if (!bar) {
        ADD_FAILURE() << "No menu bar to pick \"" << path.toStdString() << "\" from";
        return false;
    }
    const QStringList steps = path.split(QLatin1Char('|'));
    QList<QAction*> level = bar->actions();
    for (int i = 0; i < steps.size(); ++i) {
        QAction* found = nullptr;
        for (QAction* a : level)
            if (!a->isSeparator() && PlainCaption(a->text()) == PlainCaption(steps[i])) {
                found = a;
                break;
            }
        if (!found) {
            ADD_FAILURE() << "Menu item \"" << steps[i].toStdString() << "\" of \"" << path.toStdString()
                          << "\" is not there";
            return false;
        }
        if (!found->isVisible() || !found->isEnabled()) {
            ADD_FAILURE() << "Menu item \"" << steps[i].toStdString() << "\" of \"" << path.toStdString() << "\" is "
                          << (found->isVisible() ? "greyed" : "hidden");
            return false;
        }
        if (i + 1 == steps.size()) {
            // A menu's item fires from the event of the click on it: an error that leaves the
            // command meets the application's boundary as it does for the user.
            QMetaObject::invokeMethod(found, &QAction::trigger, Qt::QueuedConnection);
            QCoreApplication::sendPostedEvents(found, QEvent::MetaCall);
            return true;
        }
        QMenu* sub = found->menu();
        if (!sub) {
            ADD_FAILURE() << "\"" << steps[i].toStdString() << "\" opens no menu";
            return false;
        }
        // What the program does when the user opens the menu (its items' state) happens here.
        emit sub->aboutToShow();
        level = sub->actions();
    }
    return false;
}

bool Trigger(QAction* action)
{
    if (!action)
        return false;
    if (!action->isVisible() || !action->isEnabled()) {
        ADD_FAILURE() << "Action \"" << PlainCaption(action->text()).toStdString() << "\" is "
                      << (action->isVisible() ? "greyed" : "hidden");
        return false;
    }
    for (QObject* o : action->associatedObjects())
        if (auto* b = qobject_cast<QToolButton*>(o); b && b->isVisible())
            return Click(b);
    action->trigger();
    return true;
}

namespace {

// On an X screen a check of what the window manager does proves nothing without one: false (and
// a test failure that names what was tried) there.
bool ManagedIfOnX(const std::string& what)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !qEnvironmentVariableIsEmpty("VD_WINDOW_MANAGER"))
        return true;
    ADD_FAILURE() << what
                  << " on an X screen without a window manager proves nothing: run under tests/support/xvfb-wm-run";
    return false;
}

bool Frameless(const QWidget& w)
{
    const Qt::WindowType type = w.windowType();
    return w.windowFlags().testFlag(Qt::FramelessWindowHint) || type == Qt::Popup || type == Qt::ToolTip ||
        type == Qt::SplashScreen;
}

} // namespace

bool WaitUntilPlaced(QWidget* w)
{
    QWidget* window = w ? w->window() : nullptr;
    if (!window || !window->isVisible()) {
        ADD_FAILURE() << "No shown window to wait for";
        return false;
    }
    // The manager maps a window once it has answered every request made before the window was
    // shown, and the X server sends those answers before the exposure: once exposed, the window
    // has had the last of them.
    if (!QTest::qWaitForWindowExposed(window)) {
        ADD_FAILURE() << "The window " << window->objectName().toStdString() << " never came on the screen";
        return false;
    }
    if (QGuiApplication::platformName() != QLatin1String("xcb") || Frameless(*window))
        return true;
    if (!ManagedIfOnX("Showing " + window->objectName().toStdString()))
        return false;
    QWindow* native = window->windowHandle();
    if (!QTest::qWaitFor([&] { return !native->frameMargins().isNull(); }, 5000)) {
        ADD_FAILURE() << "The window " << window->objectName().toStdString() << " was never framed by "
                      << qgetenv("VD_WINDOW_MANAGER").constData();
        return false;
    }
    // The program brings a frame that leaves the available area inside it as soon as it knows
    // the frame; one that cannot fit (larger than the area at its least size) stays as it is.
    const QRect area = window->screen()->availableGeometry();
    QTest::qWaitFor([&] { return area.contains(native->frameGeometry()); }, 2000);
    return true;
}

bool MinimiseAndRestore(QWidget* w)
{
    if (!w)
        return false;
    // A child window of the frame goes down and up in its sub-window; a window of its own in the
    // task bar.
    QWidget* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    if (!frame)
        frame = w->window();
    if (!frame->isVisible()) {
        ADD_FAILURE() << "Cannot minimise the hidden window " << w->objectName().toStdString();
        return false;
    }
    // The user minimises a window that is on the screen: one just shown, which the window
    // manager has not yet mapped, takes no state from it and stays up.
    if (!QTest::qWaitForWindowExposed(frame)) {
        ADD_FAILURE() << "The window " << w->objectName().toStdString() << " never came on the screen";
        return false;
    }
    // Under a window manager a window of its own goes down and comes back when the manager has
    // unmapped and mapped it, some events later: that is waited for, not the state asked for. On
    // an X screen without one nothing would go down, and the state asked for would pass for it.
    if (!ManagedIfOnX("Minimising " + w->objectName().toStdString()))
        return false;
    const bool onX = QGuiApplication::platformName() == QLatin1String("xcb");
    const bool managed = onX && frame->isWindow();
    frame->showMinimized();
    QCoreApplication::processEvents();
    const bool minimised = managed
        ? QTest::qWaitFor([&] { return frame->isMinimized() && !frame->windowHandle()->isExposed(); }, 5000)
        : frame->isMinimized();
    frame->showNormal();
    QCoreApplication::processEvents();
    const bool restored = !frame->isMinimized() && (!managed || QTest::qWaitForWindowExposed(frame));
    if (!minimised)
        ADD_FAILURE() << "The window " << w->objectName().toStdString() << " did not minimise";
    else if (!restored)
        ADD_FAILURE() << "The window " << w->objectName().toStdString() << " did not come back";
    return minimised && restored && w->isVisible();
}

QImage Picture(QWidget* w)
{
    QImage img(w->size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    w->render(&p, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    p.end();
    return img;
}

int DifferingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return std::max(a.width() * a.height(), b.width() * b.height());
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int n = 0;
    for (int r = 0; r < x.height(); ++r) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(r));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(r));
        for (int c = 0; c < x.width(); ++c)
            n += p[c] != q[c];
    }
    return n;
}

QString SaveArtefact(const QImage& picture, const QString& name)
{
    // A run on a real X server keeps its pictures beside those of the offscreen run.
    QString file = name;
    const QString xvfb = QStringLiteral("-xvfb");
    if (QGuiApplication::platformName() == QLatin1String("xcb") && !QFileInfo(file).completeBaseName().endsWith(xvfb))
        file.insert(file.lastIndexOf(QLatin1Char('.')) < 0 ? file.size() : file.lastIndexOf(QLatin1Char('.')), xvfb);
    const QString path = QDir(ArtefactsDir()).filePath(file);
    picture.save(path);
    return path;
}

} // namespace ui_test
