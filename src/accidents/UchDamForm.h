#pragma once
// The accidents recorded on one pipe, opened from the pipe's passport: passport records entered
// by hand and accidents saved by the registration, each edited in its own editor, added and
// deleted here. Below full access to "Dat_Uch_Avar" the list is read only.

#include <QDialog>

class QPushButton;
class TXSGridPro;

class TUchDamForm : public QDialog
{
    Q_OBJECT

public:
    explicit TUchDamForm(QWidget* parent = nullptr);

    int IdObject = 0;
    int IdUch = 0;

    void FillList();
    void AddBtnClick();
    void EditBtnClick();
    void DelBtnClick();

    TXSGridPro* SGrid1;
    QPushButton* RefreshBtn;
    QPushButton* AddBtn;
    QPushButton* EditBtn;
    QPushButton* DelBtn;

protected:
    void showEvent(QShowEvent* event) override;
    // Set by the first showing: a restore from minimised shows the window again and must
    // keep what the user did in it.
    bool fShown = false;

private:
    // The record id of the current grid row; 0 on a row without one.
    int CurrentId() const;
    // Runs a server step; a refusal is told to the user and gives false.
    template <class F> bool Step(F step);
};

// Creates the list of the pipe's accidents owned by owner, shows it modally and frees it.
void ShowUchDamWindow(int idObject, int idUch, QWidget* owner);
