/*
 * Shows the program's message boxes, menus, file dialogs and modal forms, or lets an installed
 * answerer reply in the user's place. Each entry point checks for the answerer first: with one, it
 * describes the box in an event and passes it through ask, which fits the reply to what such a box
 * can return; without one, it runs the real Qt dialog. Around a box, windows marked as giving way
 * are hidden and a wait cursor is covered by an arrow. An answerer can come from a script file
 * named in the environment, which also gets a log of every answer.
 */
#include "platform/ui/Dialogs.h"

#include "platform/ui/FileDialog.h"
#include "platform/ui/ScreenFit.h"

#include <QColorDialog>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QStringList>

#include <memory>

namespace {

QString gTitle = QStringLiteral("Ведомир - Клиент");
// Empty means that real boxes are shown; every entry point branches on this.
TDialogAnswerer gAnswerer;

// Call only while an answerer is set, since calling an empty std::function throws. Callers can
// rely on the reply being one the box could give.
TDialogAnswer ask(const TDialogEvent& event)
{
    // A copy: the answerer may replace itself while it runs.
    const TDialogAnswerer answerer = gAnswerer;
    return NormalizeAnswer(event, answerer(event));
}

// A running modal dialog is preferred to the active window when the caller names no parent. The
// result may still be null, which gives a box without an owner.
QWidget* ownerOf(QWidget* parent)
{
    if (parent)
        return parent;
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

// A wait cursor set by the work that raised a box would hang over the box: the user gets an
// arrow while the box is up.
class TArrowWhileModal
{
public:
    // Override cursors form a stack, so the destructor may pop only if this object pushed. fSet
    // keeps the two paired.
    TArrowWhileModal() : fSet(QGuiApplication::overrideCursor() != nullptr)
    {
        if (fSet)
            QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~TArrowWhileModal()
    {
        if (fSet)
            QGuiApplication::restoreOverrideCursor();
    }
    TArrowWhileModal(const TArrowWhileModal&) = delete;
    TArrowWhileModal& operator=(const TArrowWhileModal&) = delete;

private:
    bool fSet;
};

// The dynamic property that marks a window as giving way; SetGivesWayToBoxes writes it and
// TStayOnTopAside reads it.
const char* const kGivesWay = "vdGivesWayToBoxes";

// The windows that give way to boxes, hidden while the box is up. One that gets closed
// meanwhile (the wait window of the work that raised the box, say) stays closed.
class TStayOnTopAside : public QObject
{
public:
    TStayOnTopAside()
    {
        // Without a widget application there are no windows to hide, and the destructor then finds
        // an empty list.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // Windows already hidden are not recorded, so a box raised from within another box
            // does not bring back what the outer one put aside.
            if (!w->isVisible() || !w->property(kGivesWay).toBool())
                continue;
            w->installEventFilter(this);
            w->hide();
            fAside.append(w);
        }
    }
    ~TStayOnTopAside() override
    {
        // The pointer turns null if the window was deleted meanwhile. The mark is read again here,
        // so a window that lost it while the box was up stays hidden.
        for (const QPointer<QWidget>& w : fAside) {
            if (!w)
                continue;
            w->removeEventFilter(this);
            if (!fClosed.contains(w.data()) && w->property(kGivesWay).toBool())
                w->show();
        }
    }
    TStayOnTopAside(const TStayOnTopAside&) = delete;
    TStayOnTopAside& operator=(const TStayOnTopAside&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only noted, not swallowed: returning false lets the window handle its own closing.
        if (event->type() == QEvent::Close)
            fClosed.insert(watched);
        return false;
    }

private:
    QList<QPointer<QWidget>> fAside;
    // Used for comparing addresses only, never dereferenced, so an entry may outlive its window.
    QSet<QObject*> fClosed;
};

// Everything a box does around the user's answer.
struct TBoxShowing
{
    // Members are destroyed in reverse order: the cursor is restored first, then the windows come
    // back.
    TStayOnTopAside aside;
    TArrowWhileModal arrow;
};

QString escapeForLog(QString text)
{
    // The pair goes first; otherwise "\r\n" would be written as two line breaks instead of one.
    text.replace(QLatin1String("\r\n"), QLatin1String("\\n"));
    text.replace(u'\n', QLatin1String("\\n"));
    text.replace(u'\r', QLatin1String("\\n"));
    text.replace(u'\t', QLatin1String("\\t"));
    return text;
}

// The answerer of the real program driven by a script file (VD_SCRIPT).
class TScript
{
public:
    TScript(QStringList lines, QString logPath) : fLines(std::move(lines)), fLogPath(std::move(logPath)) {}

    // Each event uses up one script line, whatever its kind, so the lines must follow the order in
    // which boxes appear. Once they run out, forms get Accept and the rest OK, which
    // NormalizeAnswer turns into Cancel for file dialogs and menus because it names nothing.
    TDialogAnswer Answer(const TDialogEvent& event)
    {
        TDialogAnswer raw = event.Kind == TDialogKind::Modal ? TAnswer::Accept : TAnswer::OK;
        if (fNext < fLines.size())
            raw = parse(fLines[fNext++]);
        const TDialogAnswer answer = NormalizeAnswer(event, raw);
        log(event, answer);
        return answer;
    }

private:
    // The six answer words are recognised in any letter case; any other line is taken whole as a
    // file name or a menu caption. A file or menu item called just "ok" therefore cannot be chosen
    // by a line.
    static TDialogAnswer parse(const QString& line)
    {
        for (const TAnswer a :
            {TAnswer::OK, TAnswer::Yes, TAnswer::No, TAnswer::Cancel, TAnswer::Accept, TAnswer::Reject}) {
            if (line.compare(AnswerText(a), Qt::CaseInsensitive) == 0)
                return a;
        }
        return TDialogAnswer::File(line);
    }

    void log(const TDialogEvent& event, const TDialogAnswer& answer)
    {
        // Four fields separated by tabs, one event to a line; escaping keeps breaks and tabs
        // inside a text from splitting the record.
        const QString line = DialogKindName(event) + u'\t' + escapeForLog(event.Title) + u'\t' +
            escapeForLog(event.Text) + u'\t' + escapeForLog(AnswerText(answer)) + u'\n';
        // Opened and closed for each event, so what was logged earlier is in the file even if the
        // program ends abruptly.
        QFile file(fLogPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(line.toUtf8()) < 0) {
            // Warns once, not at every box; later events still try to write.
            if (!fLogFailed)
                qWarning("VD_SCRIPT: cannot write %s: %s", qPrintable(fLogPath), qPrintable(file.errorString()));
            fLogFailed = true;
        }
    }

    QStringList fLines;
    qsizetype fNext = 0;
    QString fLogPath;
    bool fLogFailed = false;
};

} // namespace

QString ApplicationTitle()
{
    return gTitle;
}

void SetApplicationTitle(const QString& title)
{
    gTitle = title;
}

// The mark is looked up when a box opens and again when it closes, so it can be changed at any
// time. A null window is ignored.
void SetGivesWayToBoxes(QWidget* window, bool givesWay)
{
    if (window)
        window->setProperty(kGivesWay, givesWay);
}

// Returns the previous answerer, so a caller can put it back afterwards. Passing an empty one
// brings the real boxes back.
TDialogAnswerer SetDialogAnswerer(TDialogAnswerer answerer)
{
    std::swap(gAnswerer, answerer);
    return answerer;
}

bool HasDialogAnswerer()
{
    return static_cast<bool>(gAnswerer);
}

// Reduces any answer to one that the described box could return, so callers need not handle, say,
// Accept from a Yes/No question.
TDialogAnswer NormalizeAnswer(const TDialogEvent& event, const TDialogAnswer& answer)
{
    const TAnswer a = answer.Answer;
    // A file name counts as consent too: a script line "x.txt" met by a Yes/No box becomes Yes.
    const bool positive = answer.IsPositive() || a == TAnswer::FileName;
    switch (event.Kind) {
    case TDialogKind::Message:
        return TAnswer::OK;
    case TDialogKind::MessageDlg:
        switch (event.Buttons) {
        case TMsgDlgButtons::OK:
            return TAnswer::OK;
        case TMsgDlgButtons::OKCancel:
            return positive ? TAnswer::OK : TAnswer::Cancel;
        case TMsgDlgButtons::YesNo:
            return positive ? TAnswer::Yes : TAnswer::No;
        case TMsgDlgButtons::YesNoCancel:
            // The only set where No and Cancel both exist, so No is kept apart and everything else
            // that is not positive becomes Cancel.
            return positive ? TAnswer::Yes : a == TAnswer::No ? TAnswer::No : TAnswer::Cancel;
        }
        break;
    case TDialogKind::Modal:
        return positive ? TAnswer::Accept : TAnswer::Reject;
    case TDialogKind::OpenFile:
    case TDialogKind::SaveFile:
        // The answer is returned whole, because its FilterIndex is still needed by fileDialog.
        return a == TAnswer::FileName && !answer.FileName.isEmpty() ? answer : TDialogAnswer(TAnswer::Cancel);
    case TDialogKind::Menu:
        // Text holds the offered captions, one to a line, and the answer must equal a whole one:
        // "Open" does not choose "Open file".
        return a == TAnswer::FileName && !answer.FileName.isEmpty() && event.Text.split(u'\n').contains(answer.FileName)
            ? answer
            : TDialogAnswer(TAnswer::Cancel);
    }
    // Reached only by a kind or button set outside the listed values; the answer then passes
    // unchanged.
    return answer;
}

// The first field of a script log line. A MessageDlg is named by its type, the others by their
// kind.
QString DialogKindName(const TDialogEvent& event)
{
    switch (event.Kind) {
    case TDialogKind::Message:
        return QStringLiteral("message");
    case TDialogKind::MessageDlg:
        switch (event.Type) {
        case TMsgDlgType::Information:
            return QStringLiteral("information");
        case TMsgDlgType::Warning:
            return QStringLiteral("warning");
        case TMsgDlgType::Error:
            return QStringLiteral("error");
        case TMsgDlgType::Confirmation:
            return QStringLiteral("confirmation");
        }
        break;
    case TDialogKind::Modal:
        return QStringLiteral("modal");
    case TDialogKind::OpenFile:
        return QStringLiteral("open");
    case TDialogKind::SaveFile:
        return QStringLiteral("save");
    case TDialogKind::Menu:
        return QStringLiteral("menu");
    }
    return QString();
}

// Gives the words that TScript::parse reads back, or the file name itself. An empty file name
// reads as Cancel, just as NormalizeAnswer treats it for file dialogs and menus.
QString AnswerText(const TDialogAnswer& answer)
{
    switch (answer.Answer) {
    case TAnswer::OK:
        return QStringLiteral("OK");
    case TAnswer::Yes:
        return QStringLiteral("Yes");
    case TAnswer::No:
        return QStringLiteral("No");
    case TAnswer::Cancel:
        return QStringLiteral("Cancel");
    case TAnswer::Accept:
        return QStringLiteral("Accept");
    case TAnswer::Reject:
        return QStringLiteral("Reject");
    case TAnswer::FileName:
        return answer.FileName.isEmpty() ? QStringLiteral("Cancel") : answer.FileName;
    }
    return QString();
}

// Returns the chosen action, or null when none was chosen. With an answerer the menu is never
// shown.
QAction* ExecPopupMenu(QMenu& menu, const QPoint& globalPos)
{
    if (!gAnswerer) {
        TBoxShowing showing;
        return menu.exec(globalPos);
    }
    QList<QAction*> items;
    QStringList captions;
    for (QAction* a : menu.actions()) {
        // Only what a user could click is offered. Both lists grow together, so an index in one is
        // valid in the other. The text keeps its mnemonic ampersand, and the answer must contain
        // it as well.
        if (a->isVisible() && a->isEnabled() && !a->isSeparator()) {
            items << a;
            captions << a->text();
        }
    }
    TDialogEvent event;
    event.Kind = TDialogKind::Menu;
    event.Title = gTitle;
    event.Text = captions.join(u'\n');
    const TDialogAnswer answer = ask(event);
    if (answer.Answer != TAnswer::FileName)
        return nullptr;
    // Of items with equal captions the first is taken.
    QAction* chosen = items.value(captions.indexOf(answer.FileName));
    // QMenu::exec triggers the action it returns; doing so here keeps the connected handlers
    // running on this path too.
    if (chosen)
        chosen->trigger();
    return chosen;
}

void ShowMessageBox(const QString& text, QWidget* parent)
{
    if (gAnswerer) {
        TDialogEvent event;
        event.Kind = TDialogKind::Message;
        event.Title = ApplicationTitle();
        event.Text = text;
        // Lives until the answer is given, so marked windows are hidden then as they would be
        // under a real box.
        TStayOnTopAside aside;
        ask(event);
        return;
    }
    TBoxShowing showing;
    QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(), text, QMessageBox::Ok, ownerOf(parent));
    // Set before exec, since changing window flags hides a widget that is already shown.
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}

