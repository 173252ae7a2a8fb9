// The message log's "Экспорт в Excel" through the client's own exporter, with the wait window
// showing progress; files read back by readers that are not ours.
#include "shell/MsgForm.h"
#include "shell/SheetTreeExport.h"
#include "shell/WaitForm.h"
#include "shell/WaitProgress.h"

#include "DialogRecorder.h"
#include "ExternalReaders.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QJsonObject>
#include "platform/core/ServiceRegistry.h"

#include <QKeyEvent>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Exports the message log to real files in a temporary folder and drives the wait window that
// shows progress. The fixture registers the exporter, fills a form with four messages and answers
// the file dialog from a script, so the answer is queued before the export starts. The progress
// tests use the global WaitForm directly: nested levels share one window, and its Tag counts them.
class SheetTreeExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        form.AddMsg(QStringLiteral("Проверка связности сети"), {}, {}, QStringLiteral("3"), false);
        form.AddMsg(QStringLiteral("Участок без начального узла"), QStringLiteral("12"), QStringLiteral("2"),
            QStringLiteral("2"), true);
        form.AddMsg(QStringLiteral("Потребитель без ввода"), QStringLiteral("40"), QStringLiteral("1"),
            QStringLiteral("1"), true);
        form.AddMsg(QStringLiteral("Расчёт окончен"), {}, {}, {}, false);
        // The second group stays collapsed: its children are written all the same.
        form.MsgTree->collapseAll();
    }
    void TearDown() override
    {
        // WaitForm is global and HideWait takes off one level at a time, so without this loop a
        // test that stopped halfway could hand an open window to the next one.
        while (WaitForm)
            HideWait();
    }

    // Declared before the form, so it exists when the form is built and is destroyed after it.
    TServiceRegistration<ITreeExportService> exporter {&SheetTreeExport()};
    TMsgForm form;
    QTemporaryDir dir;
    TDialogRecorder dialogs;
};

TEST_F(SheetTreeExportTest, TheMessageLogGoesToEitherFormatWithItsCaptionsAndGroups)
{
    for (const char* kind : {"xls", "xlsx"}) {
        SCOPED_TRACE(kind);
        // GTEST_SKIP returns from the whole test, not just from this pass of the loop.
        if (PythonWith(QString(kind) == "xls" ? QStringLiteral("xlrd") : QStringLiteral("openpyxl")).isEmpty())
            GTEST_SKIP() << "no independent reader for " << kind;
        const QString path = dir.filePath(QStringLiteral("журнал.") + kind);
        dialogs.Script.push_back(TDialogAnswer::File(path));
        form.ExportItem->trigger();
        EXPECT_EQ(WaitForm, nullptr);
        const std::optional<TReadSheet> s = ReadSheetExternally(path, kind);
        ASSERT_TRUE(s && s->Error.isEmpty()) << (s ? s->Error.toStdString() : "");
        // One caption row and the four messages, with the children of collapsed groups included.
        EXPECT_EQ(s->RowCount(), 5);
        EXPECT_EQ(s->Cell(0, 0).value("v").toString(), QStringLiteral("Время"));
        EXPECT_EQ(s->Cell(0, 1).value("v").toString(), QStringLiteral("Сообщение"));
        EXPECT_TRUE(s->Cell(0, 1).value("bold").toBool());
        // Shading goes with the last argument given to AddMsg: it was false for rows 1 and 4,
        // which are filled, and true for rows 2 and 3, which are not.
        const struct
        {
            int row;
            const char* text;
            bool shaded;
        } rows[] = {{1, "Проверка связности сети", true}, {2, "Участок без начального узла", false},
            {3, "Потребитель без ввода", false}, {4, "Расчёт окончен", true}};
        for (const auto& r : rows) {
            EXPECT_EQ(s->Cell(r.row, 1).value("v").toString(), QString::fromUtf8(r.text));
            EXPECT_EQ(s->Cell(r.row, 1).value("fill").toString(), r.shaded ? QStringLiteral("D3E2DD") : QString());
        }
        EXPECT_TRUE(s->Width(0).has_value());
        EXPECT_TRUE(s->Width(1).has_value());
    }
}

TEST_F(SheetTreeExportTest, EscDuringTheExportStopsItAndWritesNothing)
{
    const QString path = dir.filePath(QStringLiteral("журнал.xlsx"));
    dialogs.Script.push_back(TDialogAnswer::File(path));
    // The key is waiting when the export starts; the first look at the queue finds it.
    QCoreApplication::postEvent(form.MsgTree, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    form.ExportMsgs();
    EXPECT_FALSE(QFile::exists(path));
    // No file of any name may remain, so a partly written one under a temporary name would fail
    // here too.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(WaitForm, nullptr);
}

TEST(WaitProgressTest, ShowsTheWaitWindowForTheWorkAndKeepsAnOuterLevel)
{
    ShowWait(); // an operation around this one
    TWaitForm* outer = WaitForm;
    {
        TWaitProgress progress;
        progress.Start(300);
        ASSERT_EQ(WaitForm, outer);
        // One level comes from ShowWait and one from Start; after Finish the Tag is back at 1 and
        // the outer window still stands.
        EXPECT_EQ(WaitForm->Tag(), 2);
        for (int i = 0; i < 150; ++i)
            EXPECT_TRUE(progress.Step());
        // 150 of 300 steps is half. Doubling the value checks that without fixing which maximum
        // the bar uses.
        EXPECT_EQ(WaitForm->WaitProgBar->value() * 2, WaitForm->WaitProgBar->maximum());
        progress.Finish();
    }
    ASSERT_EQ(WaitForm, outer);
    EXPECT_EQ(WaitForm->Tag(), 1);
    HideWait();
    EXPECT_EQ(WaitForm, nullptr);
}

TEST(WaitProgressTest, TheWaitWindowsOwnKeyStopsTheWork)
{
    TWaitProgress progress;
    progress.Start(10);
    ASSERT_NE(WaitForm, nullptr);
    // Posted rather than sent, so the key waits in the queue until Step lets events through, and
    // that same Step returns false. Qt takes ownership of a posted event, so it must come from
    // new.
    QCoreApplication::postEvent(WaitForm, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
    EXPECT_FALSE(progress.Step());
    progress.Finish();
    EXPECT_EQ(WaitForm, nullptr);
}

} // namespace
