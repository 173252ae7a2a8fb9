// What a new user meets around the demo town's windows: Qt's own dialogs in Russian, the
// program's icon on its windows, tool windows whose captions are whole, and help commands that
// say why there is no help instead of doing nothing.

#include "DemoClientFixture.h"
#include "UserActions.h"

#include "platform/ui/ProgramLook.h"
#include "scheme/view/SchemForm.h"
#include "shell/MainCForm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace ui_test;

std::string S(const QString& s)
{
    return s.toStdString();
}

// The window of that class among the program's windows.
QWidget* WindowOf(const char* className)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->metaObject()->className() == QByteArray(className))
            return w;
    return nullptr;
}

class ProgramLookTest : public TDemoClientTest
{};

TEST_F(ProgramLookTest, QtsOwnDialogsSpeakRussian)
{
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save |
        QDialogButtonBox::Open | QDialogButtonBox::Close);
    const struct
    {
        QDialogButtonBox::StandardButton button;
        const char* english;
    } standard[] = {{QDialogButtonBox::Cancel, "Cancel"}, {QDialogButtonBox::Save, "Save"},
        {QDialogButtonBox::Open, "Open"}, {QDialogButtonBox::Close, "Close"}};
    for (const auto& b : standard) {
        SCOPED_TRACE(b.english);
        ASSERT_NE(buttons.button(b.button), nullptr);
        EXPECT_NE(PlainCaption(buttons.button(b.button)->text()), QString::fromLatin1(b.english));
    }
    EXPECT_EQ(PlainCaption(buttons.button(QDialogButtonBox::Cancel)->text()), QStringLiteral("Отмена"));

    // The file and colour dialogs the program opens are Qt's own ones.
    QFileDialog files(nullptr, QStringLiteral("Открыть"));
    files.setOption(QFileDialog::DontUseNativeDialog);
    QColorDialog colours;
    colours.setOption(QColorDialog::DontUseNativeDialog);
    for (QWidget* dialog : std::initializer_list<QWidget*> {&files, &colours}) {
        SCOPED_TRACE(dialog->metaObject()->className());
        QStringList english;
        for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
            if (const QString t = PlainCaption(b->text()); t == QLatin1String("Cancel") || t == QLatin1String("Open") ||
                t.startsWith(QLatin1String("Add to")) || t.startsWith(QLatin1String("Pick Screen")))
                english << t;
        EXPECT_TRUE(english.isEmpty()) << S(english.join(QLatin1Char('|')));
    }
}

TEST_F(ProgramLookTest, TheWindowsCarryTheProgramsIcon)
{
    TMainCForm* f = ShowClient();
    ASSERT_NE(f, nullptr);
    const QImage own = ProgramIcon().pixmap(32).toImage();
    ASSERT_FALSE(own.isNull());
    EXPECT_EQ(DifferingPixels(f->windowIcon().pixmap(32).toImage(), own), 0) << "the main window";
    ASSERT_TRUE(Trigger(FindAction(f, QStringLiteral("HotPointsTB"))));
    QWidget* bookmarks = WindowOf("THotPointsForm");
    ASSERT_NE(bookmarks, nullptr);
    EXPECT_EQ(DifferingPixels(bookmarks->windowIcon().pixmap(32).toImage(), own), 0) << "a tool window";
}

// "Закладки" and "Найти на схеме" are read whole in their title bars; the editor palette keeps
// the width it is given.
TEST_F(ProgramLookTest, ToolWindowsAreWideEnoughForTheirCaptions)
{
    TMainCForm* f = ShowClient();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(Trigger(FindAction(f, QStringLiteral("HotPointsTB"))));
    QWidget* bookmarks = WindowOf("THotPointsForm");
    ASSERT_NE(bookmarks, nullptr);
    ASSERT_TRUE(bookmarks->isVisible());
    EXPECT_EQ(bookmarks->windowTitle(), QStringLiteral("Закладки"));
    EXPECT_GE(bookmarks->width(), CaptionWidth(*bookmarks));

    PressShortcut(f, QKeySequence(QStringLiteral("Ctrl+F")));
    QWidget* search = WindowOf("TSearchForm");
    ASSERT_NE(search, nullptr);
    ASSERT_TRUE(search->isVisible());
    EXPECT_EQ(search->windowTitle(), QStringLiteral("Найти на схеме"));
    EXPECT_GE(search->width(), CaptionWidth(*search));

    PressShortcut(f, QKeySequence(QStringLiteral("Ctrl+E")));
    QWidget* palette = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QLatin1String("EditorForm"))
            palette = w;
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->width(), 112);
    PressShortcut(f, QKeySequence(QStringLiteral("Ctrl+E")));
}

// The demo has no help files and the machine may have no viewer for them: each way to the help
// says which file is missing.
TEST_F(ProgramLookTest, HelpWithoutItsFileSaysSo)
{
    TMainCForm* f = ShowClient();
    ASSERT_NE(f, nullptr);
    ASSERT_NE(SchemForm, nullptr);
    const struct
    {
        const char* way;
        std::function<void()> ask;
        const char* file;
    } ways[] = {
        {"Помощь → Вызов справки", [f] { ASSERT_TRUE(PickMenuItem(f, QStringLiteral("Помощь|Вызов справки"))); },
            "VD_HELP_PROG.chm"},
        {"Помощь → Практические вопросы",
            [f] { ASSERT_TRUE(PickMenuItem(f, QStringLiteral("Помощь|Практические вопросы"))); }, "VD_Questions.chm"},
        {"F1 on the main window", [f] { PressShortcut(f, QKeySequence(Qt::Key_F1)); }, "VD_HELP_PROG.chm"},
        {"F1 on the scheme", [] { QTest::keyClick(SchemForm->SBox, Qt::Key_F1); }, "VD_HELP_PROG.chm"},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        fClient.Boxes.Texts.clear();
        w.ask();
        ASSERT_EQ(fClient.Boxes.Texts.size(), 1);
        const QString text = fClient.Boxes.Texts.first();
        EXPECT_TRUE(text.startsWith(QStringLiteral("Файл справки не найден:"))) << S(text);
        EXPECT_TRUE(text.contains(QString::fromLatin1(w.file))) << S(text);
    }
}

} // namespace
