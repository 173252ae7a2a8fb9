#pragma once

// The dialogs of a building's heat-use systems, one family: each member (TZavisimForm,
// TNezavisimForm, the five hot-water dialogs, TVnvForm and TVvvForm) is a declaration of
// TSystemDialog. The opener has the server prepare the system's row in cdsPotrSystem and its
// feeding section in cdsUchastki; the dialog edits both, writes them on OK (each refusal
// reported), and sets its owner passport's pictures and edits through ISystemDialogOwner.
//
// Levels of a member's rules: 0 detaches a data-aware edit (it shows and writes nothing) and
// disables the others, 1 makes edits read-only and disables lists, boxes and buttons, 2
// leaves them editable; 0 and 1 paint them light grey. Ctrl+Enter runs OK, Esc runs Cancel.

#include "passports/consumers/SystemOwner.h"
#include "platform/bind/ControlTable.h"
#include "platform/bind/FieldBinder.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <functional>

class QComboBox;
class QLabel;
class TField;
class QLineEdit;
class TRegistrar;
class TSystemDialog;

// The controls that the family's code reaches, by handle; a member has those it declares.
enum class TSysCtl {
    Load, // the (first) load edit
    Load2, // the second load edit
    TempPerP, // the supply temperature at the system's inlet
    TempPerO, // the design return temperature of the source, shown
    CBox1, // the connection: elevator or direct
    Podpor, // the back-pressure washer's check box
    PodporDiam,
    TeploPrib,
    TeploPribBtn,
    Elevators,
    ElevsBtn,
    TipMater,
    DiamP,
    DiamO,
    ValveP,
    ValveO,
    TipDiamsLab,
    DiamDopParamLab,
    SCbox, // the working state of a ventilation system
    Proizv,
    TempVh,
    TempVih,
    CalcNagr,
    RegType, // the draw-off type of open hot water
    Cirk,
    CirkPanel,
    TipRashod,
    DolRashod,
    DeltaTemp,
    ElevGBox,
    Bak,
    Count
};

// How a control shows its field.
enum class TSysField {
    Edit, // data-aware edit: writes its field as the user types
    Load, // plain edit of a load in the user's unit, written on OK (stored ÷ the unit's factor)
    Check, // data-aware check box of a Boolean field
    Memo, // data-aware text of several lines
    Combo, // plain list of fixed items; the member's code reads and writes it
    List, // plain list of a directory (items carry their ids) with its button beside it
    Shown, // read-only text the member's code fills
    Group, // a box of its own (a panel that the member's code enables)
};

struct TSysControl
{
    const char* Name = nullptr;
    const char* Caption = nullptr; // the label beside it; a check box carries it itself
    TSysField Kind = TSysField::Edit;
    const char* Field = nullptr; // the bound field; null: none
    bool Section = false; // a field of the feeding section (cdsUchastki)
    const char* Rule = nullptr; // the rule's name after the member's prefix; null: none
    TSysCtl Handle = TSysCtl::Count; // Count: no code reaches it
    const char* Group = nullptr; // the group box it sits in (null: the dialog's own column)
    QStringList Items; // Combo
    const char* Hint = nullptr;
    bool Elevator = false; // shown only with the elevator connection
    const char* Button = nullptr; // List: the object name of its directory button
    int Column = 0; // 0 the left column, 1 the right one
};

// What the valve lists of the feeding section do when they change.
enum class TValveMode {
    Colour, // their font turns red or green; the fields are written on OK
    None, // nothing until OK
    AtOnce, // the field is written at once and the owner's valve picture changes
    Ventilation, // the working state follows them
};

struct TSystemDecl
{
    QString Key; // the class name
    TSystemKind Kind = TSystemKind::ZSO;
    QString Caption; // the design caption
    QString ConsumerCaption; // the caption under a consumer passport; empty: the design one
    QString CtpCaption; // after the CTP's name and " -> "; empty: the design caption
    QString RulePrefix;
    QList<TSysControl> Controls;

    // The feeding section group.
    QString MaterialCaption = QStringLiteral("Тип (материал):");
    QString ValveCaption = QStringLiteral("Состояние задвижек");
    bool LossShares = true; // the columns of DolP, DolO
    bool LossSharesRuled = true; // they follow the hydraulic rule
    bool HideDiamsAtLevel0 = false; // level 0 of the hydraulic rule hides the diameter lists
    bool FlatEditsAtLevel0 = false; // level 0 of the hydraulic rule leaves the edits attached
    TValveMode Valves = TValveMode::Colour;

    // Writing.
    bool OwnerSection = true; // OK shows the section on the owner's panel
    QString SystemRefused;
    QString SectionRefused;
    bool StayOnRefusal = false; // a refusal keeps the dialog open (and skips the next write)
    int OkResult = 2; // mrCancel: the opener does not look at it

