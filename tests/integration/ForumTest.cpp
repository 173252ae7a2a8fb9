// The forum against devserver with two users: the other user's rubric and themes marked unread
// until a theme is opened (per user), message panels copied from the template with the author's
// rights, a message added in rich text (bold and Cyrillic kept through the stored RTF), counts
// following without a reload, the server refusing what is not one's own and a theme's only
// message, a theme of one's own deleted, a theme moved by dragging. The window is reached
// through its command's own handler: the command stays hidden.

#include "DemoClientFixture.h"
#include "UserActions.h"

#include "forum/ForumCalls.h"
#include "forum/ForumForm.h"
#include "forum/NewThemeForm.h"
#include "platform/remote/RemoteError.h"
#include "platform/report/RichText.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QSpinBox>
#include <QToolButton>

namespace {

using namespace ui_test;

std::string S(const QString& s)
{
    return s.toStdString();
}

constexpr int kPetrov = 77;

QByteArray BoldRtf(const QString& text)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat f;
    f.setFontWeight(QFont::Bold);
    c.insertText(text, f);
    return DocumentToRtf(doc);
}

// A double click on a node as the user makes it; where the offscreen platform does not make a
// double click of the two presses, the tree's own double-click signal for that node.
void DoubleClickItem(TForumForm& f, QTreeWidgetItem* item)
{
    QTreeWidget* tree = f.ThemesTree;
    const QPoint at = tree->visualItemRect(item).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    if (f.OpenTheme() != item->data(0, TForumForm::IdRole).toInt())
        emit tree->itemDoubleClicked(item, 0);
}

} // namespace

class ForumTest : public TDemoClientTest
{
protected:
    void SetUp() override
    {
        TDemoClientTest::SetUp();
        const int role =
            fServer.SqlRows(QStringLiteral("SELECT RoleId FROM users WHERE OsLogin = 'ivanov'")).value(0).toInt();
        fServer.AddUser(QStringLiteral("petrov"), kPetrov, role);
        // The other user's rubric with two themes: two messages in the first, one in the second.
        ASSERT_TRUE(fServer.Sql(
            QStringLiteral("DELETE FROM forum_nodes; DELETE FROM forum_messages;"
                           "INSERT INTO forum_nodes (Id, IdUser, Caption, IdFrom) VALUES (1, %1, 'Эксплуатация', 0), "
                           "(2, %1, 'Промывка', 1), (3, %1, 'Отопление', 1);"
                           "INSERT INTO forum_messages (Id, IdTheme, IdUser, Date, Msg) VALUES "
                           "(1, 2, %1, 1765800000000, X'%2'), (2, 2, %1, 1765803600000, X'%2'), "
                           "(3, 3, %1, 1765807200000, X'%2')")
                .arg(kPetrov)
                .arg(QString::fromLatin1(BoldRtf(QStringLiteral("Начало промывки")).toHex()))));
    }
    void TearDown() override
    {
        fPetrov.reset();
        TDemoClientTest::TearDown();
    }
    // The other user's view of a theme's unread messages.
    int PetrovUnread(int theme)
    {
        if (!fPetrov) {
            fPetrov = fServer.Connect(QStringLiteral("petrov"));
            TDevServer::Login(*fPetrov);
        }
        fPetrov->Call(QStringLiteral("VDForum"), {0, 0, QString(), 0});
        const TDataPacket p = fPetrov->OpenProvider(QStringLiteral("dspDop"));
        for (const TRow& r : p.Rows)
            if (r.value(p.FieldIndex(QStringLiteral("Id"))).toInt() == theme)
                return r.value(p.FieldIndex(QStringLiteral("NoRead"))).toInt();
        return -1;
    }
    QString Db(const QString& sql) { return fServer.SqlRows(sql).join(QLatin1Char('/')); }
    // The forum from its command; onForm runs while it is up, onEditor gets each editor.
    bool Open(const std::function<void(TForumForm&)>& onForm, const std::function<void(TNewThemeForm&)>& onEditor)
    {
        TMainCForm* f = fClient.Form();
        bool seen = false;
        fClient.Boxes.OnModal = [&](QDialog& d) {
            if (auto* forum = qobject_cast<TForumForm*>(&d)) {
                seen = true;
                onForm(*forum);
            } else if (auto* editor = qobject_cast<TNewThemeForm*>(&d)) {
                onEditor(*editor);
            }
        };
        EXPECT_FALSE(f->Action(QStringLiteral("acForum"))->isVisible()) << "the command stays hidden";
        f->RunCommand(QStringLiteral("acForum"));
        fClient.Boxes.OnModal = nullptr;
        return seen;
    }

