#pragma once

// What a heat-use system dialog may change on the passport that opened it, and what it reads
// there. The consumer passport answers it now; the CTP passport, which carries the same
// pictures and edits, answers it the same way. A dialog opened without such an owner (from
// a window of its own) writes its rows and changes no passport.

#include <QObject>
#include <QString>

// The nine kinds of heat-use system, in the order of the systems panel.
enum class TSystemKind { ZSO, NSO, GVSpar, GVS2sm, GVSsp, GVSel, GVS1p, Vnv, Vvv, Count };

class ISystemDialogOwner
{
public:
    virtual ~ISystemDialogOwner() = default;
    // True for the consumer passport, false for the CTP passport.
    virtual bool IsConsumer() const = 0;
    // The owner's name as its name edit shows it (the CTP's dialogs put it in their captions).
    virtual QString OwnerName() const = 0;
    // A heating system is installed on the owner (its heating combo is not at "не установлена").
    virtual bool HeatingInstalled() const = 0;
    // The feeding section's diameters (as the dialog's lists name them) and lengths.
    virtual void ShowSection(
        TSystemKind kind, const QString& diamP, const QString& diamO, const QString& dlinaP, const QString& dlinaO) = 0;
    // The section as the server holds it, read again (after a refused write).
    virtual void ReloadSection(TSystemKind kind) = 0;
    // A valve picture of the kind: supply (0) or return (1), open (0) or closed (1).
    virtual void ShowValve(TSystemKind kind, int valve, int state) = 0;
    // A ventilation system's working state: 0 works, 1 does not.
    virtual void ShowVentilationState(TSystemKind kind, int state) = 0;
};

// The link from a passport form to its owner interface: a child object of the form, made by
// the passport while it shows its systems panel.
class TSystemOwnerLink : public QObject
{
    Q_OBJECT
public:
    TSystemOwnerLink(QObject* form, ISystemDialogOwner* owner);
    ~TSystemOwnerLink() override;
    ISystemDialogOwner* Owner() const { return fOwner; }

private:
    ISystemDialogOwner* fOwner;
};

// The owner interface of the widget a dialog was created with; nullptr when it has none.
ISystemDialogOwner* SystemDialogOwner(const QObject* owner);
