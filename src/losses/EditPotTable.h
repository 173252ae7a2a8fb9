#pragma once

// The header of a normative heat-loss table (TEditPotTable): name, laying kind, laying years,
// working hours, the surroundings' temperature, note, temperature, table and loss kinds and the
// separation coefficient. "Готово" checks the years (and that the coefficient is a number) and
// closes with mrYes; "Отмена" closes with mrNo.

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;

class TEditPotTable : public QDialog
{
    Q_OBJECT
public:
    explicit TEditPotTable(QWidget* owner = nullptr);

    QLineEdit* NameEdit = nullptr;
    QComboBox* ProklTipCB = nullptr;
    QLineEdit* FPeriodEdit = nullptr;
    QLineEdit* LPeriodEdit = nullptr;
    QLineEdit* ChasovMinEdit = nullptr;
    QLineEdit* ChasovMaxEdit = nullptr;
    QLabel* OkrTempLabel = nullptr;
    QLineEdit* OkrTempEdit = nullptr;
    QLineEdit* DopInfoEdit = nullptr;
    QComboBox* TipTemperCB = nullptr;
    QComboBox* TipTableCB = nullptr;
    QComboBox* TipPoteriCB = nullptr;
    QLineEdit* KoefEdit = nullptr;

    // The five laying kinds in their order.
    static const QStringList& LayingCaptions();

    void FixBtnClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void ProklTipCBChange();
    void KindsChanged();
};