    std::unique_ptr<TSocketConnection> fPetrov;
};

TEST_F(ForumTest, TwoUsersReadWriteAndAreRefusedWhatIsNotTheirs)
{
    ASSERT_NE(ShowClient(), nullptr);
    std::function<void(TNewThemeForm&)> editor;
    ASSERT_TRUE(Open(
        [&](TForumForm& f) {
            EXPECT_EQ(f.windowTitle(), QStringLiteral("Ведомир - Форум"));
            ASSERT_EQ(f.ThemesTree->topLevelItemCount(), 1);
            QTreeWidgetItem* rubric = f.ThemesTree->topLevelItem(0);
            ASSERT_EQ(rubric->childCount(), 2);
            QTreeWidgetItem* wash = rubric->child(0);
            QTreeWidgetItem* heat = rubric->child(1);
            EXPECT_EQ(rubric->text(0), QStringLiteral("Эксплуатация"));
            EXPECT_EQ(wash->text(0), QStringLiteral("Промывка (2)"));
            EXPECT_TRUE(rubric->data(0, TForumForm::UnreadRole).toBool());
            EXPECT_TRUE(wash->data(0, TForumForm::UnreadRole).toBool());
            EXPECT_FALSE(f.AddMsgBtn->isEnabled());

            // Opening a theme reads it: its mark goes, the rubric's stays for the other theme.
            DoubleClickItem(f, wash);
            EXPECT_EQ(f.OpenTheme(), 2);
            EXPECT_FALSE(wash->data(0, TForumForm::UnreadRole).toBool());
            EXPECT_TRUE(rubric->data(0, TForumForm::UnreadRole).toBool());
            QList<QWidget*> panels = f.MessagePanels();
            ASSERT_EQ(panels.size(), 2);
            EXPECT_EQ(panels[0]->objectName(), QStringLiteral("MessagePanel1"));
            EXPECT_EQ(panels[1]->objectName(), QStringLiteral("MessagePanel2"));
            EXPECT_EQ(panels[0]->findChild<QLabel*>(QStringLiteral("AuthorLab1"))->text(),
                Db(QStringLiteral("SELECT COALESCE(NULLIF(FIO, ''), OsLogin) FROM users WHERE Id = %1").arg(kPetrov)));
            EXPECT_FALSE(panels[0]->findChild<QLabel*>(QStringLiteral("AuthorLab1"))->text().isEmpty());
            auto* memo = panels[0]->findChild<QTextEdit*>(QStringLiteral("MessageMemo1"));
            EXPECT_EQ(memo->toPlainText(), QStringLiteral("Начало промывки"));
            EXPECT_EQ(memo->document()->begin().begin().fragment().charFormat().fontWeight(), QFont::Bold);
            EXPECT_FALSE(panels[0]->findChild<QPushButton*>(QStringLiteral("EditMsg1"))->isEnabled());
            EXPECT_FALSE(f.DelThemeBtn->isEnabled());
            // The server refuses what is not one's own.
            EXPECT_THROW(ForumCalls::DeleteMessage(1, 2), ERemoteError);
            EXPECT_THROW(ForumCalls::Rename(2, 1, QStringLiteral("Чужое")), ERemoteError);
            EXPECT_THROW(ForumCalls::Delete(1), ERemoteError);

            // A message in rich text: bold Cyrillic, stored as RTF; the count follows.
            editor = [&](TNewThemeForm& e) {
                EXPECT_EQ(e.windowTitle(), QStringLiteral("Новое сообщение"));
                EXPECT_TRUE(e.LeftBtn->isChecked());
                EXPECT_EQ(e.FontHeightEdit->value(), 8);
                EXPECT_TRUE(Click(FindButton(&e, QStringLiteral("Готово"))));
                EXPECT_EQ(fClient.Boxes.Texts.last(), QStringLiteral("Отсутствует текст сообщения!"));
                e.MsgMemo->setFocus();
                QTest::keyClick(e.MsgMemo, Qt::Key_B, Qt::ControlModifier);
                EXPECT_TRUE(e.BoldBtn->isChecked());
                TypeKeys(e.MsgMemo, QStringLiteral("Ёлки"));
                QTest::keyClick(e.MsgMemo, Qt::Key_E, Qt::ControlModifier);
                QTest::keyClick(&e, Qt::Key_Return, Qt::ControlModifier);
            };
            EXPECT_TRUE(Click(f.AddMsgBtn));
            panels = f.MessagePanels();
            ASSERT_EQ(panels.size(), 3);
            EXPECT_EQ(wash->text(0), QStringLiteral("Промывка (3)"));
            EXPECT_TRUE(panels[2]->findChild<QPushButton*>(QStringLiteral("EditMsg3"))->isEnabled());
            SaveArtefact(Picture(&f), QStringLiteral("forum.png"));
            // In the middle of the screen, not over the main window wherever that is.
            const QPoint centre = f.screen()->availableGeometry().center();
            EXPECT_LE((f.frameGeometry().center() - centre).manhattanLength(), 40)
                << f.frameGeometry().center().x() << ',' << f.frameGeometry().center().y();
            const QByteArray stored = QByteArray::fromHex(Db(
                QStringLiteral("SELECT hex(Msg) FROM forum_messages WHERE IdTheme = 2 AND IdUser <> %1").arg(kPetrov))
                                                              .toLatin1());
            QTextDocument back;
            RtfToDocument(stored, back);
            EXPECT_EQ(S(back.toPlainText()), S(QStringLiteral("Ёлки")));
            EXPECT_EQ(back.begin().begin().fragment().charFormat().fontWeight(), QFont::Bold);
            EXPECT_EQ(back.begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
            // Unread for the other user, read for its author.
            EXPECT_EQ(PetrovUnread(2), 3);

            // Deleting one's own message: asked, and the count follows.
            fClient.Boxes.Script = {TDialogAnswer::Yes()};
            EXPECT_TRUE(Click(panels[2]->findChild<QPushButton*>(QStringLiteral("DelMsg3"))));
            EXPECT_EQ(f.MessagePanels().size(), 2);
            EXPECT_EQ(wash->text(0), QStringLiteral("Промывка (2)"));
            EXPECT_EQ(Db(QStringLiteral("SELECT COUNT(*) FROM forum_messages WHERE IdTheme = 2")), QStringLiteral("2"));

            // A theme of one's own with its single message, which cannot be deleted alone.
            f.ThemesTree->setCurrentItem(heat);
            editor = [&](TNewThemeForm& e) {
                EXPECT_EQ(e.windowTitle(), QStringLiteral("Новая тема"));
                TypeInto(e.ThemeEdit, QStringLiteral("Моя тема"));
                TypeKeys(e.MsgMemo, QStringLiteral("Вопрос"));
                EXPECT_TRUE(Click(FindButton(&e, QStringLiteral("Готово"))));
            };
            EXPECT_TRUE(Click(f.AddThemeBtn));
            QTreeWidgetItem* mine = nullptr;
            for (int i = 0; i < f.ThemesTree->topLevelItem(0)->childCount(); ++i)
                if (f.ThemesTree->topLevelItem(0)->child(i)->text(0) == QStringLiteral("Моя тема (1)"))
                    mine = f.ThemesTree->topLevelItem(0)->child(i);
            ASSERT_NE(mine, nullptr);
            const int myTheme = mine->data(0, TForumForm::IdRole).toInt();
            DoubleClickItem(f, mine);
            ASSERT_EQ(f.MessagePanels().size(), 1);
            fClient.Boxes.Texts.clear();
            EXPECT_TRUE(Click(f.MessagePanels()[0]->findChild<QPushButton*>(QStringLiteral("DelMsg1"))));
            EXPECT_EQ(fClient.Boxes.Texts,
                QStringList({QStringLiteral("Нельзя удалять единственное сообщение... Удалите всю тему!")}));
            const int myMessage =
                Db(QStringLiteral("SELECT Id FROM forum_messages WHERE IdTheme = %1").arg(myTheme)).toInt();
            EXPECT_THROW(ForumCalls::DeleteMessage(myMessage, myTheme), ERemoteError);

            // Dropping one's theme on itself does nothing; on the other theme nests it there.
            mine = f.FindNode(myTheme);
            f.ThemesTree->setCurrentItem(mine);
            fClient.Boxes.Texts.clear();
            f.DropTheme(mine, mine);
            EXPECT_TRUE(fClient.Boxes.Texts.isEmpty());
            fClient.Boxes.Script = {TDialogAnswer::Yes()};
            f.DropTheme(mine, f.FindNode(2));
            EXPECT_EQ(fClient.Boxes.Texts.value(0), QStringLiteral("Перемещение темы Моя тема! Продолжить?"));
            EXPECT_EQ(
                Db(QStringLiteral("SELECT IdFrom FROM forum_nodes WHERE Id = %1").arg(myTheme)), QStringLiteral("2"));
            ASSERT_NE(f.FindNode(myTheme), nullptr);
            EXPECT_EQ(f.FindNode(myTheme)->parent(), f.FindNode(2));
            // The other user's theme cannot be moved: the tree shows the server's state again.
            f.ThemesTree->setCurrentItem(f.FindNode(3));
            fClient.Boxes.Texts.clear();
            fClient.Boxes.Script = {TDialogAnswer::Yes()};
            f.DropTheme(f.FindNode(3), f.FindNode(2));
            EXPECT_EQ(fClient.Boxes.Texts.value(1), QStringLiteral("Ошибка перемещения темы!"));
            EXPECT_EQ(f.FindNode(3)->parent(), f.FindNode(1));

            // One's own theme without children is deleted with its messages.
            f.ThemesTree->setCurrentItem(f.FindNode(myTheme));
            EXPECT_TRUE(f.DelThemeBtn->isEnabled());
            fClient.Boxes.Script = {TDialogAnswer::Yes()};
            EXPECT_TRUE(Click(f.DelThemeBtn));
            EXPECT_EQ(f.FindNode(myTheme), nullptr);
            EXPECT_EQ(f.OpenTheme(), -1);
            EXPECT_FALSE(f.AddMsgBtn->isEnabled());
            EXPECT_EQ(Db(QStringLiteral("SELECT COUNT(*) FROM forum_messages WHERE IdTheme = %1").arg(myTheme)),
                QStringLiteral("0"));
        },
        [&](TNewThemeForm& e) {
            if (editor)
                editor(e);
        }));
}

// A theme that was dropped onto another theme sits below it and still opens by a double click,
// with its messages; a rubric opens nothing.
TEST_F(ForumTest, ANestedThemeOpensByADoubleClick)
{
    ASSERT_TRUE(fServer.Sql(QStringLiteral("INSERT INTO forum_nodes (Id, IdUser, Caption, IdFrom) VALUES "
                                           "(4, %1, 'Промывка стояков', 2);"
                                           "INSERT INTO forum_messages (Id, IdTheme, IdUser, Date, Msg) VALUES "
                                           "(4, 4, %1, 1765810800000, X'%2')")
                                .arg(kPetrov)
                                .arg(QString::fromLatin1(BoldRtf(QStringLiteral("Стояки промыты")).toHex()))));
    ASSERT_NE(ShowClient(), nullptr);
    ASSERT_TRUE(Open(
        [&](TForumForm& f) {
            QTreeWidgetItem* nested = f.FindNode(4);
            ASSERT_NE(nested, nullptr);
            ASSERT_EQ(nested->parent(), f.FindNode(2));
            DoubleClickItem(f, f.FindNode(1));
            EXPECT_EQ(f.OpenTheme(), -1) << "a rubric is no theme";
            DoubleClickItem(f, nested);
            EXPECT_EQ(f.OpenTheme(), 4);
            ASSERT_EQ(f.MessagePanels().size(), 1);
            EXPECT_TRUE(f.AddMsgBtn->isEnabled());
            EXPECT_FALSE(nested->data(0, TForumForm::UnreadRole).toBool());
            EXPECT_TRUE(f.FindNode(2)->data(0, TForumForm::UnreadRole).toBool()) << "its own messages are unread";
        },
        [](TNewThemeForm&) {}));
}

// A rubric of one's own: added, renamed without a count, deleted while empty; the server keeps a
// rubric that holds themes.
TEST_F(ForumTest, ARubricIsAddedRenamedAndDeletedWhileEmpty)
{
    ASSERT_NE(ShowClient(), nullptr);
    std::function<void(TNewThemeForm&)> editor;
    ASSERT_TRUE(Open(
        [&](TForumForm& f) {
            editor = [&](TNewThemeForm& e) {
                EXPECT_EQ(e.windowTitle(), QStringLiteral("Новая рубрика"));
                EXPECT_FALSE(e.MsgPanel->isVisible());
                EXPECT_TRUE(Click(FindButton(&e, QStringLiteral("Готово"))));
                EXPECT_EQ(fClient.Boxes.Texts.last(), QStringLiteral("Не указано наименование рубрики!"));
                TypeInto(e.ThemeEdit, QStringLiteral("Разное"));
                EXPECT_TRUE(Click(FindButton(&e, QStringLiteral("Готово"))));
            };
            EXPECT_TRUE(Click(f.AddRubrikaBtn));
            ASSERT_EQ(f.ThemesTree->topLevelItemCount(), 2);
            QTreeWidgetItem* mine = f.ThemesTree->topLevelItem(1);
            f.ThemesTree->setCurrentItem(mine);
            EXPECT_TRUE(f.ThemeEditBtn->isEnabled());
            editor = [&](TNewThemeForm& e) {
                EXPECT_EQ(e.windowTitle(), QStringLiteral("Редактирование темы"));
                EXPECT_EQ(e.ThemeEdit->text(), QStringLiteral("Разное"));
                TypeInto(e.ThemeEdit, QStringLiteral("Прочее"));
                QTest::keyClick(&e, Qt::Key_Escape);
                EXPECT_TRUE(e.isVisible()) << "Esc closes nothing";
                EXPECT_TRUE(Click(FindButton(&e, QStringLiteral("Готово"))));
            };
            EXPECT_TRUE(Click(f.ThemeEditBtn));
            EXPECT_EQ(mine->text(0), QStringLiteral("Прочее"));
            fClient.Boxes.Script = {TDialogAnswer::Yes()};
            EXPECT_TRUE(Click(f.DelThemeBtn));
            EXPECT_EQ(f.ThemesTree->topLevelItemCount(), 1);
            EXPECT_EQ(
                Db(QStringLiteral("SELECT COUNT(*) FROM forum_nodes WHERE Caption = 'Прочее'")), QStringLiteral("0"));
        },
        [&](TNewThemeForm& e) {
            if (editor)
                editor(e);
        }));
    // A rubric that holds themes is kept, even by its author.
    ASSERT_TRUE(fServer.Sql(QStringLiteral("UPDATE forum_nodes SET IdUser = (SELECT Id FROM users WHERE OsLogin = "
                                           "'ivanov') WHERE Id = 1")));
    EXPECT_THROW(ForumCalls::Delete(1), ERemoteError);
    EXPECT_EQ(Db(QStringLiteral("SELECT COUNT(*) FROM forum_nodes WHERE Id = 1")), QStringLiteral("1"));
}
