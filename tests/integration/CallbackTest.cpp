// The six call-backs of the server, sent by the stand-in server while the
// started client waits for a call, and what each does in the client.

#include "ClientStart.h"

#include "shell/ClientDataModul.h"
#include "shell/MsgForm.h"
#include "shell/MsgTreeModel.h"
#include "shell/ProgressForm.h"
#include "shell/SrvMsgForm.h"

#include <QApplication>
#include <QLabel>
#include <QMutexLocker>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

namespace {
// The fixture registers this name with the server and hands the same name to the client, so the
// two must stay equal for the sign-in to find its user.
const QString kUser = QStringLiteral("ivanov");

class CallbackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The user must be known to the server before the client starts as that user. The 2 is the
        // role whose rights the access test sets with SetAccess.
        ASSERT_TRUE(fServer.Started()) << fServer.Error().toStdString();
        fServer.AddUser(kUser, 17, 2);
        ASSERT_FALSE(fClient.Start().has_value());
    }

    // The server sends the call-back while the client waits for IamLive; it has
    // run by the time the call returns.
    void During(const QString& op, const QString& argsJson)
    {
        // argsJson is a list of pairs, one for each argument of the call-back, with the value
        // second in its pair.
        fServer.Hook(QStringLiteral("Test_CallbackDuring"), {QStringLiteral("IamLive"), op, argsJson});
        // The reply of 1 shows that the outer call still gets its own answer after a call-back ran
        // inside it. A failed assertion leaves only this helper, and the test goes on.
        ASSERT_EQ(Dm->SConnection1->Call(QStringLiteral("IamLive")).ToInt(), 1);
    }

    static int ServerMessageWindows()
    {
        // topLevelWidgets also lists hidden windows, so visibility is checked to leave out those
        // closed but not yet destroyed.
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TSrvMsgForm*>(w) && w->isVisible())
                ++n;
        return n;
    }

    // The server is declared before the client because the client's initializer takes it;
    // destruction runs in reverse, so the client goes first.
    TDevServer fServer;
    TClientStart fClient {fServer, kUser};
};
} // namespace

TEST_F(CallbackTest, ShowProgressFollowsItsLabelRules)
{
    During(QStringLiteral("ShowProgress"), QStringLiteral("[[2, \"\"], [2, \"\"], [9, 0]]"));
    EXPECT_EQ(ProgressForm, nullptr); // closing what is not open opens nothing

    // A last argument of 1 opens the form; the first text goes to LabelProcess, the second to
    // DopLabel.
    During(QStringLiteral("ShowProgress"), QStringLiteral("[[2, \"Расчет сети\"], [2, \"Шаг 1\"], [9, 1]]"));
    ASSERT_NE(ProgressForm, nullptr);
    EXPECT_EQ(ProgressForm->LabelProcess->text(), QStringLiteral("Расчет сети"));
    EXPECT_EQ(ProgressForm->DopLabel->text(), QStringLiteral("Шаг 1"));

    // The text "-1" means leave that label as it is: the heading stays while the step changes from
    // 1 to 2.
    During(QStringLiteral("ShowProgress"), QStringLiteral("[[2, \"-1\"], [2, \"Шаг 2\"], [9, 1]]"));
    EXPECT_EQ(ProgressForm->LabelProcess->text(), QStringLiteral("Расчет сети"));
    EXPECT_EQ(ProgressForm->DopLabel->text(), QStringLiteral("Шаг 2"));

    During(QStringLiteral("ShowProgress"), QStringLiteral("[[2, \"-1\"], [2, \"-1\"], [9, 1]]"));
    EXPECT_EQ(ProgressForm->LabelProcess->text(), QStringLiteral("Расчет сети"));
    EXPECT_EQ(ProgressForm->DopLabel->text(), QStringLiteral("Шаг 2"));

    During(QStringLiteral("ShowProgress"), QStringLiteral("[[2, \"\"], [2, \"\"], [9, 0]]"));
    EXPECT_EQ(ProgressForm, nullptr);
}

