// The wait window's nesting and keys, and the yes/no request's answers.
#include "platform/ui/Dialogs.h"
#include "shell/RequestForm.h"
#include "shell/WaitForm.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs the deferred deletions that closing a window leaves behind.
void FlushDeletes()
{
    // deleteLater frees an object only when an event loop gets to it, and these tests run none of
    // their own. The null receiver covers all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A key press as the keyboard gives it; also for keys that QTest cannot type
// (the Cyrillic letters).
void PressKey(QWidget* w, int key, const QString& text = {})
{
    // sendEvent delivers at once, so the key has been handled when PressKey returns, and the event
    // may live on the stack.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
}

class WaitTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // WaitForm is a global, so a test that stopped halfway would hand its window to the next
        // one. The loop ends because each HideWait takes off one level and the last clears the
        // pointer.
        while (WaitForm)
            HideWait();
        FlushDeletes();
    }
};

TEST_F(WaitTest, NestedShowAndHideKeepOneWindowUntilTheOutermostHide)
{
    ShowWait();
    // A QPointer turns null when its object is destroyed. That lets the test tell a window that is
    // closed but still waiting for deletion from one that is freed.
    QPointer<TWaitForm> first = WaitForm;
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Ведомир - Клиент"));

    ShowWait();
    EXPECT_EQ(WaitForm, first.data()) << "a nested ShowWait opens no second window";
    // Tag counts the ShowWait calls that have not been matched by a HideWait.
    EXPECT_EQ(first->Tag(), 2);

    HideWait();
    ASSERT_EQ(WaitForm, first.data());
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->Tag(), 1);

    HideWait();
    // The global is cleared at once, while the window object lives on until the deferred deletion
    // runs. A ShowWait in between therefore makes a new window instead of reviving the dying one.
    EXPECT_EQ(WaitForm, nullptr);
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->isVisible());
    FlushDeletes();
    EXPECT_FALSE(first) << "the window is freed";

    HideWait(); // a surplus HideWait finds no window and does nothing
    EXPECT_EQ(WaitForm, nullptr);

    ShowWait();
    ASSERT_TRUE(WaitForm);
    EXPECT_EQ(WaitForm->Tag(), 1) << "a new window starts at count 1";
}

TEST_F(WaitTest, ProgressCallsNeedAWindow)
{
    // None of these may create a window or touch a missing one, so that code can report progress
    // whether or not a wait window is up.
    StepWait(1);
    SetWaitPos(3);
    SetWaitMax(10);
    ResetWait();
    EXPECT_EQ(WaitForm, nullptr);
    // A window could exist without WaitForm pointing at it, so the open windows are searched by
    // object name as well.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_NE(w->objectName(), QStringLiteral("WaitForm"));

    ShowWait();
    QProgressBar* bar = WaitForm->WaitProgBar;
    EXPECT_EQ(bar->value(), 0);
    // With a maximum of 4 the steps 1 and 2 give 3; the step of 5 would give 8 and is held at 4.
    // QProgressBar ignores a value outside its range, so without the limit the bar would stay at
    // 3.
    SetWaitMax(4);
    StepWait(1);
    StepWait(2);
    EXPECT_EQ(bar->value(), 3);
    StepWait(5);
    EXPECT_EQ(bar->value(), 4) << "a step past the end stays at the end";
    ResetWait();
    EXPECT_EQ(bar->value(), 0);
    SetWaitPos(2);
    EXPECT_EQ(bar->value(), 2);
    // QProgressBar turns into a busy indicator when minimum and maximum are both 0, so a maximum
    // of 0 must still leave a real range.
    SetWaitMax(0);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_GT(bar->maximum(), bar->minimum()) << "no busy indicator in place of the bar";
}