// Returns the button pressed, always one that the box has. The icon follows the type, while the
// buttons are chosen independently of it.
TAnswer MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, QWidget* parent)
{
    if (gAnswerer) {
        TDialogEvent event;
        event.Kind = TDialogKind::MessageDlg;
        event.Title = ApplicationTitle();
        event.Text = text;
        event.Type = type;
        event.Buttons = buttons;
        TStayOnTopAside aside;
        return ask(event).Answer;
    }

    QMessageBox::Icon icon = QMessageBox::Information;
    switch (type) {
    case TMsgDlgType::Information:
        icon = QMessageBox::Information;
        break;
    case TMsgDlgType::Warning:
        icon = QMessageBox::Warning;
        break;
    case TMsgDlgType::Error:
        icon = QMessageBox::Critical;
        break;
    case TMsgDlgType::Confirmation:
        icon = QMessageBox::Question;
        break;
    }
    QMessageBox::StandardButtons standard = QMessageBox::Ok;
    switch (buttons) {
    case TMsgDlgButtons::OK:
        standard = QMessageBox::Ok;
        break;
    case TMsgDlgButtons::YesNo:
        standard = QMessageBox::Yes | QMessageBox::No;
        break;
    case TMsgDlgButtons::YesNoCancel:
        standard = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        break;
    case TMsgDlgButtons::OKCancel:
        standard = QMessageBox::Ok | QMessageBox::Cancel;
        break;
    }
    TBoxShowing showing;
    QMessageBox box(icon, ApplicationTitle(), text, standard, ownerOf(parent));
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // button() gives null for a button that the box was made without, hence the checks.
    if (QAbstractButton* b = box.button(QMessageBox::Yes))
        b->setText(QStringLiteral("Да"));
    if (QAbstractButton* b = box.button(QMessageBox::No))
        b->setText(QStringLiteral("Нет"));
    if (QAbstractButton* b = box.button(QMessageBox::Cancel))
        b->setText(QStringLiteral("Отмена"));
    // Esc and the title bar's close answer Cancel, or No where there is no Cancel.
    if (box.button(QMessageBox::Cancel))
        box.setEscapeButton(QMessageBox::Cancel);
    else if (box.button(QMessageBox::No))
        box.setEscapeButton(QMessageBox::No);
    switch (box.exec()) {
    case QMessageBox::Ok:
        return TAnswer::OK;
    case QMessageBox::Yes:
        return TAnswer::Yes;
    case QMessageBox::No:
        return TAnswer::No;
    case QMessageBox::Cancel:
        return TAnswer::Cancel;
    // For any other result, the most cautious answer the box offers: Cancel, else No, else OK.
    default:
        return box.button(QMessageBox::Cancel) ? TAnswer::Cancel
            : box.button(QMessageBox::No)      ? TAnswer::No
                                               : TAnswer::OK;
    }
}