TEST_F(CallbackTest, MessagesGoToTheBoxTheLogAndTheQueue)
{
    During(QStringLiteral("ShowMessageBox"), QStringLiteral("[[2, \"Расчет завершен\"], [1, 0]]"));
    // Comparing whole lists also proves that no other box appeared since the client was started.
    EXPECT_EQ(fClient.Boxes.Texts, QStringList {QStringLiteral("Расчет завершен")});
    EXPECT_EQ(fClient.Boxes.Titles, QStringList {QStringLiteral("Ведомир - Клиент")});

    ASSERT_NE(MsgForm, nullptr);
    // A heading has to exist first, as the two messages below are expected to become its children
    // rather than top-level rows.
    MsgForm->AddMsg(QStringLiteral("Проверка исходных данных"), QStringLiteral("0"), QStringLiteral("0"),
        QStringLiteral("3"), false);
    During(QStringLiteral("AddToMessages"), QStringLiteral("[[2, \"Нет диаметра\"], [2, \"15\"], [2, \"2\"]]"));
    During(QStringLiteral("AddToMessages"), QStringLiteral("[[2, \"Странный код\"], [2, \"x15\"], [2, \"\"]]"));
    const QList<TMsgNode> entries = MsgForm->Model()->Entries();
    ASSERT_EQ(MsgForm->Model()->rowCount(), 1); // both went under the last heading
    const QModelIndex heading = MsgForm->Model()->index(0, 0);
    ASSERT_EQ(MsgForm->Model()->rowCount(heading), 2);
    const TMsgNode* first = MsgForm->Model()->Node(MsgForm->Model()->index(0, 0, heading));
    const TMsgNode* second = MsgForm->Model()->Node(MsgForm->Model()->index(1, 0, heading));
    EXPECT_EQ(first->IdObj, 15);
    EXPECT_EQ(first->ObjType, 2);
    EXPECT_EQ(second->Msg, QStringLiteral("Странный код")); // kept, with 0 for what is no number
    EXPECT_EQ(second->IdObj, 0);

    {
        // The inner scope gives the lock back before the call-back runs. Emptying the queue makes
        // the later size of 1 count this message alone.
        QMutexLocker lock(&ServerMsgLock);
        ServerMsgs.clear();
    }
    // Of the six values, 7, 17, 99 and 2 are looked for in the queued entry; the 3 and the 0 are
    // not checked.
    During(QStringLiteral("QueueServerMsg"), QStringLiteral("[[1, 7], [1, 17], [1, 3], [1, 99], [4, 2], [1, 0]]"));
    QMutexLocker lock(&ServerMsgLock);
    ASSERT_EQ(ServerMsgs.size(), 1);
    EXPECT_EQ(ServerMsgs[0].Msg, 7);
    EXPECT_EQ(ServerMsgs[0].IdUser, 17);
    EXPECT_EQ(ServerMsgs[0].ObjId, 99);
    EXPECT_EQ(ServerMsgs[0].ObjType, 2);
}

TEST_F(CallbackTest, EachServerMessageOpensANewWindowAndShutdownNoticesSetTheTimer)
{
    // Counting from the windows already open keeps the check independent of what was shown
    // earlier.
    const int before = ServerMessageWindows();
    During(QStringLiteral("ShowServerMessage"), QStringLiteral("[[2, \"Первое\"], [1, 0]]"));
    During(QStringLiteral("ShowServerMessage"), QStringLiteral("[[2, \"Второе\"], [1, 0]]"));
    EXPECT_EQ(ServerMessageWindows(), before + 2);

    // The notice opens a window like any server message, hence before + 3, and its second
    // argument, 5, lands in ShutDownTimerTag.
    During(QStringLiteral("ShutDownNotice"), QStringLiteral("[[2, \"Сервер будет остановлен\"], [1, 5]]"));
    EXPECT_EQ(ServerMessageWindows(), before + 3);
    EXPECT_EQ(fClient.Form()->ShutDownTimerTag, 5);
    EXPECT_TRUE(fClient.Form()->ShutDownTimer->isActive());

    // A 0 calls the shutdown off: the timer stops and the tag becomes -1000.
    During(QStringLiteral("ShutDownNotice"), QStringLiteral("[[2, \"Отбой\"], [1, 0]]"));
    EXPECT_EQ(fClient.Form()->ShutDownTimerTag, -1000);
    EXPECT_FALSE(fClient.Form()->ShutDownTimer->isActive());
    // The list is a copy, so closing windows inside the loop does not disturb the iteration.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TSrvMsgForm*>(w))
            w->close();
}

// The access rules come from the user's role on the server; full rights on a
// base model that the user may not change become read rights, except for the
// three model rules.
TEST_F(CallbackTest, AccessRulesOfTheRoleWithTheBaseModelRule)
{
    fServer.SetAccess(2, QStringLiteral("fn_Edit"), 2);
    fServer.SetAccess(2, QStringLiteral("Dat_Obj_Edit"), 2);
    fServer.SetAccess(2, QStringLiteral("Dat_Potr_Caption"), 1);
    // Only the last case, a base model without the right to change it, lowers fn_Edit from 2 to 1;
    // Dat_Obj_Edit is exempt and stays 2.
    const struct
    {
        bool canEditBase;
        bool isBase;
        int fnEdit;
        int objEdit;
    } cases[] = {{true, true, 2, 2}, {false, false, 2, 2}, {false, true, 1, 2}};
    for (const auto& tc : cases) {
        // Both flags must be set before LoadAccessRules, because GetAccess is expected to reflect
        // them as they were at that load.
        CanEditBase = tc.canEditBase;
        IsBaseObject = tc.isBase;
        LoadAccessRules();
        EXPECT_EQ(GetAccess(QStringLiteral("fn_Edit")), tc.fnEdit);
        EXPECT_EQ(GetAccess(QStringLiteral("Dat_Obj_Edit")), tc.objEdit);
        // A right that is already 1 stays 1 in all three cases.
        EXPECT_EQ(GetAccess(QStringLiteral("Dat_Potr_Caption")), 1);
        EXPECT_EQ(GetAccess(QStringLiteral("Spravochnik_Diams")), 0); // not in the role's list
    }
}
