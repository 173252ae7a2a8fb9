/*
 * Runs the dialog functions without a user, by putting an answerer in place of the real boxes.
 * Each box becomes a TDialogEvent passed to the answerer, whose TDialogAnswer is then turned into
 * a result the box could have given. One fixture answers from a list in memory, another from a
 * script file named by an environment variable, and the last test lets a real message box appear.
 * The answerer and the application title are shared by the whole process, so the tests put back
 * what they replace.
 */
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Records every box and answers from a list (then OK).
class DialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The event is recorded first, then onEvent may act on the dialog, and only then is an
        // answer taken. A box opened later by the form's own code therefore comes after the form's
        // event in the list.
        previous = SetDialogAnswerer([this](const TDialogEvent& e) {
            events.append(e);
            if (onEvent)
                onEvent(e);
            return answers.isEmpty() ? TDialogAnswer() : answers.takeFirst();
        });
    }
    void TearDown() override
    {
        // The title is reset as well, because a test changes it and later ones expect the usual
        // one.
        SetDialogAnswerer(previous);
        SetApplicationTitle(QStringLiteral("Ведомир - Клиент"));
    }

    TDialogAnswerer previous;
    QList<TDialogEvent> events;
    QList<TDialogAnswer> answers;
    // Optional hook that runs while the box waits for its answer; the modal tests use it to work
    // the form as a user would.
    std::function<void(const TDialogEvent&)> onEvent;
};

TEST_F(DialogsTest, BoxesCarryTheApplicationTitleTextAndButtons)
{
    EXPECT_TRUE(HasDialogAnswerer());
    ShowMessageBox(QStringLiteral("Проблемы при записи ТК"));
    EXPECT_EQ(MessageDlg(QStringLiteral("Удалить?\nПродолжить?"), TMsgDlgType::Confirmation, TMsgDlgButtons::YesNo),
        TAnswer::Yes);
    SetApplicationTitle(QStringLiteral("Другой"));
    MessageDlg(QStringLiteral("Ошибка"), TMsgDlgType::Error, TMsgDlgButtons::OKCancel);

    // Asserted, not just expected, because the events are indexed below.
    ASSERT_EQ(events.size(), 3);
    EXPECT_EQ(events[0].Kind, TDialogKind::Message);
    EXPECT_EQ(events[0].Title, QStringLiteral("Ведомир - Клиент"));
    EXPECT_EQ(events[0].Text, QStringLiteral("Проблемы при записи ТК"));
    EXPECT_EQ(DialogKindName(events[0]), QStringLiteral("message"));
    EXPECT_EQ(events[1].Kind, TDialogKind::MessageDlg);
    EXPECT_EQ(events[1].Type, TMsgDlgType::Confirmation);
    EXPECT_EQ(events[1].Buttons, TMsgDlgButtons::YesNo);
    EXPECT_EQ(events[1].Text, QStringLiteral("Удалить?\nПродолжить?"));
    EXPECT_EQ(DialogKindName(events[1]), QStringLiteral("confirmation"));
    EXPECT_EQ(events[2].Title, QStringLiteral("Другой"));
    EXPECT_EQ(DialogKindName(events[2]), QStringLiteral("error"));
}

// An answer need not name a button of the box: it is matched to the nearest one by its sense.
// Cancel on a Yes/No box gives No, No on an OK/Cancel box gives Cancel, and a file path counts as
// positive, so it gives Yes. A box with OK alone gives OK even for No.
TEST_F(DialogsTest, AnswersBecomeTheButtonsTheBoxHas)
{
    const struct
    {
        TMsgDlgButtons buttons;
        TDialogAnswer given;
        TAnswer expected;
    } cases[] = {
        {TMsgDlgButtons::OK, TAnswer::No, TAnswer::OK},
        {TMsgDlgButtons::YesNo, TAnswer::OK, TAnswer::Yes},
        {TMsgDlgButtons::YesNo, TAnswer::Accept, TAnswer::Yes},
        {TMsgDlgButtons::YesNo, TAnswer::No, TAnswer::No},
        {TMsgDlgButtons::YesNo, TAnswer::Cancel, TAnswer::No},
        {TMsgDlgButtons::YesNo, TDialogAnswer::File(QStringLiteral("/x")), TAnswer::Yes},
        {TMsgDlgButtons::YesNoCancel, TAnswer::No, TAnswer::No},
        {TMsgDlgButtons::YesNoCancel, TAnswer::Cancel, TAnswer::Cancel},
        {TMsgDlgButtons::YesNoCancel, TAnswer::Reject, TAnswer::Cancel},
        {TMsgDlgButtons::OKCancel, TAnswer::Yes, TAnswer::OK},
        {TMsgDlgButtons::OKCancel, TAnswer::No, TAnswer::Cancel},
    };
    for (const auto& c : cases) {
        // The list is set anew for each case, so an answer left unused by one case cannot reach
        // the next.
        answers = {c.given};
        EXPECT_EQ(MessageDlg(QStringLiteral("?"), TMsgDlgType::Warning, c.buttons), c.expected)
            << int(c.buttons) << " " << AnswerText(c.given).toStdString();
    }
    answers = {TAnswer::No};
    ShowMessageBox(QStringLiteral("!"));
    EXPECT_TRUE(answers.isEmpty()) << "a message box takes an answer too";
}