// Runs a form and returns its QDialog result. With an answerer the form is shown without its own
// event loop, and the answerer may work on it through event.Dialog before replying.
int ExecModal(QDialog& dialog, const QString& text)
{
    TStayOnTopAside aside;
    FitIntoScreen(dialog);
    if (!gAnswerer) {
        TArrowWhileModal arrow;
        dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
        return dialog.exec();
    }

    TDialogEvent event;
    event.Kind = TDialogKind::Modal;
    event.Title = dialog.windowTitle();
    event.Text = text;
    event.Dialog = &dialog;

    // Tells whether the answerer has finished the form itself, for example by pressing its button;
    // in that case the form's own result stands and the reply is not applied.
    bool finished = false;
    const QMetaObject::Connection watch =
        QObject::connect(&dialog, &QDialog::finished, [&finished] { finished = true; });
    // A form used before could still carry Accepted. Starting from Rejected, a form whose accept()
    // refuses to close reports Rejected.
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    const TDialogAnswer answer = ask(event);
    if (!finished) {
        if (answer.IsPositive())
            dialog.accept();
        else
            dialog.reject();
    }
    // The connected lambda refers to a local variable, while the dialog belongs to the caller and
    // may emit finished again later.
    QObject::disconnect(watch);
    // A form whose own checks refused the answer stays open with the user; here nobody would
    // close it, so it goes with the result it has.
    dialog.hide();
    return dialog.result();
}

