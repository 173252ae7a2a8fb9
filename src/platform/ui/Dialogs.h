#pragma once

#include "platform/ui/BusyCursor.h"

#include <QColor>
#include <QString>

#include <functional>

class QAction;
class QDialog;
class QMenu;
class QPoint;
class QWidget;

// The one way the client shows a message box, asks a question, opens a file dialog or runs a
// modal form. Everything that would block on the user goes through here, so that an answerer
// (tests, or a script given to the real program) can take the user's place.

// The title of every box: the application title, "Ведомир - Клиент" unless set otherwise.
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

enum class TMsgDlgType { Information, Warning, Error, Confirmation };
enum class TMsgDlgButtons { OK, YesNo, YesNoCancel, OKCancel };

// OK / Yes / Accept are the positive answers, No / Cancel / Reject the negative ones; FileName
// answers a file dialog with a path.
enum class TAnswer { OK, Yes, No, Cancel, Accept, Reject, FileName };

struct TDialogAnswer
{
    TDialogAnswer() = default;
    TDialogAnswer(TAnswer answer) : Answer(answer) {}

    static TDialogAnswer OK() { return TAnswer::OK; }
    static TDialogAnswer Yes() { return TAnswer::Yes; }
    static TDialogAnswer No() { return TAnswer::No; }
    static TDialogAnswer Cancel() { return TAnswer::Cancel; }
    static TDialogAnswer Accept() { return TAnswer::Accept; }
    static TDialogAnswer Reject() { return TAnswer::Reject; }
    // A pop-up menu's item, by its caption.
    static TDialogAnswer Item(const QString& caption) { return File(caption); }
    static TDialogAnswer File(const QString& fileName, int filterIndex = 0)
    {
        TDialogAnswer a(TAnswer::FileName);
        a.FileName = fileName;
        a.FilterIndex = filterIndex;
        return a;
    }

    bool IsPositive() const { return Answer == TAnswer::OK || Answer == TAnswer::Yes || Answer == TAnswer::Accept; }
    bool operator==(const TDialogAnswer&) const = default;

    TAnswer Answer = TAnswer::OK;
    QString FileName;
    int FilterIndex = 0; // a file dialog's chosen filter, from 0
};

enum class TDialogKind { Message, MessageDlg, Modal, OpenFile, SaveFile, Menu };

// What the user would have seen.
struct TDialogEvent
{
    TDialogKind Kind = TDialogKind::Message;
    QString Title;
    QString Text; // the message; for a modal form the text its caller gives; for a file
                  // dialog the folder or file name it opens at; for a pop-up menu the captions
                  // of its items that can be chosen, one a line
    TMsgDlgType Type = TMsgDlgType::Information; // MessageDlg only
    TMsgDlgButtons Buttons = TMsgDlgButtons::OK; // Message and MessageDlg
    QString Filter; // file dialogs, as the caller gave it
    QDialog* Dialog = nullptr; // Modal only: the form, shown (not modally) while the answerer runs
};

using TDialogAnswerer = std::function<TDialogAnswer(const TDialogEvent&)>;

// With an answerer set, no box or dialog waits for the user: the answerer gets each event and
// its answer is taken as the user's (see NormalizeAnswer). An empty function brings back the
// real dialogs. Returns the answerer that was set before.
TDialogAnswerer SetDialogAnswerer(TDialogAnswerer answerer);
bool HasDialogAnswerer();

// The answer as the box can give it: an answer that is not among the box's buttons becomes the
// nearest one that is (positive to OK or Yes; No and Cancel to each other; Reject to Cancel,
// else No). A message box only says OK. A modal form knows Accept and Reject (OK and Yes count
// as Accept, No and Cancel as Reject). A file dialog takes a path; any other answer cancels it.
TDialogAnswer NormalizeAnswer(const TDialogEvent& event, const TDialogAnswer& answer);

// "message", "information", "warning", "error", "confirmation", "modal", "open", "save".
QString DialogKindName(const TDialogEvent& event);
// "OK", "Yes", "No", "Cancel", "Accept", "Reject", or the path ("Cancel" for an empty one).
QString AnswerText(const TDialogAnswer& answer);

// Windows that stay on top of the others (the wait window, the splash, the tips) step aside
// while a box, question or modal form is up, so that the box the user must answer is never
// hidden under them: they are hidden for the box's time and shown again after it, unless they
// were closed meanwhile. Every box itself also stays on top.
void SetGivesWayToBoxes(QWidget* window, bool givesWay = true);

// A pop-up menu at a screen point, waiting until it closes: the item chosen (triggered), or
// nullptr when the menu was dismissed. An answerer answers with an item's caption
// (TDialogAnswer::Item); any other answer dismisses the menu.
QAction* ExecPopupMenu(QMenu& menu, const QPoint& globalPos);

// A modal box with the text, the application title and an OK button.
void ShowMessageBox(const QString& text, QWidget* parent = nullptr);

// A modal box with an icon of the type and the buttons; returns the button pressed (OK, Yes,
// No or Cancel). Closing the box by Esc or its title bar gives Cancel, or No without Cancel.
TAnswer MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, QWidget* parent = nullptr);

// Runs the form modally and returns its result (QDialog::DialogCode or whatever it passed to
// done()). With an answerer, the form is shown without blocking, the answerer may fill it in or
// press its buttons through event.Dialog; if it did not close the form, a positive answer calls
// accept() and a negative one reject() (so the form's own checks run), and the form is hidden.
// `text` tells what the form asks, for the record (a question's text, for instance).
int ExecModal(QDialog& dialog, const QString& text = QString());

// The results a form closes with where its caller tells them apart (what ExecModal answers, a
// passport's modal result); every form and caller uses these names.
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;

// File dialogs, arguments as QFileDialog takes them; `filter` in the form
// "Description|*.a;*.b|Other|*.c" (that of the client's forms) or in Qt's
// "Description (*.a *.b);;Other (*.c)". An empty result means cancelled.
QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
// The same, also telling which filter (from 0) was chosen when the dialog was closed.
QString GetSaveFileName(
    QWidget* parent, const QString& caption, const QString& dir, const QString& filter, int* filterIndex);
// The filter in Qt's form.
QString ToQtFileFilter(const QString& filter);

// The colour dialog opened at the colour; true with the chosen colour in it, false when it was
// cancelled (the colour unchanged).
bool ChooseColor(QColor& color, QWidget* parent = nullptr);

// When the environment names a script file in VD_SCRIPT, installs an answerer that gives its
// answers, one per line (OK, Yes, No, Cancel, Accept, Reject, or a path for file dialogs; blank
// lines are skipped; once the lines run out every box gets a positive answer), and appends each
// box met, with the answer given, to VD_SCRIPT + ".log": one line per box, tab-separated: kind,
// title, text (line breaks written as \n, tabs as \t), answer. A script file that cannot be read
// gives positive answers throughout. Returns whether a script was installed.
bool InstallScriptFromEnvironment();