// A form with a check of its own: OK with an empty name is refused with a message.
class TNameForm : public QDialog
{
public:
    TNameForm()
    {
        setWindowTitle(QStringLiteral("Файл векторной подложки"));
        Name = new QLineEdit(this);
        YesBtn = new QPushButton(QStringLiteral("Готово"), this);
        // done(6) closes the form without going through accept(), so the check on the name is
        // skipped and the result is neither Accepted nor Rejected.
        connect(YesBtn, &QPushButton::clicked, this, [this] { done(6); });
    }
    void accept() override
    {
        // Returning without calling the base class leaves the form open, as it would be for a
        // user.
        if (Name->text().isEmpty()) {
            ShowMessageBox(QStringLiteral("Не указан файл!"));
            return;
        }
        QDialog::accept();
    }
    QLineEdit* Name;
    QPushButton* YesBtn;
};

TEST_F(DialogsTest, ModalFormsAreAnsweredThroughTheirOwnLogic)
{
    {
        SCOPED_TRACE("positive answer, the form's check refuses it");
        TNameForm form;
        answers = {TAnswer::Accept};
        // Accept runs the form's accept(), which refuses the empty name and shows its message. The
        // form has not closed itself, yet ExecModal still returns, with Rejected, and hides it.
        // The message finds the list empty and gets the default answer.
        EXPECT_EQ(ExecModal(form, QStringLiteral("Выбор файла")), QDialog::Rejected);
        ASSERT_EQ(events.size(), 2);
        EXPECT_EQ(events[0].Kind, TDialogKind::Modal);
        EXPECT_EQ(events[0].Title, QStringLiteral("Файл векторной подложки"));
        EXPECT_EQ(events[0].Text, QStringLiteral("Выбор файла"));
        EXPECT_EQ(events[0].Dialog, &form);
        EXPECT_EQ(events[1].Text, QStringLiteral("Не указан файл!"));
        EXPECT_FALSE(form.isVisible());
    }
    {
        SCOPED_TRACE("the answerer fills the form in, then accepts");
        // Cleared because this block counts its events from zero.
        events.clear();
        TNameForm form;
        bool visible = false;
        onEvent = [&](const TDialogEvent& e) {
            // Dialog is tested for null first, since the same hook is called for every kind of
            // box.
            visible = e.Dialog && e.Dialog->isVisible();
            if (auto* f = dynamic_cast<TNameForm*>(e.Dialog))
                f->Name->setText(QStringLiteral("plan.dxf"));
        };
        // Yes serves a form as well as Accept does: both are positive. The name was filled in by
        // the hook before the answer is applied, so the check passes and no message follows.
        answers = {TAnswer::Yes};
        EXPECT_EQ(ExecModal(form), QDialog::Accepted);
        EXPECT_TRUE(visible) << "the form is shown while the answerer runs";
        EXPECT_EQ(events.size(), 1);
        EXPECT_FALSE(form.isVisible());
    }
    {
        SCOPED_TRACE("the answerer presses a button that closes with a result of its own");
        TNameForm form;
        // This also replaces the hook of the block above, which refers to a local variable that no
        // longer exists.
        onEvent = [](const TDialogEvent& e) {
            if (auto* f = dynamic_cast<TNameForm*>(e.Dialog))
                QTest::mouseClick(f->YesBtn, Qt::LeftButton);
        };
        // The button has already closed the form with 6 when this answer is given, so Reject has
        // no effect on the result.
        answers = {TAnswer::Reject};
        EXPECT_EQ(ExecModal(form), 6);
    }
    {
        SCOPED_TRACE("negative answer");
        // Without this the hook above would press the button again and the result would be 6.
        onEvent = nullptr;
        TNameForm form;
        // With a name present the form's check would pass, so Rejected can only come from the
        // answer.
        form.Name->setText(QStringLiteral("x"));
        answers = {TAnswer::Cancel};
        EXPECT_EQ(ExecModal(form), QDialog::Rejected);
    }
}

