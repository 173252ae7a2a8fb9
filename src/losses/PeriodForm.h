#pragma once
// The heat-use regimes of the model ("Коэффициенты теплопотребления"): a list of the sets
// with their nine coefficients; a new set is made on the server and then edited, a set is
// edited or deleted. The main window refills its regime choice after the window closes.

#include <QDialog>

class QPushButton;
class TXSGridPro;

class TPeriodForm : public QDialog
{
    Q_OBJECT

public:
    explicit TPeriodForm(QWidget* parent = nullptr);

    void FillKoefGrid();
    void NewBtnClick();
    void EditBtnClick();
    void DelBtnClick();

    TXSGridPro* SGrid;
    QPushButton* NewBtn;
    QPushButton* EditBtn;
    QPushButton* DelBtn;

protected:
    void showEvent(QShowEvent* event) override;
    // Set by the first showing: a restore from minimised shows the window again and must
    // keep what the user did in it.
    bool fShown = false;

private:
    // Shows the edit dialog over the set in Dm->cdsSpisok and applies or cancels it; true
    // when the user confirmed.
    bool EditSet(const QString& title);
};
