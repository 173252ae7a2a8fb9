#pragma once
// "Параметры расчета": the five calculation settings the launch asks for before a run, taken
// for this run only or for good, and on OK the heat losses of the pipes of every source the
// launch will calculate recalculated at the current outdoor temperature.

#include "calc/launch/Raschet.h"
#include "platform/bind/ControlTable.h"

#include <QDialog>
#include <QStringList>

#include <optional>

// The dialog's controls by handle.
enum class TRasParamsCtl {
    TochnostRaschetEdit,
    PadTempCBox,
    TeploPoteriCBox,
    TochnostTeploPoteriEdit,
    UsrTempGruntEdit,
    GroupBox1,
    NormCB,
    RaschCB,
    EditParamsCB,
    OkBtn,
    CanselBtn,
    Count
};

class TRasParamsForm : public QDialog
{
    Q_OBJECT

public:
    explicit TRasParamsForm(QWidget* parent = nullptr);

    const TControlTable& Controls() const { return fCtl; }
    // 2 after an OK for this run only, else 0.
    int Tag() const { return fTag; }
    // The settings as they were before an OK for this run only (for the launch to put back).
    const std::optional<TRunOnlySettings>& RunOnlySaved() const { return fSaved; }
    // "Не произведен перерасчет ТП для источника: …!" of each source whose heat losses the
    // server did not recalculate.
    const QStringList& LossFailures() const { return fLossFailures; }

    // Fills the controls from the settings (FormShow).
    void FormShow();
    void PadTempCBoxClick();
    void OkBtnClick();
    void CansBtnClick();

    // The heat-loss kind code of the two check boxes: 10 both, 1 normative only, 0 otherwise.
    static int TeploPoteriKind(bool norm, bool rasch);

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    template <class W> W& Ctl(TRasParamsCtl h) const { return fCtl.Get<W>(h); }
    void RecalcLosses(const TIstArray& sources, int kind);

    TControlTable fCtl;
    int fTag = 0;
    bool fShown = false;
    std::optional<TRunOnlySettings> fSaved;
    QStringList fLossFailures;
};