// The events carry the starting folder in Text and the filter as the caller wrote it, before any
// conversion for Qt.
TEST_F(DialogsTest, FileDialogsTakeAPathOrAreCancelled)
{
    answers = {TDialogAnswer::File(QStringLiteral("/tmp/сообщения.txt")), TAnswer::Cancel, TAnswer::OK};
    EXPECT_EQ(
        GetSaveFileName(nullptr, QStringLiteral("Сохранить"), QStringLiteral("/opt/vd"), QStringLiteral("TXT|*.txt")),
        QStringLiteral("/tmp/сообщения.txt"));
    EXPECT_EQ(GetOpenFileName(nullptr, QString(), QStringLiteral("/opt/vd"), QString()), QString());
    EXPECT_EQ(GetOpenFileName(nullptr, QString(), QString(), QString()), QString())
        << "a positive answer without a path chooses nothing";
    ASSERT_EQ(events.size(), 3);
    EXPECT_EQ(events[0].Kind, TDialogKind::SaveFile);
    EXPECT_EQ(events[0].Title, QStringLiteral("Сохранить"));
    EXPECT_EQ(events[0].Text, QStringLiteral("/opt/vd"));
    EXPECT_EQ(events[0].Filter, QStringLiteral("TXT|*.txt"));
    EXPECT_EQ(events[1].Kind, TDialogKind::OpenFile);
}

