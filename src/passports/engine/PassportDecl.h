#pragma once

// A passport declared as data: what it shows, which access rule governs each control, what it
// checks before writing, the order in which it writes its data sets and what it answers on
// success and on Cancel. TPassportForm builds and runs the form from it; bespoke rules of a
// kind are small hooks beside its table.

#include "platform/ui/Dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;
class TClientDataSet;
class TPassportForm;

// The data sets of the data module that passports work on.
enum class TPassSet { Schema, PotrInfo, PotrSystem, Uchastki, UchInfo, Dop, Spisok, Building };
TClientDataSet& PassSet(TPassSet s);

// How a control shows and edits its field.
enum class TCtl {
    Text, // line edit of a text field
    Number, // line edit of a number: either decimal separator typed, the system's shown
    Date, // line edit of a date "dd.MM.yyyy"; empty: no date
    Memo, // several lines of text
    Check, // check box of a Boolean (or 0/1) field
    Items, // fixed list: the field holds the item index plus IndexBase
    Lookup, // directory list: the field holds the chosen item's id
    Computed, // read-only text a hook fills
    DateTime, // unbound date and time typed in the locale's pattern (TDateField with its time)
    Button, // a push button with a hook
    Grid, // a read-only list of whole rows; Items are the column captions; hooks fill it
    Custom, // a widget the declaration makes (a diagram); its hooks reach its parts
};

// The place of controls that stand above the pages rather than on one of them.
inline const QString kAbovePages = QStringLiteral("^");

// A directory list: the call that fills cdsDop and the field that names an item.
struct TLookupDecl
{
    std::function<void()> Fill;
    QString CapField = QStringLiteral("Cap");
    TPassSet From = TPassSet::Dop; // the data set the call fills
};

struct TControlDecl
{
    QString Name; // the control's object name ("NameEdit", "DBEdit3", ...)
    // The control's value in the passport's own enum of controls, through which its hooks reach
    // it (TPassportForm::Ctl); -1: no hook reaches it.
    int Handle = -1;
    bool IsName = false; // the object's name: the buttons of the caption sit beside it
    QString Caption; // the label beside it; a check box carries it itself
    QString After; // a label after it in its row ("(P3)"); empty: none
    TCtl Kind = TCtl::Text;
    TPassSet Set = TPassSet::Schema;
    QString Field; // empty: unbound
    // Bound controls write their field as the user edits (data-aware); the others write it
    // on OK, before the data sets are written.
    bool WriteOnOk = false;
    QString Rule; // empty: no rule of its own (still read-only in a read-only session)
    // A button without a rule that writes to the server: off in a read-only session.
    bool Writes = false;
    // A list that only chooses what its page shows and writes nothing: no level governs it.
    bool Browses = false;
    QString Group; // a group box caption; empty: none
    QString Panel; // instead of a group: a frame without a caption, of this object name
    // A tab of the page's own inner page control (one per page), before any group.
    QString Tab;
    QString Page; // empty: the first page; kAbovePages: above the pages
    QStringList Items; // TCtl::Items; TCtl::Grid: the column captions
    int IndexBase = 0; // TCtl::Items: stored value = index + IndexBase
    TLookupDecl Lookup; // TCtl::Lookup
    double Factor = 1.0; // TCtl::Number: shown value = stored value × Factor
    // TCtl::Number: only Backspace, '-', the digits and the decimal separator are typed; ',' and
    // '.' both type the system's separator.
    bool NumberKeys = false;
    int MaxLength = 0; // 0: no limit
    QString Text; // TCtl::Computed: the text until a hook fills it
    bool Hidden = false;
    bool DesignDisabled = false; // disabled until a hook enables it
    QString HiddenAtLevel0Of; // the rule whose level 0 hides it (it need not follow that rule)
    QString Hint;
    std::function<void(TPassportForm&)> Changed; // the user changed it (or a check box was clicked)
    std::function<void(TPassportForm&)> DoubleClicked; // line edits and grids
    std::function<void(TPassportForm&)> Clicked; // line edits: a click of the left button
    std::function<QWidget*()> Make; // TCtl::Custom
};

// A control of a declaration: its handle in the passport's enum of controls (-1: no hook
// reaches it), object name, caption, kind and, where bound, its data set, field and rule.
TControlDecl ControlDecl(int handle, const QString& name, const QString& caption, TCtl kind,
    TPassSet set = TPassSet::Schema, const QString& field = {}, const QString& rule = {});

// One step of writing: Post and ApplyUpdates(-1) of the data set.
struct TWriteStep
{
    TPassSet Set;
    QString Refused; // the message of a refusal; "{name}" stands for the name edit's text
    QList<TPassSet> BackToEdit; // put back into edit on a refusal (the failed one included)
    bool StopOnRefusal = true; // false: report and go on
    std::function<bool(TPassportForm&)> Skip; // true: this step writes nothing this time
    // A step that is an action of its own (a record the form loaded and writes itself) in place
    // of Post and ApplyUpdates(-1) of Set; true when the server took it.
    std::function<bool(TPassportForm&)> Action;
};

struct TPassportDecl
{
    QString Key; // the form class name
    QString Caption; // the window's design caption
    // The least size of a small dialog whose single page would otherwise open squeezed (its
    // page scrolls); 0: as the layout gives.
    int MinWidth = 0;
    int MinHeight = 0;
    QString FirstPage = QStringLiteral("Параметры");
    QList<TControlDecl> Controls; // in order of appearance
    int HandleCount = 0; // the passport's enum of controls holds the handles 0 to this - 1
    QString NameRule; // the rule of the name edit (empty: none)
    int NameMaxLength = 0; // the name edit's own maximum (0: none)

    // The object names of the bottom buttons.
    QString OkName = QStringLiteral("OkBtn");
    QString CancelName = QStringLiteral("CancelBtn");
    QString PrintName = QStringLiteral("PrintBtn");

    bool CapVisBtn = true;
    bool GoToKonturBtn = true;
    QString GoToKonturHint = QStringLiteral("Перейти в контур, где расположен данный элемента");
    // The two buttons above the pages rather than beside the name edit (a passport without one).
    bool CaptionButtonsAbove = false;
    bool PrintBtn = true; // shown
    QString PrintHint = QStringLiteral("Распечатать данные паспорта");
    QString PrintCaption; // the preview's caption
    bool ImagesPage = true;
    QStringList HiddenPages; // pages built but hidden at every showing

    // Data sets put into edit at the first showing.
    QList<TPassSet> EditAtShow;

    // Name checks on OK, in this order: CheckName (when the settings ask for it), then length.
    QString Duplicate; // empty: no name check
    bool ContourByRef = false;
    bool LengthCheck = false; // 16 characters or more are refused

    // Writing.
    QList<TWriteStep> Steps;
    int SuccessResult = mrYes;
    bool CloseAnyway = false; // the result is set even when a step was refused

    // Cancel.
    QList<TPassSet> CancelSets;
    int CancelResult = mrNo;

    // Hooks.
    // At the start of the first showing, before the controls show their fields: defaults that
    // the passport puts into its rows.
    std::function<void(TPassportForm&)> Created;
    std::function<void(TPassportForm&)> Shown; // after the first showing
    std::function<bool(TPassportForm&)> BeforeWrite; // false stops OK (after the name checks)
};
