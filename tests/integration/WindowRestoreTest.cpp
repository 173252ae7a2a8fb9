// Every window that the main window's commands, the scheme's information and the passport
// openers make through the window registry, shown as they show it and then minimised and
// restored as the user does from the task bar or the frame: the restore asks the server nothing
// and changes no control's value. A window that reads or resets at each show event instead of
// at its first showing throws the user's work away here.

#include "DemoClientFixture.h"
#include "UserActions.h"

#include "platform/ui/Dialogs.h"
#include "shell/MainWindows.h"
#include "shell/WindowRegistry.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTextEdit>

namespace {

// The cells of an item view that a snapshot reads at most: enough to see a refill, few enough
// for a grid of a large model.
constexpr int kMostCells = 2000;

void AddCells(const QAbstractItemModel& m, const QModelIndex& parent, QStringList& out, int& budget)
{
    const int rows = m.rowCount(parent);
    const int cols = m.columnCount(parent);
    out << QStringLiteral("rows %1").arg(rows);
    for (int r = 0; r < rows && budget > 0; ++r)
        for (int c = 0; c < cols && budget > 0; ++c, --budget) {
            const QModelIndex i = m.index(r, c, parent);
            out << m.data(i, Qt::DisplayRole).toString() + QLatin1Char('|') + m.data(i, Qt::CheckStateRole).toString();
            if (c == 0 && m.hasChildren(i))
                AddCells(m, i, out, budget);
        }
}

// What every control of the window holds, in the order of its children.
QStringList ControlValues(QWidget& window)
{
    QStringList out;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        const QString name = QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
        QString value;
        if (auto* e = qobject_cast<QLineEdit*>(w))
            value = e->text();
        else if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isCheckable())
            value = b->isChecked() ? QStringLiteral("on") : QStringLiteral("off");
        else if (auto* c = qobject_cast<QComboBox*>(w))
            value = QString::number(c->currentIndex()) + QLatin1Char(' ') + c->currentText();
        else if (auto* s = qobject_cast<QAbstractSpinBox*>(w))
            value = s->text();
        else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
            value = p->toPlainText();
        else if (auto* t = qobject_cast<QTextEdit*>(w))
            value = t->toPlainText();
        else if (auto* tabs = qobject_cast<QTabWidget*>(w))
            value = QString::number(tabs->currentIndex());
        else if (auto* v = qobject_cast<QAbstractItemView*>(w); v && v->model()) {
            QStringList cells;
            int budget = kMostCells;
            AddCells(*v->model(), v->rootIndex(), cells, budget);
            value = cells.join(QLatin1Char('\n'));
        } else
            continue;
        out << name + QStringLiteral(": ") + value;
    }
    return out;
}

class WindowRestoreTest : public TDemoClientTest
{
protected:
    void SetUp() override
    {
        TDemoClientTest::SetUp();
        // A box or modal form a window raises while it is shown is recorded and closed.
        fPrevious = SetDialogAnswerer([](const TDialogEvent& e) {
            return e.Kind == TDialogKind::Modal ? TDialogAnswer::Reject() : TDialogAnswer::OK();
        });
    }
    void TearDown() override
    {
        SetDialogAnswerer(fPrevious);
        TDemoClientTest::TearDown();
    }

private:
    TDialogAnswerer fPrevious;
};

} // namespace

TEST_F(WindowRestoreTest, ARestoredWindowAsksTheServerNothingAndKeepsEveryValue)
{
    TMainCForm* f = ShowHeatingSource();
    ASSERT_NE(f, nullptr);
    ASSERT_GT(ActiveIstok.Id, 0);
    IMainWindowFactory* windows = FindService<IMainWindowFactory>();
    ASSERT_NE(windows, nullptr);
    const QStringList names = fWiring.Windows().ClassNames();
    ASSERT_TRUE(names.contains(QStringLiteral("TTempsIstsForm")));
    const QString user = QStringLiteral("ivanov");
    int restored = 0;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        // The navigator belongs to the scheme window.
        QWidget* owner = name == QLatin1String("TNavigationForm") ? static_cast<QWidget*>(SchemForm) : f;
        QPointer<QWidget> w = windows->CreateWindow(name, owner);
        ASSERT_TRUE(w) << "not registered";
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        // A child window of the frame goes into it, as the main window puts it there.
        QPointer<QMdiSubWindow> frame;
        if (!w->isWindow() && !qobject_cast<QDialog*>(w.data()))
            frame = f->MdiArea->addSubWindow(w);
        const auto gone = qScopeGuard([&] {
            if (frame)
                delete frame.data();
            else
                delete w.data();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
        if (frame)
            frame->show();
        w->show();
        QCoreApplication::processEvents();
        // A window that declines to show (nothing to show without its data) has nothing to keep.
        if (!w || !w->isVisible())
            continue;
        const QString calls = fServer.CallLog(user);
        const QStringList values = ControlValues(*w);
        ASSERT_TRUE(ui_test::MinimiseAndRestore(w));
        ++restored;
        EXPECT_EQ(fServer.CallLog(user).mid(calls.size()).toStdString(), "") << "calls after the restore";
        const QStringList after = ControlValues(*w);
        EXPECT_EQ(after.size(), values.size()) << "controls after the restore";
        if (after != values)
            for (qsizetype i = 0; i < std::min(after.size(), values.size()); ++i)
                if (after[i] != values[i]) {
                    ADD_FAILURE() << "first change: " << values[i].left(200).toStdString() << " -> "
                                  << after[i].left(200).toStdString();
                    break;
                }
    }
    // Most windows show without data of their own; a change that hid them all would pass above.
    EXPECT_GT(restored, names.size() / 2) << restored << " of " << names.size();
}