// Turns "Text|*.txt;*.log|All|*.*" into "Text (*.txt *.log);;All (*.*)". A filter without a bar is
// taken to be in Qt's form already.
QString ToQtFileFilter(const QString& filter)
{
    if (!filter.contains(u'|'))
        return filter;
    const QStringList parts = filter.split(u'|');
    QStringList entries;
    // Parts are read in pairs of description and patterns; a last description without patterns is
    // dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString& p : patterns)
            p = p.trimmed();
        // A pattern of blanks alone is empty after trimming and would leave a stray gap in the
        // joined list.
        patterns.removeAll(QString());
        const QString description = parts[i].trimmed();
        entries << (description.isEmpty() ? patterns.join(u' ')
                                          : description + QStringLiteral(" (") + patterns.join(u' ') + u')');
    }
    return entries.join(QStringLiteral(";;"));
}

namespace {

// Common to opening and saving. Returns an empty string when cancelled. The optional filterIndex
// counts from 0 and is reset first, so it is defined on every way out.
QString fileDialog(TDialogKind kind, QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
    int* filterIndex = nullptr)
{
    if (filterIndex)
        *filterIndex = 0;
    if (gAnswerer) {
        TDialogEvent event;
        event.Kind = kind;
        event.Title = caption;
        event.Text = dir;
        // The answerer sees the filter as the caller wrote it, before conversion to Qt's form.
        event.Filter = filter;
        TStayOnTopAside aside;
        const TDialogAnswer answer = ask(event);
        if (answer.Answer != TAnswer::FileName)
            return QString();
        if (filterIndex)
            *filterIndex = answer.FilterIndex;
        return answer.FileName;
    }
    TBoxShowing showing;
    const QString qtFilter = ToQtFileFilter(filter);
    const std::unique_ptr<QFileDialog> d =
        MakeFileDialog(kind == TDialogKind::SaveFile, ownerOf(parent), caption, dir, qtFilter);
    if (d->exec() != QDialog::Accepted || d->selectedFiles().isEmpty())
        return QString();
    // The dialog reports the filter's text, not its number, so it is looked up among the converted
    // entries: the second gives 1. A text not found gives -1, which is raised to 0.
    if (filterIndex)
        *filterIndex = std::max<int>(0, int(qtFilter.split(QStringLiteral(";;")).indexOf(d->selectedNameFilter())));
    return d->selectedFiles().constFirst();
}

} // namespace

QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    return fileDialog(TDialogKind::OpenFile, parent, caption, dir, filter);
}

QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    return fileDialog(TDialogKind::SaveFile, parent, caption, dir, filter);
}

QString GetSaveFileName(
    QWidget* parent, const QString& caption, const QString& dir, const QString& filter, int* filterIndex)
{
    return fileDialog(TDialogKind::SaveFile, parent, caption, dir, filter, filterIndex);
}

// Returns false and leaves the answerer alone when the variable is unset or empty. Otherwise a
// script is installed even if its file cannot be read, so no box waits for a user.
bool InstallScriptFromEnvironment()
{
    const QString path = qEnvironmentVariable("VD_SCRIPT");
    if (path.isEmpty())
        return false;
    QStringList lines;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
            // Trimming also removes the carriage return of Windows line ends. Blank lines are left
            // out and so use up no event.
            const QString answer = line.trimmed();
            if (!answer.isEmpty())
                lines << answer;
        }
    } else {
        qWarning("VD_SCRIPT: cannot read %s: %s; every box gets a positive answer", qPrintable(path),
            qPrintable(file.errorString()));
    }
    // Shared, because ask copies the answerer for every event: all copies must advance the same
    // position in the script. The log lies beside the script, "run.txt" giving "run.txt.log".
    auto script = std::make_shared<TScript>(std::move(lines), path + QStringLiteral(".log"));
    SetDialogAnswerer([script](const TDialogEvent& event) { return script->Answer(event); });
    return true;
}

// The caller's colour is both the starting choice and the result; it changes only when the
// function returns true.
bool ChooseColor(QColor& color, QWidget* parent)
{
    // A modal form like any other, so that a script or a test answers it (through the dialog
    // it is given) and nothing waits for a user who is not there.
    QColorDialog dialog(color, parent);
    if (ExecModal(dialog) != QDialog::Accepted)
        return false;
    // Qt fills this in when the dialog is accepted, so an answerer that merely accepts gets the
    // colour the dialog stands on.
    const QColor chosen = dialog.selectedColor();
    if (!chosen.isValid())
        return false;
    color = chosen;
    return true;
}
