// The preview window: paging, zoom, printing to a PDF printer and saving, with every dialog
// answered by a script.
#include "shell/PreviewForm.h"
#include "shell/WaitForm.h"

#include "DialogRecorder.h"
#include "ExternalReaders.h"
#include "SampleReport.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QPointer>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Fixture in which every test starts with a shown window already holding the sample report.
// Dialogs are answered from `dialogs.Script`, and the texts they showed are read back from
// `dialogs.Texts`.
class PreviewFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        form = new TPreviewForm;
        form->setWindowTitle(QStringLiteral("Ведомость потребителей"));
        form->show();
        ASSERT_TRUE(form->Preview(SampleReport()));
    }
    void TearDown() override
    {
        // The pointer is already null when a test closed the window itself, and deleting null does
        // nothing.
        delete form.data();
        // Runs until the global pointer is null, so that a wait window left by a failed test does
        // not reach the next one.
        while (WaitForm)
            HideWait();
    }
    // Returns at most n leading bytes. A file that cannot be opened gives an empty array, which
    // differs from any expected head that is not empty.
    QByteArray Head(const QString& path, int n = 5)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
    }

    QPointer<TPreviewForm> form;
    QTemporaryDir dir;
    TDialogRecorder dialogs;
};

TEST_F(PreviewFormTest, OpensOnTheFirstPageOfThreeAndPagesToTheLast)
{
    EXPECT_EQ(PreviewForm, form.data());
    EXPECT_EQ(form->PageCount(), 3);
    EXPECT_EQ(form->PageStatus(), QStringLiteral("Страница 1 из 3"));
    EXPECT_EQ(form->PageCountLab->text(), QStringLiteral("/ 3"));
    EXPECT_EQ(form->PageNumberEdit->text(), QStringLiteral("1"));
    EXPECT_EQ(form->ScaleEdit->text(), QString::number(form->Zoom()));

    // The steps run in order, each from the page the last one left. PriorPage on page 1 stays on
    // 1, the third NextPage stays on 3, and the final PriorPage goes from 3 to 2, so the button
    // click after the loop has a page to move.
    const struct
    {
        void (TPreviewForm::*step)();
        int page;
    } steps[] = {{&TPreviewForm::PriorPage, 1}, {&TPreviewForm::NextPage, 2}, {&TPreviewForm::NextPage, 3},
        {&TPreviewForm::NextPage, 3}, {&TPreviewForm::ToFirstPage, 1}, {&TPreviewForm::ToLastPage, 3},
        {&TPreviewForm::PriorPage, 2}};
    for (const auto& s : steps) {
        (form->*s.step)();
        EXPECT_EQ(form->PageNumber(), s.page);
        EXPECT_EQ(form->PageNumberEdit->text(), QString::number(s.page));
    }
    QTest::mouseClick(form->ToLastPageBtn, Qt::LeftButton);
    EXPECT_EQ(form->PageStatus(), QStringLiteral("Страница 3 из 3"));
}

TEST_F(PreviewFormTest, ATypedPageIsKeptWithinTheDocument)
{
    // Out-of-range numbers go to the nearest page: 0 gives 1 and 99 gives 3 of 3. An empty field
    // gives page 1. The row with 3 comes last because the Escape check below expects the field to
    // return to that page.
    const struct
    {
        const char* typed;
        int page;
    } cases[] = {{"2", 2}, {"0", 1}, {"99", 3}, {"", 1}, {"3", 3}};
    for (const auto& c : cases) {
        form->PageNumberEdit->setText(QString::fromLatin1(c.typed));
        QTest::keyClick(form->PageNumberEdit, Qt::Key_Return);
        EXPECT_EQ(form->PageNumber(), c.page) << c.typed;
        EXPECT_EQ(form->PageNumberEdit->text(), QString::number(c.page)) << c.typed;
    }
    form->PageNumberEdit->setText(QStringLiteral("1"));
    QTest::keyClick(form->PageNumberEdit, Qt::Key_Escape);
    EXPECT_EQ(form->PageNumberEdit->text(), QStringLiteral("3"));
}

TEST_F(PreviewFormTest, ZoomStepsByFiftyAndTypedZoomsAreTakenAsTyped)
{
    // From 100 one step down gives 50, and a second stays at 50 instead of reaching 0. Two steps
    // up then give 100 and 150.
    form->SetZoom(100);
    form->ZoomMinus();
    EXPECT_EQ(form->Zoom(), 50);
    form->ZoomMinus();
    EXPECT_EQ(form->Zoom(), 50);
    form->ZoomPlus();
    form->ZoomPlus();
    EXPECT_EQ(form->Zoom(), 150);
    EXPECT_EQ(form->ScaleEdit->text(), QStringLiteral("150"));
    const struct
    {
        const char* typed;
        int zoom;
    } cases[] = {{"37", 37}, {"5000", 5000}, {"", 100}};
    for (const auto& c : cases) {
        form->ScaleEdit->setText(QString::fromLatin1(c.typed));
        QTest::keyClick(form->ScaleEdit, Qt::Key_Enter);
        EXPECT_EQ(form->Zoom(), c.zoom) << c.typed;
    }
    // The menu entry is taken by position, so an entry added before it would break this check.
    form->ScalePopMenu->actions().at(7)->trigger();
    EXPECT_EQ(form->Zoom(), 200);
    form->FitWidth();
    const int width = form->Zoom();
    form->FitPage();
    // Fitting the whole page is bound by height as well as width, so its zoom may equal the width
    // zoom but not exceed it.
    EXPECT_LE(form->Zoom(), width);
}

