// Splash, progress, server message, about and tips windows.
#include "platform/remote/ClientDataSet.h"
#include "shell/AboutForm.h"
#include "shell/LogoForm.h"
#include "shell/ProgressForm.h"
#include "shell/SrvMsgForm.h"
#include "shell/TipsForm.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Opens each small window, works it by calls, clicks or keys, and checks its texts, visibility and
// lifetime. The progress and server message windows are also reached through the globals
// ProgressForm and SrvMsgForm, which outlive a single test, so those tests close what they open. A
// window that frees itself on close may be deleted later rather than at once; this helper
// therefore runs between close() and the check that a QPointer has become null.
void FlushDeletes()
{
    // A null receiver means the pending deletions of all objects. No event loop runs in these
    // tests, so nothing else would carry them out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(LogoFormTest, StartUpFindsItsLabelsByName)
{
    TLogoForm form;
    EXPECT_EQ(form.objectName(), QStringLiteral("LogoForm"));
    // The names are part of the contract: renaming a label object breaks a lookup by name even
    // when the member pointer still works.
    for (const char* name : {"PacketLab", "Label1", "ProcLabel"})
        EXPECT_NE(form.findChild<QLabel*>(QLatin1String(name)), nullptr) << name;
    EXPECT_EQ(form.Label1->text(), QStringLiteral("Загрузка:"));
    EXPECT_EQ(form.ProcLabel->text(), QStringLiteral("0%"));
    EXPECT_EQ(form.PacketLab->text(), QStringLiteral("Пакет: 1"));
}

// What the server's progress call-back does, one call after another on the
// same main window.
TEST(ProgressFormTest, CallBackSequence)
{
    // One call and the state expected after it. The rows depend on each other, because each call
    // meets the window the row before left: "Расчет" set in the second row is still expected in
    // the third, where the text is "-1". Inserting or moving a row changes what the later ones
    // must expect.
    struct Step
    {
        const char* text;
        const char* dopText;
        bool show;
        bool windowAfter;
        const char* process; // expected labels while the window exists
        const char* dop;
    };
    const Step steps[] = {
        {"-1", "-1", false, false, "", ""}, // closing with none open opens none
        {"Расчет", "Шаг 1", true, true, "Расчет", "Шаг 1"},
        {"-1", "Шаг 2", true, true, "Расчет", "Шаг 2"}, // "-1" leaves the process text
        {"Наладка", "-1", true, true, "Наладка", "Шаг 2"},
        {"-1", "-1", true, true, "Наладка", "Шаг 2"}, // only shows the window again
        {"", "", true, true, "", ""}, // an empty text is a text
        {"x", "y", false, false, "", ""}, // Show 0 frees it and sets nothing
        {"-1", "Снова", true, true, "", "Снова"}, // a new window starts empty
    };
    QWidget mainWindow;
    // Becomes null by itself when the window is destroyed. It is still null in the first row,
    // where there was no window to close.
    QPointer<TProgressForm> previous;
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.text) + " / " + s.dopText);
        ShowProgressForm(&mainWindow, QString::fromUtf8(s.text), QString::fromUtf8(s.dopText), s.show);
        auto forms = mainWindow.findChildren<TProgressForm*>(QStringLiteral("ProgressForm"));
        // Counting the main window's children shows both that the window belongs to it and that
        // repeated calls reuse one window instead of adding more.
        ASSERT_EQ(forms.size(), s.windowAfter ? 1 : 0);
        if (!s.windowAfter) {
            // Checked without FlushDeletes, so the window has to be gone by the time the call
            // returns.
            EXPECT_FALSE(previous);
            EXPECT_EQ(ProgressForm, nullptr);
            continue;
        }
        TProgressForm* form = forms.first();
        EXPECT_EQ(ProgressForm, form);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->LabelProcess->text(), QString::fromUtf8(s.process));
        EXPECT_EQ(form->DopLabel->text(), QString::fromUtf8(s.dop));
        previous = form;
    }
    // The last row leaves a window open; closing it here keeps the global from carrying over into
    // the next test.
    ShowProgressForm(&mainWindow, {}, {}, false);
}

TEST(ProgressFormTest, WithoutOwnerTheGlobalIsTheWindow)
{
    ShowProgressForm(nullptr, QStringLiteral("A"), QStringLiteral("B"), true);
    QPointer<TProgressForm> form = ProgressForm;
    ASSERT_TRUE(form);
    // With no owner there are no children to search, so the open window can be found only through
    // the global. Keeping "A" while "B" turns into "C" proves it was reused.
    ShowProgressForm(nullptr, QStringLiteral("-1"), QStringLiteral("C"), true);
    EXPECT_EQ(ProgressForm, form.data());
    EXPECT_EQ(form->LabelProcess->text(), QStringLiteral("A"));
    EXPECT_EQ(form->DopLabel->text(), QStringLiteral("C"));
    ShowProgressForm(nullptr, {}, {}, false);
    EXPECT_FALSE(form);
    EXPECT_EQ(ProgressForm, nullptr);
}

TEST(SrvMsgFormTest, EachMessageOpensItsOwnWindowThatFreesItselfOnClose)
{
    QPointer<TSrvMsgForm> first = ShowServerMessageForm(QStringLiteral("Сервер будет остановлен"));
    QPointer<TSrvMsgForm> second = ShowServerMessageForm(QStringLiteral("Второе сообщение"));
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_NE(first.data(), second.data());
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(first->Memo1->toPlainText(), QStringLiteral("Сервер будет остановлен"));
    EXPECT_EQ(second->Memo1->toPlainText(), QStringLiteral("Второе сообщение"));
    EXPECT_TRUE(first->Memo1->isReadOnly());
    // The global names the window opened last; the earlier one stays open without it.
    EXPECT_EQ(SrvMsgForm, second.data());

    // Closing the older window first shows that the two lifetimes are independent: the second must
    // stay visible.
    first->close();
    FlushDeletes();
    EXPECT_FALSE(first);
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->isVisible());
    second->close();
    FlushDeletes();
    EXPECT_FALSE(second);
    // The global has to be cleared along with the window it names, or it would point to freed
    // memory.
    EXPECT_EQ(SrvMsgForm, nullptr);
}

