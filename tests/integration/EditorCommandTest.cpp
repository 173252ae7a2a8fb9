// The editor command as a user meets it on the demo town: the "Редактор" button, Ctrl+E and the
// scheme's tool keys follow one rule that knows the contour and the mode in force, and every
// guard holds past the next update of the commands (a network change), not only right after
// it was set.

#include "DemoClientFixture.h"
#include "UserActions.h"

#include "platform/remote/SocketConnection.h"
#include "schemdefs/EditorState.h"
#include "scheme/view/SchemForm.h"
#include "shell/ClientDataModul.h"
#include "shell/MainCForm.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace ui_test;

class EditorCommandTest : public TDemoClientTest
{
protected:
    // The user picks the next network type in the box (by the keyboard, as the list allows):
    // the commands are updated for it.
    static void PickAnotherNetwork(TMainCForm* f)
    {
        QComboBox* box = f->NetworksCB;
        const int before = box->currentIndex();
        box->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(box, before + 1 < box->count() ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_NE(box->currentIndex(), before);
        ASSERT_EQ(ActiveNetwork.Id, box->currentData().toInt());
    }
    static QAbstractButton* EditorButton(TMainCForm* f) { return FindButton(f, QStringLiteral("EditBtn")); }
};

TEST_F(EditorCommandTest, EveryModeHoldsTheEditorBackPastTheNextUpdate)
{
    TMainCForm* f = ShowClient();
    ASSERT_NE(f, nullptr);
    ASSERT_GT(ActiveKontur.Id, 0);
    QAbstractButton* editor = EditorButton(f);
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->text(), QStringLiteral("Редактор"));
    ASSERT_TRUE(editor->isEnabled()) << "a contour and the edit right";

    const struct
    {
        const char* button;
        TEditMode mode;
    } modes[] = {
        {"SelRegimBtn", emSelect},
        {"MeasureLineBtn", emRuler},
        {"MoveModeBtn", emMoveScreen},
    };
    for (const auto& m : modes) {
        SCOPED_TRACE(m.button);
        QAbstractButton* button = FindButton(f, QString::fromLatin1(m.button));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(Click(button));
        ASSERT_TRUE(EditorState.ModeFlags().Contains(m.mode));
        const TEditModes inMode = EditorState.ModeFlags();
        EXPECT_FALSE(editor->isEnabled());

        PickAnotherNetwork(f);
        EXPECT_FALSE(editor->isEnabled()) << "the update of the commands keeps the mode's guard";
        PressShortcut(f, QKeySequence(QStringLiteral("Ctrl+E")));
        EXPECT_EQ(EditorState.ModeFlags(), inMode) << "Ctrl+E goes through the greyed command";
        QTest::keyClick(SchemForm->SBox, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(EditorState.ModeFlags(), inMode) << "so does the scheme's new-pipe key";
        EXPECT_EQ(EditorState.ObjType(), obNil);

        ASSERT_TRUE(Click(button));
        EXPECT_FALSE(EditorState.ModeFlags().Contains(m.mode));
        EXPECT_TRUE(editor->isEnabled()) << "leaving the mode gives the editor back";
        PickAnotherNetwork(f);
        EXPECT_TRUE(editor->isEnabled());
    }

    // Out of every mode the key opens the editor and closes it again.
    ASSERT_EQ(EditorState.ModeFlags(), TEditModes {emInfo});
    ASSERT_TRUE(editor->isEnabled());
    PressShortcut(f, QKeySequence(QStringLiteral("Ctrl+E")));
    EXPECT_TRUE(EditorState.ModeFlags().Contains(emEditor));
    EXPECT_TRUE(editor->isChecked());
    PressShortcut(f, QKeySequence(QStringLiteral("Ctrl+E")));
    EXPECT_EQ(EditorState.ModeFlags(), TEditModes {emInfo});
}

// A user whose last contour is gone starts on "НЕ НАЙДЕН": nothing he draws could be stored
// under a contour, so the editor stays closed through the first showing and every update after.
TEST_F(EditorCommandTest, NoEditorWhileTheContourIsNotFound)
{
    {
        auto c = fServer.Connect(QStringLiteral("ivanov"));
        ASSERT_EQ(TDevServer::Login(*c).Result, 1);
        int gone = 987654;
        c->Call(QStringLiteral("SaveUserParams"), {2, TArg::Ref(gone)});
        c->Call(QStringLiteral("ShutDownClient"));
    }
    TMainCForm* f = ShowClient();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->KonturEdit->text(), QStringLiteral("НЕ НАЙДЕН"));
    ASSERT_EQ(ActiveKontur.Id, -1);
    QAbstractButton* editor = EditorButton(f);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(f->acEditObjMode->isVisible()) << "the user has the edit right";
    EXPECT_FALSE(editor->isEnabled()) << "after the first showing";

    for (int step = 0; step < 2; ++step) {
        SCOPED_TRACE(step);
        PickAnotherNetwork(f);
        EXPECT_FALSE(editor->isEnabled()) << "after a network change";
        PressShortcut(f, QKeySequence(QStringLiteral("Ctrl+E")));
        EXPECT_EQ(EditorState.ModeFlags(), TEditModes {emInfo}) << "Ctrl+E";
        QTest::keyClick(SchemForm->SBox, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(EditorState.ModeFlags(), TEditModes {emInfo}) << "Ctrl+A on the scheme";
        EXPECT_EQ(EditorState.ObjType(), obNil);
        // Selecting and leaving it applies the editor's rule once more.
        QAbstractButton* select = FindButton(f, QStringLiteral("SelRegimBtn"));
        ASSERT_TRUE(Click(select));
        ASSERT_TRUE(Click(select));
        EXPECT_FALSE(editor->isEnabled()) << "after the select mode";
    }
}

} // namespace
