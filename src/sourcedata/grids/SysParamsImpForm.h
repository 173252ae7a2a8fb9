#pragma once
// The import of consumer-system parameters ("Импорт параметров систем теплопотребления"): a
// workbook, one of nine system kinds and its ticked parameters; every data row becomes one
// statement to the server, and the statistics say how many rows were updated and which were not.

#include "sourcedata/model/SysParamsImport.h"

#include <QDialog>

#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

class TSysParamsImpForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSysParamsImpForm(QWidget* owner);

    void OpenExcelSBClick();
    void SystemsCBChange();
    void ImportSBClick();

    QLineEdit* FileEdit;
    QToolButton* OpenExcelSB;
    QComboBox* SystemsCB;
    QListWidget* ParamsCLB;
    QGroupBox* KriteriiRG;
    QRadioButton* AbonRB;
    QRadioButton* IdentRB;
    QPushButton* ImportSB;
    QLabel* NumRowsLab;
    QLabel* DontUpdateLab;
    QLabel* UpdateLab;
    QPlainTextEdit* NotUpdRowsMemo;

private:
    void LoadParams();
    void ParamToggled(QListWidgetItem* item);
    void ShowStatistics(int rows, int failed);

    QString fFileName;
    std::array<TTeploSystems, 9> fSystems;
};
