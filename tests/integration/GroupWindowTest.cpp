// The group operations window in the whole client on the demo town, the user's way: opened with
// Ctrl+R, it keeps "Элементы схемы", "Инфо" and "Редактор" off through every action update and
// mode change while it is open, so that no second window and no mode change takes its
// group-editing flag away; its colour shape opens the colour dialog, and "заливка" and "граница"
// paint the selected texts and polygons in the colour picked; its number fields take only numbers; Esc closes it as its
// title bar does; it opens where it was closed.

#include "DemoClientFixture.h"
#include "UserActions.h"

#include "scheme/arrays/AllArrays.h"
#include "scheme/arrays/SchemArrays.h"
#include "schemdefs/EditorState.h"
#include "scheme/objects/Line.h"
#include "scheme/objects/TextObject.h"
#include "scheme/view/ObjActionsForm.h"
#include "scheme/view/SchemForm.h"
#include "shell/MainCForm.h"
#include "shell/ParamSet.h"
#include "platform/ini/IniFile.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

std::string S(const QString& s)
{
    return s.toStdString();
}

class GroupWindowTest : public TDemoClientTest
{
protected:
    // The group windows the user sees.
    static QList<TObjActionsForm*> Shown()
    {
        QList<TObjActionsForm*> shown;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* form = qobject_cast<TObjActionsForm*>(w); form && form->isVisible())
                shown << form;
        return shown;
    }
    // The three commands as the user finds them: enabled or not.
    static QString Commands(TMainCForm* f)
    {
        return QStringLiteral("%1 %2 %3")
            .arg(int(f->Action(QStringLiteral("acObjActions"))->isEnabled()))
            .arg(int(f->InfoObjMode->isEnabled()))
            .arg(int(f->acEditObjMode->isEnabled()));
    }
    static void ClickTab(QTabWidget* tabs, QWidget* page)
    {
        QTabBar* bar = tabs->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(tabs->indexOf(page)).center());
    }
};

