#pragma once
// "Сводная таблица по авариям на участках трубопроводов": the accidents on the pipes of the
// active source (and of the sources it feeds), optionally only on pipes selected on the scheme
// and within a period, grouped under their source; 22 columns, the losses in the user's heat
// unit. Written to a spreadsheet; the pipe of an accident shown on the scheme.

#include <QDate>
#include <QWidget>

class QCheckBox;
class QPushButton;
class QTreeWidget;
class TDateField;

class TSvUchDamageForm : public QWidget
{
    Q_OBJECT

public:
    explicit TSvUchDamageForm(QWidget* parent = nullptr);

    void Fill();
    void ShowBtnClick();
    void ExportBtnClick();

    QPushButton* RefreshBtn;
    QPushButton* SelectedBtn;
    QPushButton* ExportBtn;
    QPushButton* ShowBtn;
    QPushButton* PrintBtn;
    QCheckBox* FromCB;
    QCheckBox* ToCB;
    TDateField* FDateTP;
    TDateField* LDateTP;
    QCheckBox* FedCB;
    QTreeWidget* UchDamVST;

    // The period's bounds; a null date is no bound.
    QDate PeriodDate[2];

protected:
    void showEvent(QShowEvent* event) override;
    // Set by the first showing: a restore from minimised shows the window again and must
    // keep what the user did in it.
    bool fShown = false;
};
