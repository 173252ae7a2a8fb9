#pragma once

// The one passport form: built from a TPassportDecl, it shows the object's rows that the
// opening prepared in the data module, governs each control by its access rule, keeps the
// caption visibility, checks the name and writes its data sets in the declared order.
//
// Access levels: 0 disables a control and paints it light grey (#EBEBEB); 1 paints it grey
// and makes edits read-only (other controls disabled); 2 leaves it editable as designed. In a
// read-only session every control that writes counts as level 1 at most and OK writes
// nothing, whichever way it is reached (button, Ctrl+Enter, the go-to-contour button).
//
// Keys: Ctrl+Enter (exactly Ctrl) runs OK, Esc (no modifier) runs Cancel; nothing else does.

#include "passports/engine/PassportDecl.h"
#include "platform/bind/ControlTable.h"
#include "platform/bind/FieldBinder.h"

#include <QDialog>
#include <QHash>
#include <QSet>
#include <QStyle>

#include <functional>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QKeyEvent;
class QLineEdit;
class QTabWidget;
class QToolButton;
class TPassImagesFrame;

inline constexpr unsigned kPassportGrey = 0xEBEBEB;

class TPassportForm : public QDialog
{
    Q_OBJECT
public:
    explicit TPassportForm(const TPassportDecl& decl, QWidget* parent = nullptr);
    ~TPassportForm() override;

    const TPassportDecl& Decl() const { return fDecl; }

    // Set by the opener before showing.
    int CurrObjId = -1;
    int IdObject = -1;
    int IdKontur = -1;
    // The consumer and CTP passports: 2 from the opener until the end of the first showing,
    // then 1; what would create server rows does so only at 1.
    int Tag = 0;
    // Read by the opener after closing.
    bool CapVis = true;
    QString Name_old;

    // Takes Cancel away (button and Esc): the object is being made and must be written.
    void HideCancelBtn();

    // The first showing, then the modal run through the dialogs' one place; the modal result.
    int RunModal();

    // A control by its handle in the passport's enum of controls, as the class it is; one the
    // declaration does not hold, or of another class, throws EControlDeclaration.
    template <class W, class E> W& Ctl(E handle) const { return fTable.Get<W>(handle); }
    // The label beside a control; nullptr when it has none.
    QWidget* LabelOf(const QWidget& control) const { return fLabelOf.value(&control); }
    // What is wrong with the declaration's handles (none missing, none twice); empty when all
    // is well.
    QStringList DeclarationErrors() const { return fTable.Errors(fDecl.HandleCount); }

    // The controls by object name, as a person finds them on the picture; nullptr when the
    // form has none of that name or kind.
    QWidget* Control(const QString& name) const;
    QLineEdit* Edit(const QString& name) const;
    QComboBox* Combo(const QString& name) const;
    QCheckBox* CheckBox(const QString& name) const;
    QWidget* Label(const QString& controlName) const;
    QLineEdit* NameEdit() const { return fNameEdit; }
    QToolButton* CapVisBtn() const { return fCapVisBtn; }
    // Shows every bound field's value again (a data set was prepared and opened anew).
    void LoadBindings() { fBinder.Load(); }
    // The images page's frame; nullptr for a passport without the page.
    TPassImagesFrame* ImagesFrame() const { return fImages; }

    // The level a rule gives this user, lowered to 1 in a read-only session.
    static int Level(const QString& rule);
    // The rules the first showing read: those the controls declare and those the passport's own
    // code applies to its controls.
    const QSet<QString>& RulesRead() const { return fRulesRead; }
    // Algorithm of the levels for one control.
    static void ApplyLevel(QWidget* w, int level);
    // Enabled, read-only and painted: the building blocks of the levels, for bespoke rules.
    static void SetLook(QWidget* w, bool enabled, bool readOnly, bool grey);
    static bool IsGrey(const QWidget* w);

    // Fills a directory list (items with their ids) through its declaration.
    template <class E> void FillLookup(E handle) { FillLookupAt(static_cast<int>(handle)); }
    // The same for the list of that object name.
    void FillLookupByName(const QString& name);

    // Pages by their caption: shown (its tab there) and enabled (its tab can be chosen).
    bool PageShown(const QString& page) const;
    void SetPageShown(const QString& page, bool shown);
    bool PageEnabled(const QString& page) const;
    // Lowers the controls of a page to a level (each also to its own rule's): a page whose
    // values cannot be changed still opens and is read.
    void LimitPage(const QString& page, int level);

    // The handlers.
    void FormShow();
    void OkBtnClick();
    void CancelBtnClick();
    void CapVisBtnClick();
    void GoToPlaceKonturSBClick();
    void PrintBtnClick();

    void accept() override { OkBtnClick(); }
    void reject() override { CancelBtnClick(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void Build();
    void AddCaptionButtons(QHBoxLayout& row);
    int PageIndex(const QString& page) const;
    QWidget* MakeControl(const TControlDecl& c);
    bool DialogKey(QKeyEvent* e);
    bool NameChecks();
    void InstallKeyFilter(QWidget* w);
    void FillLookupAt(int handle);
    void FillLookupOf(const TControlDecl& c);

    const TPassportDecl& fDecl;
    // Where the passport first showed: a size or place the user changed from it is kept for the
    // next passport of its kind.
    QRect fShownGeometry;
    TFieldBinder fBinder;
    QTabWidget* fPages = nullptr;
    QToolButton* fCapVisBtn = nullptr;
    QLineEdit* fNameEdit = nullptr;
    QToolButton* fOkBtn = nullptr;
    QToolButton* fCancelBtn = nullptr;
    TPassImagesFrame* fImages = nullptr;
    TControlTable fTable;
    int fCapVisTag = 1;
    bool fCancelHidden = false;
    QHash<QString, QWidget*> fControls;
    QHash<const QWidget*, QWidget*> fLabelOf;
    // The widget of each control of the declaration.
    QHash<const TControlDecl*, QWidget*> fWidgetOf;
    // The double-click hooks of controls that have no signal for it.
    QHash<const QWidget*, std::function<void(TPassportForm&)>> fDoubleClick;
    QHash<const QWidget*, std::function<void(TPassportForm&)>> fClick;
    QSet<const QWidget*> fNumberKeys;
    QSet<QString> fRulesRead;
};

// A button of a passport dialog's bottom row: flat, its icon beside its text.
QToolButton* BottomButton(const QString& name, const QString& text, const QString& hint, QStyle::StandardPixmap icon);

// The keys of the passport dialogs: Ctrl+Enter runs ok, Esc runs cancel, Enter alone and Esc
// with a modifier do nothing; true when the key was one of them.
bool PassportDialogKey(QKeyEvent* e, const std::function<void()>& ok, const std::function<void()>& cancel);
// A number edit's key: ',' and '.' type the system's decimal separator; characters other than
// the digits and '-' are dropped. True when the key was taken.
bool NumberEditKey(QLineEdit& edit, QKeyEvent* e);

// The innermost passport open now, from its creation to its end; nullptr when none. The print
// forms and the child dialogs read its controls through it. A passport opened from another one
// stands above it until it ends, and the one below is the open one again.
TPassportForm* OpenPassport();