TEST(AboutFormTest, AnyKeyOrAClickOnThePictureClosesIt)
{
    struct Case
    {
        const char* name;
        int key; // 0: a click on the picture
        bool atButton;
    };
    const Case cases[] = {
        {"letter", Qt::Key_A, false},
        {"escape", Qt::Key_Escape, false},
        {"space", Qt::Key_Space, false},
        {"shift", Qt::Key_Shift, false},
        {"key at button", Qt::Key_Z, true},
        {"picture click", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TAboutForm form;
        // open() returns at once, whereas exec() would block here until the window closed. The
        // form lives on the stack, so it can still be asked about its visibility after closing.
        form.open();
        ASSERT_TRUE(form.isVisible());
        // The point is in the picture's own coordinates. In the button case the key goes to
        // ContactsBtn instead of the form, to show that a child widget does not swallow it.
        if (c.key == 0)
            QTest::mouseClick(form.Image1, Qt::LeftButton, {}, QPoint(40, 40));
        else
            QTest::keyClick(c.atButton ? static_cast<QWidget*>(form.ContactsBtn) : &form, Qt::Key(c.key));
        EXPECT_FALSE(form.isVisible());
    }
}

TEST(TipsFormTest, PositionAndTextFollowTheArrows)
{
    TTipsArr tips;
    for (int i = 1; i <= 3; ++i)
        tips.Tips.append({100 + i, QStringLiteral("Подсказка %1").arg(i)});

    TTipsForm form;
    form.SetTips(tips);
    form.show();
    EXPECT_EQ(form.PosLab->text(), QStringLiteral("1/3")) << "the position shows as soon as the window opens";
    EXPECT_EQ(form.TipsMemo->toPlainText(), QStringLiteral("Подсказка 1"));

    struct Step
    {
        QToolButton* button;
        const char* pos;
        int tip;
    };
    // The first and the fourth click push past an end and must change nothing: the position stops
    // at 1/3 and 3/3 and does not wrap round.
    const Step steps[] = {
        {form.PreviousBtn, "1/3", 1},
        {form.NextBtn, "2/3", 2},
        {form.NextBtn, "3/3", 3},
        {form.NextBtn, "3/3", 3},
        {form.PreviousBtn, "2/3", 2},
    };
    for (const Step& s : steps) {
        QTest::mouseClick(s.button, Qt::LeftButton);
        EXPECT_EQ(form.PosLab->text(), QLatin1String(s.pos));
        EXPECT_EQ(form.TipsMemo->toPlainText(), QStringLiteral("Подсказка %1").arg(s.tip));
        // Curr counts from 0 and the label from 1, so "2/3" goes with Curr 1.
        EXPECT_EQ(form.Tips.Curr, s.tip - 1);
    }
}

TEST(TipsFormTest, OneTipStaysUnderBothArrows)
{
    TTipsArr tips;
    tips.Tips.append({7, QStringLiteral("Единственная")});
    // Created with new because closing deletes it; a form on the stack would be destroyed twice.
    QPointer<TTipsForm> form = new TTipsForm;
    form->SetTips(tips);
    form->show();
    for (QToolButton* b : {form->NextBtn, form->PreviousBtn}) {
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_EQ(form->PosLab->text(), QStringLiteral("1/1"));
        EXPECT_EQ(form->TipsMemo->toPlainText(), QStringLiteral("Единственная"));
    }
    form->close();
    FlushDeletes();
    EXPECT_FALSE(form) << "closing frees the window";
}

TEST(TipsFormTest, ReadTipsTakesEveryRowInOrder)
{
    TDataPacket packet;
    packet.Fields = {{QStringLiteral("Id"), TValueType::Int32}, {QStringLiteral("TipInfo"), TValueType::WideString}};
    // The Ids are out of order on purpose, so sorting by Id would fail the checks below. The last
    // row has an empty text and still counts as a tip.
    packet.Rows = {{5, QStringLiteral("Первая")}, {2, QStringLiteral("Вторая")}, {9, QString()}};
    TClientDataSet ds(QStringLiteral("dspDop"), nullptr);
    ds.LoadPacket(packet);
    ds.Last(); // reading starts from the first row wherever the cursor is

    const TTipsArr tips = ReadTips(ds);
    ASSERT_EQ(tips.Tips.size(), 3);
    EXPECT_EQ(tips.Curr, 0);
    EXPECT_EQ(tips.Tips[0].Id, 5);
    EXPECT_EQ(tips.Tips[0].Info, QStringLiteral("Первая"));
    EXPECT_EQ(tips.Tips[1].Id, 2);
    EXPECT_EQ(tips.Tips[2].Info, QString());

    // The right fields without rows give an empty list, not an error.
    TDataPacket empty;
    empty.Fields = packet.Fields;
    ds.LoadPacket(empty);
    EXPECT_TRUE(ReadTips(ds).Tips.isEmpty());

    // TipInfo is absent and there are no rows either, so the missing field must be noticed even
    // when there is nothing to read.
    TDataPacket wrong;
    wrong.Fields = {{QStringLiteral("Id"), TValueType::Int32}};
    ds.LoadPacket(wrong);
    EXPECT_ANY_THROW(ReadTips(ds));
}

} // namespace