TEST_F(GroupWindowTest, WhileOpenItHoldsTheModeCommandsAndRecoloursInThePickedColour)
{
    // The demo town draws no polygon: one on the texts' layer in every contour, for every
    // network and for all of them, (0, 0), (100, 0), (100, 50) from (60, 60), white inside black.
    ASSERT_TRUE(fServer.Sql(QStringLiteral(
        "INSERT INTO scheme_rows (IdObject, Tip, Xo, Yo, XY, XYCount, Xcap, Ycap, Color, ColorBorder, IdLayer, "
        "IdKontur, IdNetwork) SELECT k.IdObject, 6, 60, 60, X'00000000000000000000C842000000000000C84200004842', 3, "
        "1, 1, 16777215, 0, 1, k.Id, n.Id FROM konturs k CROSS JOIN (SELECT Id FROM network_types UNION SELECT 0) n")));
    fClient.Ini().WriteInteger(QStringLiteral("ObjActionsForm"), QStringLiteral("Left"), 123);
    fClient.Ini().WriteInteger(QStringLiteral("ObjActionsForm"), QStringLiteral("Top"), 77);
    TMainCForm* f = ShowActiveClient();
    ASSERT_NE(f, nullptr);
    TDialogRecorder& boxes = fClient.Boxes;
    ASSERT_EQ(Commands(f), QStringLiteral("1 1 1"));

    ui_test::PressShortcut(f, QKeySequence(QStringLiteral("Ctrl+R")));
    ASSERT_EQ(Shown().size(), 1);
    TObjActionsForm* form = Shown().first();
    EXPECT_EQ(form->pos(), QPoint(123, 77));
    EXPECT_TRUE(EditorState.ModeFlags().Contains(emGroupEdit));
    EXPECT_EQ(f->StatusPanels[1]->text(), QStringLiteral(" ИНФО ГРУППОВОЕ РЕДАКТИРОВАНИЕ"));

    // Off now and after the next action update, the select mode's round trip and the keys.
    EXPECT_EQ(Commands(f), QStringLiteral("0 0 0"));
    f->UpdateActions();
    EXPECT_EQ(Commands(f), QStringLiteral("0 0 0"));
    ASSERT_TRUE(ui_test::Click(ui_test::FindButton(f, QStringLiteral("SelRegimBtn"))));
    ASSERT_TRUE(ui_test::Click(ui_test::FindButton(f, QStringLiteral("SelRegimBtn"))));
    EXPECT_EQ(Commands(f), QStringLiteral("0 0 0"));
    ui_test::PressShortcut(f, QKeySequence(QStringLiteral("Ctrl+R")));
    ui_test::PressShortcut(f, QKeySequence(QStringLiteral("Ctrl+E")));
    EXPECT_EQ(Shown().size(), 1) << "no second window";
    EXPECT_TRUE(EditorState.ModeFlags().Contains(emGroupEdit));
    EXPECT_FALSE(EditorState.ModeFlags().Contains(emEditor));

    // The number fields take digits, the minus and the decimal separator only.
    ASSERT_TRUE(ui_test::TypeInto(form->XMoveEdit, QStringLiteral("-1x2") + QLocale().decimalPoint() + "5;"));
    EXPECT_EQ(form->XMoveEdit->text(), QStringLiteral("-12") + QLocale().decimalPoint() + "5");

    // The colour page: the shape opens the colour dialog on its colour; OK takes the colour.
    ASSERT_NE(TextObjectArr, nullptr);
    QList<TTextObject*> texts;
    for (int i = 0; i < TextObjectArr->Length() && texts.size() < 2; ++i) {
        TTextObject* t = TextObjectArr->GetObj(i);
        t->SetIsSelected(true);
        if (t->IsSelected() && t->Id() > 0)
            texts << t;
    }
    ASSERT_EQ(texts.size(), 2) << "the demo town's texts";
    TLine* polygon = nullptr;
    for (int i = 0; i < LineArr->Length() && !polygon; ++i)
        if (TLine* l = LineArr->GetObj(i); l->IdKontur() == ActiveKontur.Id && l->IdNetwork() == ActiveNetwork.Id) {
            // A line of a hidden layer (the demo's quarters) takes no selection.
            l->SetIsSelected(true);
            if (l->IsSelected())
                polygon = l;
        }
    ASSERT_TRUE(polygon && polygon->IsSelected());
    ClickTab(form->GroupElemsPG, form->ColorsTS);
    ASSERT_EQ(form->GroupElemsPG->currentWidget(), form->ColorsTS);
    const QColor picked(200, 30, 40);
    QColor offered;
    boxes.OnModal = [&](QDialog& d) {
        auto* colours = qobject_cast<QColorDialog*>(&d);
        ASSERT_NE(colours, nullptr);
        offered = colours->currentColor();
        colours->setCurrentColor(picked);
        colours->accept();
    };
    ASSERT_TRUE(ui_test::Click(form->ElemsColorShape));
    boxes.OnModal = nullptr;
    EXPECT_EQ(offered, QColor(Qt::lightGray)) << S(offered.name());
    EXPECT_EQ(form->ShapeColor, QColorToColor(picked));
    EXPECT_EQ(form->ElemsColorShape->palette().color(QPalette::Window), picked);
    ASSERT_TRUE(ui_test::Click(ui_test::FindButton(form, QStringLiteral("заливка"))));
    for (TTextObject* t : texts)
        EXPECT_EQ(t->FontColor(), QColorToColor(picked));
    EXPECT_EQ(polygon->ColBgnd(), QColorToColor(picked));
    EXPECT_EQ(polygon->ColBorder(), TColor(0));
    boxes.OnModal = [](QDialog& d) {
        static_cast<QColorDialog&>(d).setCurrentColor(QColor(10, 120, 20));
        static_cast<QColorDialog&>(d).accept();
    };
    ASSERT_TRUE(ui_test::Click(form->ElemsColorShape));
    boxes.OnModal = nullptr;
    ASSERT_TRUE(ui_test::Click(ui_test::FindButton(form, QStringLiteral("граница"))));
    EXPECT_EQ(polygon->ColBorder(), QColorToColor(QColor(10, 120, 20)));
    EXPECT_EQ(polygon->ColBgnd(), QColorToColor(picked));
    for (TTextObject* t : texts)
        EXPECT_EQ(t->FontColor(), QColorToColor(picked)) << "the border is no text's colour";
    ASSERT_TRUE(form->Pending());

    // Esc with changes waiting is refused as closing is; the flag stays with the changes.
    boxes.Texts.clear();
    QTest::keyClick(form, Qt::Key_Escape);
    EXPECT_EQ(boxes.Texts, QStringList {QStringLiteral("Сперва закончите операции над элементами!")});
    EXPECT_EQ(Shown().size(), 1);
    EXPECT_TRUE(EditorState.ModeFlags().Contains(emGroupEdit));

    // Saved, the colour reaches the server; Esc then closes the window and gives everything back.
    boxes.Script = {TDialogAnswer::Yes()};
    ASSERT_TRUE(ui_test::Click(ui_test::FindButton(form, QStringLiteral("Сохранить"))));
    EXPECT_EQ(boxes.Texts.last(), QStringLiteral("Сохранение прошло успешно!"));
    for (TTextObject* t : texts)
        EXPECT_EQ(
            fServer.SqlRows(QStringLiteral("SELECT FontColor FROM texts WHERE Id = %1").arg(t->Id())).value(0).toInt(),
            int(QColorToColor(picked)));
    form->move(150, 90);
    QTest::keyClick(form, Qt::Key_Escape);
    EXPECT_TRUE(Shown().isEmpty());
    EXPECT_TRUE(EditorState.ModeFlags() == TEditModes {emInfo});
    EXPECT_EQ(f->StatusPanels[1]->text(), QStringLiteral(" ИНФО"));
    EXPECT_EQ(Commands(f), QStringLiteral("1 1 1"));
    f->UpdateActions();
    EXPECT_EQ(Commands(f), QStringLiteral("1 1 1"));
    const TIniFile ini(ActiveSettingsFileName());
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("ObjActionsForm"), QStringLiteral("Left"), 0), 150);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("ObjActionsForm"), QStringLiteral("Top"), 0), 90);

    // The editor is reached again, the group window no more.
    // Back in the main window, as the user clicks it.
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    ui_test::PressShortcut(f, QKeySequence(QStringLiteral("Ctrl+E")));
    EXPECT_TRUE(EditorState.ModeFlags().Contains(emEditor));
}

} // namespace