TEST(FileFilterTest, ClientFiltersBecomeQtFilters)
{
    // Pairs of name and masks separated by bars become Qt entries joined by two semicolons. In the
    // masks semicolons turn into spaces, a trailing one is dropped, and so is the space at the end
    // of a name. A text without a bar is already a Qt filter and passes unchanged.
    const struct
    {
        const char* given;
        const char* expected;
    } cases[] = {
        {"TXT|*.txt", "TXT (*.txt)"},
        {"MS Excel |*.xls;*.xlsx", "MS Excel (*.xls *.xlsx)"},
        {"All (*.dxf;*.dwg;*.plt)|*.dxf;*.dwg;|AutoCAD DXF|*.dxf|AutoCAD DWG|*.dwg",
            "All (*.dxf;*.dwg;*.plt) (*.dxf *.dwg);;AutoCAD DXF (*.dxf);;AutoCAD DWG (*.dwg)"},
        {"Text (*.txt);;All (*)", "Text (*.txt);;All (*)"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToQtFileFilter(QString::fromUtf8(c.given)), QString::fromUtf8(c.expected)) << c.given;
}

// The real program's script: answers from the file named by VD_SCRIPT, every box logged beside it.
class ScriptTest : public ::testing::Test
{
protected:
    // Starts with no answerer, so that whatever answers later was installed from the environment.
    void SetUp() override { previous = SetDialogAnswerer(nullptr); }
    void TearDown() override
    {
        // The variable belongs to the process and would otherwise be seen by later tests.
        qunsetenv("VD_SCRIPT");
        SetDialogAnswerer(previous);
    }
    // Returns one entry per logged box. Skipping empty parts removes the piece after the last line
    // break; a log that cannot be opened gives an empty list.
    QStringList logLines(const QString& script) const
    {
        QFile log(script + QStringLiteral(".log"));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    TDialogAnswerer previous;
    QTemporaryDir dir;
};

TEST_F(ScriptTest, AnswersComeFromTheFileAndEveryBoxIsLogged)
{
    const QString script = dir.filePath(QStringLiteral("run.txt"));
    const QString target = dir.filePath(QStringLiteral("отчёт.xls"));
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script mixes a CRLF ending, lower case and a blank line. The blank line is skipped
        // and not taken as an answer, which leaves five answers for the five boxes that follow.
        f.write(QStringLiteral("Yes\r\nno\n\n%1\nCancel\nreject\n").arg(target).toUtf8());
    }
    qputenv("VD_SCRIPT", QFile::encodeName(script));
    ASSERT_TRUE(InstallScriptFromEnvironment());

    EXPECT_EQ(MessageDlg(QStringLiteral("Удалить?\nПродолжить?"), TMsgDlgType::Confirmation, TMsgDlgButtons::YesNo),
        TAnswer::Yes);
    EXPECT_EQ(MessageDlg(QStringLiteral("Сохранить?"), TMsgDlgType::Warning, TMsgDlgButtons::YesNoCancel), TAnswer::No);
    // The script line is not an answer word, so it is taken as the chosen path.
    EXPECT_EQ(
        GetSaveFileName(nullptr, QStringLiteral("Экспорт"), QStringLiteral("/opt"), QStringLiteral("MS Excel |*.xls")),
        target);
    EXPECT_EQ(GetOpenFileName(nullptr, QStringLiteral("Открыть"), QString(), QString()), QString());
    QDialog form;
    form.setWindowTitle(QStringLiteral("Внимание!"));
    EXPECT_EQ(ExecModal(form, QStringLiteral("Выйти?")), QDialog::Rejected);
    // the script has run out: positive answers from here on
    EXPECT_EQ(MessageDlg(QStringLiteral("Ещё?"), TMsgDlgType::Information, TMsgDlgButtons::YesNo), TAnswer::Yes);
    ShowMessageBox(QStringLiteral("a\tb"));
    EXPECT_EQ(ExecModal(form), QDialog::Accepted);
    // The default positive answer carries no path, so the file dialog chooses nothing and is
    // logged as Cancel.
    EXPECT_EQ(GetOpenFileName(nullptr, QStringLiteral("Открыть"), QString(), QString()), QString());

    // One line per box: kind, title, text and answer, separated by tabs. Line breaks and tabs
    // inside a text are written as a backslash and a letter, so they cannot split a record. The
    // last field is the result after matching to the box, such as Yes for the default answer.
    EXPECT_EQ(logLines(script),
        (QStringList {
            "confirmation\tВедомир - Клиент\tУдалить?\\nПродолжить?\tYes",
            "warning\tВедомир - Клиент\tСохранить?\tNo",
            "save\tЭкспорт\t/opt\t" + target,
            "open\tОткрыть\t\tCancel",
            "modal\tВнимание!\tВыйти?\tReject",
            "information\tВедомир - Клиент\tЕщё?\tYes",
            "message\tВедомир - Клиент\ta\\tb\tOK",
            "modal\tВнимание!\t\tAccept",
            "open\tОткрыть\t\tCancel",
        }));
}

TEST_F(ScriptTest, WithoutTheVariableNothingIsInstalled)
{
    qunsetenv("VD_SCRIPT");
    EXPECT_FALSE(InstallScriptFromEnvironment());
    EXPECT_FALSE(HasDialogAnswerer());
}

TEST_F(ScriptTest, UnreadableScriptAnswersPositivelyAndStillLogs)
{
    // The file is never created, but its folder exists, so the log can still be written beside its
    // name.
    const QString script = dir.filePath(QStringLiteral("missing.txt"));
    qputenv("VD_SCRIPT", QFile::encodeName(script));
    ASSERT_TRUE(InstallScriptFromEnvironment());
    EXPECT_EQ(MessageDlg(QStringLiteral("?"), TMsgDlgType::Confirmation, TMsgDlgButtons::YesNoCancel), TAnswer::Yes);
    EXPECT_EQ(logLines(script), QStringList {"confirmation\tВедомир - Клиент\t?\tYes"});
}

// Without an answerer the real box comes up; it is answered here by pressing its keys.
TEST(RealBoxTest, MessageDlgShowsTheBoxWithRussianButtonsAndEscapeSaysNo)
{
    const TDialogAnswerer previous = SetDialogAnswerer(nullptr);
    QString title, yesText, noText;
    // Starts with a shape that is not expected, so the check at the end fails if no cursor was
    // seen over the box.
    Qt::CursorShape cursorOnBox = Qt::BlankCursor;
    bool answered = false;
    QTimer poll;
    // MessageDlg does not return until the box closes, so the box has to be answered from inside
    // its event loop. This timer runs there and looks for a visible message box.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible() || answered)
                continue;
            // Set before the key is sent, so a timeout that comes while the box is closing does
            // not press it again.
            answered = true;
            title = box->windowTitle();
            yesText = box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes)->text() : QString();
            noText = box->button(QMessageBox::No) ? box->button(QMessageBox::No)->text() : QString();
            if (const QCursor* c = QGuiApplication::overrideCursor())
                cursorOnBox = c->shape();
            QTest::keyClick(box, Qt::Key_Escape);
        }
    });
    poll.start(0);
    TAnswer answer;
    {
        // The inner block limits the life of the busy cursor: it must be active while the box is
        // shown and gone before the last check.
        TBusyCursor busy;
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        answer = MessageDlg(QStringLiteral("Продолжить?"), TMsgDlgType::Confirmation, TMsgDlgButtons::YesNo);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor) << "the wait cursor comes back";
    }
    poll.stop();
    SetDialogAnswerer(previous);

    EXPECT_TRUE(answered);
    EXPECT_EQ(answer, TAnswer::No);
    EXPECT_EQ(title, QStringLiteral("Ведомир - Клиент"));
    EXPECT_EQ(yesText, QStringLiteral("Да"));
    EXPECT_EQ(noText, QStringLiteral("Нет"));
    EXPECT_EQ(cursorOnBox, Qt::ArrowCursor) << "no wait cursor over a box that waits for the user";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "TBusyCursor restores the cursor";
}

} // namespace