TEST_F(PreviewFormTest, PrintsToAPdfPrinterWithTheHeaderOnEveryPage)
{
    const QString path = dir.filePath(QStringLiteral("печать.pdf"));
    form->Printer().setOutputFormat(QPrinter::PdfFormat);
    form->Printer().setOutputFileName(path);
    bool minimizedWhileAsked = false;
    // The answerer runs while the dialog is being asked, the one moment when the window should be
    // minimized. It holds references to locals, so the previous answerer has to be put back before
    // the test returns.
    const TDialogAnswerer previous = SetDialogAnswerer([&](const TDialogEvent&) {
        minimizedWhileAsked = form->isMinimized();
        return TDialogAnswer::Accept();
    });
    form->DocPrint();
    SetDialogAnswerer(previous);
    EXPECT_TRUE(minimizedWhileAsked);
    EXPECT_FALSE(form->isMinimized());
    const std::optional<QString> text = PdfText(path);
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    // pdftotext ends pages with a form feed, so the empty piece after the last one is dropped.
    const QStringList pageTexts = text->split(u'\f', Qt::SkipEmptyParts);
    ASSERT_GE(pageTexts.size(), 3);
    for (int p = 0; p < 3; ++p) {
        EXPECT_TRUE(pageTexts[p].contains(QStringLiteral("Наименование"))) << p;
        EXPECT_TRUE(pageTexts[p].contains(QStringLiteral("Страница %1 из 3").arg(p + 1))) << p;
    }
}

TEST_F(PreviewFormTest, CancellingThePrintDialogPrintsNothingAndRestoresTheWindow)
{
    // The printer is given a real output path, so a print that went ahead in spite of the
    // rejection would leave a file to find.
    const QString path = dir.filePath(QStringLiteral("нет.pdf"));
    form->Printer().setOutputFormat(QPrinter::PdfFormat);
    form->Printer().setOutputFileName(path);
    dialogs.Script.push_back(TDialogAnswer::Reject());
    form->DocPrint();
    EXPECT_FALSE(form->isMinimized());
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(PreviewFormTest, SavesInTheFormatOfTheExtensionOrOfTheChosenFilter)
{
    // A typed extension wins over the filter, in either letter case: ОТЧЁТ.PDF with filter 3 is
    // still a PDF, though filter 3 turns a bare name into .rtf. A name without an extension gets
    // that of the filter.
    const struct
    {
        const char* chosen;
        int filter;
        const char* written;
        QByteArray head;
    } cases[] = {
        {"отчёт", 3, "отчёт.rtf", "{\\rtf"},
        {"отчёт", 0, "отчёт.pdf", "%PDF-"},
        {"ОТЧЁТ.PDF", 3, "ОТЧЁТ.PDF", "%PDF-"},
        {"отчёт.html", 0, "отчёт.html", "<!DOC"},
        {"отчёт.xls", 0, "отчёт.xls", QByteArray("\xD0\xCF\x11\xE0\xA1", 5)},
        {"отчёт", 4, "отчёт.wmf", QByteArray("\x01\0\0\0", 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        dialogs.Script.push_back(TDialogAnswer::File(dir.filePath(QString::fromUtf8(c.chosen)), c.filter));
        form->SaveDocument();
        EXPECT_EQ(Head(dir.filePath(QString::fromUtf8(c.written)), int(c.head.size())), c.head);
    }
    EXPECT_TRUE(dialogs.Texts.filter(QStringLiteral("Данный формат")).isEmpty());
}

TEST_F(PreviewFormTest, AnUnknownExtensionWritesNothingAndSaysSo)
{
    // The first recorded text belongs to the save dialog, the second to the message. Filter 0
    // stands for PDF, yet it must not rescue an extension that is not supported.
    dialogs.Script.push_back(TDialogAnswer::File(dir.filePath(QStringLiteral("отчёт.doc")), 0));
    form->SaveDocument();
    ASSERT_EQ(dialogs.Texts.size(), 2);
    EXPECT_EQ(dialogs.Texts[1], QStringLiteral("Данный формат не поддерживается!"));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(PreviewFormTest, AFailedExportSaysSoAndLeavesNoFile)
{
    // The folder in this path does not exist, so the file cannot be created.
    const QString path = dir.filePath(QStringLiteral("нет/отчёт.pdf"));
    dialogs.Script.push_back(TDialogAnswer::File(path, 0));
    form->SaveDocument();
    ASSERT_EQ(dialogs.Texts.size(), 2);
    EXPECT_EQ(dialogs.Texts[1], QStringLiteral("Ошибка экспорта!"));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(WaitForm, nullptr);
}

TEST_F(PreviewFormTest, CancellingTheSaveDialogWritesNothing)
{
    dialogs.Script.push_back(TDialogAnswer::Cancel());
    form->SaveDocument();
    EXPECT_EQ(dialogs.Texts.size(), 1);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(PreviewFormTest, EscWhileSavingStopsTheExportAndLeavesNothingHalfWritten)
{
    const QString path = dir.filePath(QStringLiteral("отчёт.pdf"));
    // The key is queued, not sent, so it is delivered only when events are processed during the
    // export. A direct key press would be over before SaveTo began.
    QCoreApplication::postEvent(form.data(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    EXPECT_FALSE(form->SaveTo(path, 0));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    // SaveTo is given its path, so no save dialog appears, and a stop by the user is not reported
    // as an error.
    EXPECT_TRUE(dialogs.Texts.isEmpty());
    EXPECT_EQ(WaitForm, nullptr);
}

TEST_F(PreviewFormTest, ClosingTheWindowFreesIt)
{
    form->close();
    // No event loop runs in the test, so the deferred deletion has to be delivered by hand before
    // the pointers are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(PreviewForm, nullptr);
}

} // namespace
