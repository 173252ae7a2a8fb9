// The mouse wheel changes no value the user did not choose. Over a list, a number, date or time
// box or a slider a turn of the wheel, either way, leaves the value as it was, and no such
// control takes the focus by the wheel: right as the window opens, the control it focused by
// itself among them, and on every page without the focus; in the main window with its tool
// bars, in every window of the window registry, and in every passport opened on an object of
// its kind, each shown as the user meets it. The wheel goes on to what holds the control, so
// that a passport's page scrolls under the pointer; a list the user focused takes it, and the
// scheme window still zooms by it.

#include "DemoClientFixture.h"
#include "PassportMatrixFixture.h"
#include "UserActions.h"

#include "platform/ui/Dialogs.h"
#include "shell/WindowRegistry.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>

#include <memory>

namespace {

// The controls a turn of the wheel would change: the lists, the number, date and time boxes and
// the sliders (scroll bars scroll, they hold no value of the user's).
bool HoldsValue(QWidget* w)
{
    return qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
        (qobject_cast<QAbstractSlider*>(w) && !qobject_cast<QScrollBar*>(w));
}

// Whether a turn could change the value at all: a list with another item to go to, a box or a
// slider with room to step.
bool CouldChange(QWidget* w)
{
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->count() > 1 || (c->count() == 1 && c->currentIndex() < 0);
    if (auto* s = qobject_cast<QAbstractSpinBox*>(w))
        return !s->isReadOnly();
    if (auto* s = qobject_cast<QAbstractSlider*>(w))
        return s->maximum() > s->minimum();
    return false;
}

bool Focused(QWidget* w)
{
    QWidget* focus = QApplication::focusWidget();
    return w->hasFocus() || (focus && w->isAncestorOf(focus));
}

// How the controls are turned: as the window opens, in front, with the focus where the window
// put it; or each with the focus taken away first.
enum class TFocus { AsOpened, Away };

// The controls holding a value among the window's visible, enabled ones: each turned a notch
// down and a notch up. What changed, and what would take the focus by the wheel, one line each;
// the controls done are kept in `done`, those a turn could change counted in `tried`, those
// turned while they held the focus in `focused`.
QStringList WheelChanges(
    QWidget& window, const QString& where, TFocus focus, QSet<QWidget*>& done, int& tried, int& focused)
{
    QStringList found;
    // A change may take controls away (on an earlier fault).
    QList<QPointer<QWidget>> all;
    for (QWidget* child : window.findChildren<QWidget*>())
        all << child;
    for (const QPointer<QWidget>& w : all) {
        if (!w || !HoldsValue(w) || done.contains(w) || !w->isVisible() || !w->isEnabled())
            continue;
        done.insert(w);
        const QString name = QStringLiteral("%1: %2 %3").arg(where, w->metaObject()->className(), w->objectName());
        // A real wheel gives the focus before the control sees the turn to a control that takes
        // the focus by the wheel.
        if ((w->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
            found << name + QStringLiteral(" takes the focus by the wheel");
        tried += CouldChange(w) ? 1 : 0;
        focused += focus == TFocus::AsOpened && Focused(w) ? 1 : 0;
        for (int delta : {-120, 120}) {
            // The focus leaves it first, and what its leaving does is done; the form may hand
            // the focus back to its first list meanwhile.
            for (int i = 0; focus == TFocus::Away && i < 2 && w && Focused(w); ++i) {
                QApplication::focusWidget()->clearFocus();
                if (i == 0)
                    QCoreApplication::processEvents();
            }
            if (!w)
                break;
            const QString before = ui_test::ValueText(w);
            ui_test::TurnWheel(w, delta);
            QCoreApplication::processEvents();
            if (!w)
                break;
            if (ui_test::ValueText(w) != before)
                found << QStringLiteral("%1 changed from %2 to %3").arg(name, before, ui_test::ValueText(w));
        }
    }
    return found;
}

// The window as the user meets it: first as it opens, brought to the front with the focus the
// window gave, every control of its first page turned where it is; then every page, each
// control turned without the focus. A turn that changed a value, one line each.
QStringList WheelChangesInWindow(QWidget& window, const QString& name, int& tried, int& focused)
{
    QStringList found;
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        found << name + QStringLiteral(" did not come to the front as it opened");
    QSet<QWidget*> asOpened;
    int again = 0;
    found << WheelChanges(window, name, TFocus::AsOpened, asOpened, again, focused);
    QSet<QWidget*> done;
    ui_test::EveryPage(&window,
        [&](const QString& path) { found << WheelChanges(window, name + path, TFocus::Away, done, tried, focused); });
    return found;
}

class FocusedWheelTest : public TDemoClientTest
{
protected:
    void SetUp() override
    {
        TDemoClientTest::SetUp();
        // A box is answered; a modal form is looked at as the others, then closed.
        fPrevious = SetDialogAnswerer([this](const TDialogEvent& e) {
            if (e.Kind != TDialogKind::Modal)
                return TDialogAnswer::OK();
            if (e.Dialog)
                Check(*e.Dialog, QString::fromLatin1(e.Dialog->metaObject()->className()));
            return TDialogAnswer::Reject();
        });
    }
    void TearDown() override
    {
        SetDialogAnswerer(fPrevious);
        TDemoClientTest::TearDown();
    }

    // The window as it opens, then every page of it, its controls turned.
    void Check(QWidget& window, const QString& name)
    {
        Found << WheelChangesInWindow(window, name, Tried, TurnedFocused);
    }

    QStringList Found;
    int Tried = 0;
    int TurnedFocused = 0;

private:
    TDialogAnswerer fPrevious;
};

class FocusedWheelPassportsTest : public TPassportMatrixTest
{};

} // namespace

// The main window with its tool bars (the period list, the zoom box) and every window of the
// registry, each page of each: the wheel over a control without the focus changes nothing.
TEST_F(FocusedWheelTest, NoWindowTakesTheWheelIntoAValueWithoutTheFocus)
{
    TMainCForm* f = ShowHeatingSource();
    ASSERT_NE(f, nullptr);
    Check(*f, QStringLiteral("TMainCForm"));
    const QStringList names = fWiring.Windows().ClassNames();
    ASSERT_TRUE(names.contains(QStringLiteral("TCommunTaskForm")));
    for (const QString& name : names) {
        SCOPED_TRACE(S(name));
        std::unique_ptr<QWidget> w = ShowRegistered(name, f);
        ASSERT_NE(w, nullptr);
        Check(*w, name);
        w->hide();
    }
    // Enough lists and boxes were turned for the check to mean something.
    EXPECT_GT(Tried, 80);
    EXPECT_TRUE(Found.isEmpty()) << Found.size() << " controls:\n" << S(Found.join(QLatin1Char('\n')));
}

// With the wheel over the scheme the scheme zooms, a notch up five percent.
TEST_F(FocusedWheelTest, TheSchemeStillZoomsByTheWheel)
{
    TMainCForm* f = ShowActiveClient();
    ASSERT_NE(f, nullptr);
    ASSERT_NE(SchemForm, nullptr);
    QWidget* area = SchemForm->SBox->viewport();
    const int before = SchemForm->ScalePct();
    ui_test::TurnWheel(area, 120);
    EXPECT_EQ(SchemForm->ScalePct(), before + 5);
    ui_test::TurnWheel(area, -120);
    EXPECT_EQ(SchemForm->ScalePct(), before);
}

// Every passport that an information click opens, with every rule it applies at full access,
// each of its pages.
TEST_F(FocusedWheelPassportsTest, NoPassportPageTakesTheWheelIntoAValueWithoutTheFocus)
{
    QStringList found;
    int tried = 0;
    int focused = 0;
    for (const auto& entry : MatrixOpeners()) {
        const QString& key = entry.first;
        SCOPED_TRACE(S(key));
        std::set<QString> rules;
        ASSERT_TRUE(ReadRules(key, rules)) << S(Boxes.join(QLatin1Char('|')));
        SetRules(rules, 2);
        EXPECT_TRUE(Visit(key, [&](TPassportForm& form) { found << WheelChangesInWindow(form, key, tried, focused); }));
    }
    EXPECT_GT(tried, 30);
    // The passports that focus a list as they open (the pipes' material) were turned so.
    EXPECT_GE(focused, 3);
    EXPECT_TRUE(found.isEmpty()) << found.size() << " controls:\n" << S(found.join(QLatin1Char('\n')));
}

// A water well's passport on a low screen: the wheel over its "Тип" list scrolls the page and
// leaves the kind; once the user clicked the list, the wheel goes through its items.
TEST_F(FocusedWheelPassportsTest, OverAnUnfocusedListThePageScrollsAndAFocusedListTakesTheWheel)
{
    bool seen = false;
    EXPECT_TRUE(Visit(QStringLiteral("THydroKolodecForm"), [&](TPassportForm& form) {
        auto* page = qobject_cast<QScrollArea*>(form.findChild<QTabWidget*>()->currentWidget());
        ASSERT_NE(page, nullptr);
        QComboBox* kind = nullptr;
        for (QComboBox* c : page->widget()->findChildren<QComboBox*>())
            if (!kind && c->isVisible() && c->isEnabled() && c->count() > 1)
                kind = c;
        ASSERT_NE(kind, nullptr);
        const int chosen = kind->currentIndex();
        // Lower than a laptop's screen leaves it: the page scrolls.
        form.resize(form.width(), form.minimumSizeHint().height());
        QCoreApplication::processEvents();
        QScrollBar* bar = page->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0) << "the page does not scroll at " << form.height() << " px";
        page->ensureWidgetVisible(kind);
        QCoreApplication::processEvents();
        kind->clearFocus();
        const int position = bar->value();
        ui_test::TurnWheel(kind, position < bar->maximum() ? -120 : 120);
        EXPECT_EQ(kind->currentIndex(), chosen);
        EXPECT_NE(bar->value(), position) << "the page did not scroll";
        EXPECT_FALSE(Focused(kind));
        // Clicked, the list has the focus and the wheel steps to a neighbouring item.
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        page->ensureWidgetVisible(kind);
        QCoreApplication::processEvents();
        kind->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(Focused(kind));
        const bool last = chosen == kind->count() - 1;
        ui_test::TurnWheel(kind, last ? 120 : -120);
        EXPECT_EQ(kind->currentIndex(), last ? chosen - 1 : chosen + 1);
        kind->setCurrentIndex(chosen);
        seen = true;
    }));
    EXPECT_TRUE(seen);
}