    // Hooks of the member.
    std::function<void(TSystemDialog&)> Created; // after the rules and the directory lists
    std::function<void(TSystemDialog&)> Shown; // the first showing, before the focus is set
    std::function<bool(TSystemDialog&)> Check; // OK's checks; false keeps the dialog open
    std::function<void(TSystemDialog&)> WriteSystem; // the plain controls into the system row
    std::function<void(TSystemDialog&)> Written; // after both writes, when the owner is told
};

class TSystemDialog : public QDialog
{
    Q_OBJECT
public:
    TSystemDialog(const TSystemDecl& decl, QWidget* owner);

    const TSystemDecl& Decl() const { return fDecl; }
    // The passport that opened the dialog; nullptr when none.
    ISystemDialogOwner* Owner() const { return fOwner; }

    template <class W> W& Ctl(TSysCtl h) const { return fTable.Get<W>(h); }
    // A control the member may lack: nullptr when it has none.
    template <class W> W* Find(TSysCtl h) const { return qobject_cast<W*>(fTable.Find(h)); }
    // The label beside a control; nullptr when it has none.
    QLabel* LabelOf(const QWidget& w) const { return fLabelOf.value(&w); }
    // The controls that show only with the elevator connection.
    const QList<QWidget*>& ElevatorControls() const { return fElevator; }

    // The level of the member's rule of that name (after the prefix).
    int Level(const char* rule) const;

    // The first showing; then the modal run through the dialogs' one place.
    void FormShow();
    int Run();

    void OkBtnClick();
    void CancelBtnClick();
    // OK wrote the feeding section (the server took it).
    bool SectionWritten() const { return fSectionWritten; }
    void accept() override { OkBtnClick(); }
    void reject() override { CancelBtnClick(); }

    // The directory lists.
    void FillTipMater();
    void FillDiams(int material);
    void FillTeplPrib();
    void FillElevators();
    // The id the chosen item of a list carries; -1 when none is chosen.
    static int ChosenId(const QComboBox& cb);
    // Selects the item carrying the id; false (nothing or the first item left) when none does.
    static bool SelectId(QComboBox& cb, int id, bool noneWhenMissing);

    // A valve list takes an index (red "закр", green "откр") without running its handler.
    static void SetValve(QComboBox& cb, int index);
    // A load shown in the user's unit and the stored value of a typed text.
    static QString LoadText(double stored);
    // The typed load text as stored; false when it is not a number.
    static bool StoredLoad(const QString& text, double& stored);

    // The field of the system row or of the feeding section.
    static TField& SystemField(const char* name);
    // A whole number of the system row; fallback when the row or the field is not there.
    static int StoredInt(const char* name, int fallback = 0);
    static TField& SectionField(const char* name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Build();
    QWidget* Make(const TSysControl& c);
    QWidget* MakeSection();
    void ApplyRules();
    void BindFields();
    void ValveChanged(int valve);
    bool DialogKey(QKeyEvent* e);
    void TellOwner(bool sectionWritten);

    const TSystemDecl& fDecl;
    ISystemDialogOwner* fOwner = nullptr;
    TFieldBinder fBinder;
    TControlTable fTable;
    QList<QWidget*> fElevator;
    QSet<const QWidget*> fNumberKeys;
    // The controls by declaration, and the edits the hydraulic rule detaches.
    QHash<const TSysControl*, QWidget*> fWidgetOf;
    QSet<const QWidget*> fDetached;
    QHash<const QWidget*, QLabel*> fLabelOf;
    QList<QLineEdit*> fSectionEdits; // with the field of each, in fSectionFields
    QStringList fSectionFields;
    int fValveAtOpen[2] = {0, 0};
    bool fSectionWritten = false;
};

// The declarations of the nine members, by class name; nullptr for another name.
const TSystemDecl* FindSystemDecl(const QString& key);
const QList<TSystemDecl>& SystemDecls();

// The nine dialogs as windows of the registry, each created over its owner.
void RegisterSystemDialogs(TRegistrar& r);

// The Vvv dialog's arithmetic: the heat (in the stored unit × 1000) that a capacity in m³/h
// gives between the inlet and outlet air temperatures, and the capacity for a heat; 0 when
// the texts do not parse or the temperatures are equal.
double VvvHeatFromCapacity(const QString& capacity, const QString& inlet, const QString& outlet);
double VvvCapacityFromHeat(double heat, const QString& inlet, const QString& outlet);

// The supply temperature check of the heating dialogs: 0 passes, -1 refused (below 0), 1 to be
// asked (above 105); an empty text and "0" pass.
int SupplyTemperatureCheck(const QString& text, bool& isNumber);