TEST_F(WaitTest, KeysCloseOneNestingLevel)
{
    struct Case
    {
        int key;
        const char* text;
        bool closes;
    };
    // 0x0423 is the Cyrillic letter У, which sits on the E key of a Russian keyboard, so that key
    // works in both layouts.
    const Case cases[] = {
        {Qt::Key_Escape, "\x1b", true},
        {Qt::Key_Return, "\r", true},
        {Qt::Key_Enter, "\r", true},
        {Qt::Key_E, "E", true},
        {0x0423, "У", true},
        {Qt::Key_A, "a", false},
        {Qt::Key_Space, " ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Two levels are opened so that one key can be seen to take off exactly one: the count
        // goes from 2 to 1 and the window stays.
        ShowWait();
        ShowWait();
        PressKey(WaitForm, c.key, QString::fromUtf8(c.text));
        ASSERT_TRUE(WaitForm);
        EXPECT_EQ(WaitForm->Tag(), c.closes ? 1 : 2);
        if (c.closes) {
            // The pointer is kept before the second key, because that key clears WaitForm and the
            // test could not follow the window afterwards.
            QPointer<TWaitForm> form = WaitForm;
            PressKey(WaitForm, c.key, QString::fromUtf8(c.text));
            EXPECT_EQ(WaitForm, nullptr);
            FlushDeletes();
            EXPECT_FALSE(form);
            HideWait(); // the operation's own HideWait calls now find nothing
            HideWait();
            EXPECT_EQ(WaitForm, nullptr);
        }
        // Keys that do not close leave the count at 2, and both levels have to go before the next
        // case.
        while (WaitForm)
            HideWait();
        FlushDeletes();
    }
}

// The request window's own key and button handling, on the real dialog.
TEST(RequestFormTest, KeysAndButtonsAnswer)
{
    // Open means that the key was ignored and the window still waits for an answer.
    enum Outcome { Open, Yes, No };
    struct Case
    {
        const char* name;
        bool showYes;
        bool showNo;
        int key; // 0: click a button instead
        Qt::KeyboardModifiers mods;
        bool toButton; // the key goes to a button: the window sees it first
        Outcome expected;
    };
    // Ctrl+Enter means yes and a plain Esc means no. The keypad modifier does not matter, but an
    // added Shift cancels both. The keys answer even when the matching button is hidden, so a
    // request without buttons can still be closed.
    const Case cases[] = {
        {"ctrl-enter", true, true, Qt::Key_Return, Qt::ControlModifier, false, Yes},
        {"ctrl-keypad-enter", true, true, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, false, Yes},
        {"esc", true, true, Qt::Key_Escape, Qt::NoModifier, false, No},
        {"both-hidden-ctrl-enter", false, false, Qt::Key_Return, Qt::ControlModifier, false, Yes},
        {"both-hidden-esc", false, false, Qt::Key_Escape, Qt::NoModifier, false, No},
        {"yes-only-esc", true, false, Qt::Key_Escape, Qt::NoModifier, false, No},
        {"no-only-ctrl-enter", false, true, Qt::Key_Return, Qt::ControlModifier, false, Yes},
        {"plain-enter", true, true, Qt::Key_Return, Qt::NoModifier, false, Open},
        {"ctrl-shift-enter", true, true, Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier, false, Open},
        {"shift-esc", true, true, Qt::Key_Escape, Qt::ShiftModifier, false, Open},
        {"other-key", true, true, Qt::Key_Y, Qt::NoModifier, false, Open},
        {"esc-at-button", true, true, Qt::Key_Escape, Qt::NoModifier, true, No},
        {"ctrl-enter-at-button", true, true, Qt::Key_Return, Qt::ControlModifier, true, Yes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRequestForm form;
        form.OkBtn->setVisible(c.showYes);
        form.CancelBtn->setVisible(c.showNo);
        // open() shows the dialog and returns, whereas exec() would block before the key could be
        // sent.
        form.open();
        // The cast gives both branches one type; a button pointer and a form pointer have no
        // common type by themselves.
        QWidget* target = c.toButton ? static_cast<QWidget*>(form.CancelBtn) : &form;
        QTest::keyClick(target, Qt::Key(c.key), c.mods);
        switch (c.expected) {
        case Open:
            EXPECT_TRUE(form.isVisible());
            break;
        case Yes:
            EXPECT_FALSE(form.isVisible());
            EXPECT_EQ(form.result(), QDialog::Accepted);
            break;
        case No:
            EXPECT_FALSE(form.isVisible());
            EXPECT_EQ(form.result(), QDialog::Rejected);
            break;
        }
        // Closes the window in the cases where the key was ignored, before form is destroyed.
        form.done(QDialog::Rejected);
    }

    TRequestForm yes;
    yes.open();
    QTest::mouseClick(yes.OkBtn, Qt::LeftButton);
    EXPECT_EQ(yes.result(), QDialog::Accepted);
    TRequestForm no;
    no.open();
    QTest::mouseClick(no.CancelBtn, Qt::LeftButton);
    EXPECT_FALSE(no.isVisible());
    EXPECT_EQ(no.result(), QDialog::Rejected);
}

// Request runs its window through the one modal place, so that a script can
// answer it; the answerer sees the real window and may press its keys.
TEST(RequestTest, AnswersThroughTheModalPlace)
{
    using TAct = std::function<TDialogAnswer(TRequestForm&)>;
    const TAct answerYes = [](TRequestForm&) { return TDialogAnswer::Yes(); };
    const TAct answerNo = [](TRequestForm&) { return TDialogAnswer::No(); };
    // The acts that use the window return the opposite of what they did there. Ctrl+Enter accepts
    // and the act then returns No, so an expected true shows that the window's own answer wins.
    const TAct ctrlEnter = [](TRequestForm& f) {
        QTest::keyClick(&f, Qt::Key_Return, Qt::ControlModifier);
        return TDialogAnswer::No(); // the key has answered already
    };
    const TAct esc = [](TRequestForm& f) {
        QTest::keyClick(&f, Qt::Key_Escape);
        return TDialogAnswer::Yes();
    };
    const TAct clickNo = [](TRequestForm& f) {
        QTest::mouseClick(f.CancelBtn, Qt::LeftButton);
        return TDialogAnswer::Yes();
    };
    // Closing the window without a choice counts as no, even though the act returns Yes.
    const TAct closeWindow = [](TRequestForm& f) {
        f.close();
        return TDialogAnswer::Yes();
    };
    struct Case
    {
        const char* name;
        bool showYes;
        bool showNo;
        TAct act;
        bool expected;
    };
    const Case cases[] = {
        {"yes", true, true, answerYes, true},
        {"no", true, true, answerNo, false},
        {"both hidden, ctrl+enter", false, false, ctrlEnter, true},
        {"both hidden, esc", false, false, esc, false},
        {"yes only, esc", true, false, esc, false},
        {"yes only, yes", true, false, answerYes, true},
        {"no button", true, true, clickNo, false},
        {"closed otherwise", true, true, closeWindow, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<TDialogEvent> events;
        // Stays false if the answerer is not called or is given another kind of dialog, so the
        // check below also fails then.
        bool buttonsAsAsked = false;
        // The lambda holds references to events, buttonsAsAsked and c, so it must not outlive this
        // pass.
        SetDialogAnswerer([&](const TDialogEvent& e) {
            events.append(e);
            auto* form = qobject_cast<TRequestForm*>(e.Dialog);
            // An unexpected dialog is cancelled, so it cannot leave the test waiting.
            if (!form)
                return TDialogAnswer::Cancel();
            buttonsAsAsked = form->OkBtn->isVisible() == c.showYes && form->CancelBtn->isVisible() == c.showNo;
            return c.act(*form);
        });
        const bool answer = Request(QStringLiteral("Удалить объект?"), c.showYes, c.showNo);
        // Removed before the checks: the ASSERT below returns on failure and would otherwise leave
        // an answerer with dangling references for later tests.
        SetDialogAnswerer(nullptr);
        EXPECT_EQ(answer, c.expected);
        ASSERT_EQ(events.size(), 1);
        EXPECT_EQ(events[0].Kind, TDialogKind::Modal);
        EXPECT_EQ(events[0].Title, QStringLiteral("Внимание!"));
        EXPECT_EQ(events[0].Text, QStringLiteral("Удалить объект?"));
        EXPECT_TRUE(buttonsAsAsked);
    }
}

// The same question run for real: keys sent while its modal loop runs.
TEST(RequestTest, RealModalLoopAnswersKeys)
{
    // An answerer would answer in place of the user, and the modal loop under test would not be
    // what decides.
    ASSERT_FALSE(HasDialogAnswerer());
    struct Case
    {
        int key;
        Qt::KeyboardModifiers mods;
        bool expected;
    };
    const Case cases[] = {{Qt::Key_Return, Qt::ControlModifier, true}, {Qt::Key_Escape, Qt::NoModifier, false}};
    for (const Case& c : cases) {
        // Request blocks until it is answered, so the key is queued beforehand; the timer fires
        // once the modal loop handles events. Request owns its window, so it has to be found among
        // the top-level ones.
        QTimer::singleShot(0, [c] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<TRequestForm*>(w); f && f->isVisible())
                    QTest::keyClick(f, Qt::Key(c.key), c.mods);
        });
        // Should the keys miss, this ends the loop instead of hanging the test.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<TRequestForm*>(w))
                    f->done(-1);
        });
        guard.start(10000);
        EXPECT_EQ(Request(QStringLiteral("Продолжить?"), false, false), c.expected) << c.key;
        // This check is needed for Esc above all: the guard closes the window with -1, which is
        // not a yes either, so the expected false alone would not show who answered.
        EXPECT_TRUE(guard.isActive()) << "the keys answered, not the guard";
    }
}

} // namespace
