#pragma once
// The pipe-section information window of a two-pipe heating network: the calculated hydraulics
// of the supply and return line side by side under the units chosen, and the recommended
// diameters of the section. The single-pipe window of cold water (TUchHolHintForm) is the same
// shape with one line.

#include "calc/info/HintForm.h"

#include <QHash>

class QCheckBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class TXSGridPro;

class TUchHintForm : public THintForm
{
    Q_OBJECT

public:
    explicit TUchHintForm(QWidget* owner);

    int fId = 0;
    void UpdateDat() override;
    bool RefreshedAfterRun() const override { return true; }
    void PrintBtnClick() override;

    bool TwoPipe() const { return fTwoPipe; }
    // A value label: its column key ("Dlina", "UdPoteri" …) and line (0 supply, 1 return).
    QLabel* Value(const QString& key, int line = 0) const;
    // The column titles as shown, with the unit labels of the two unit columns.
    QStringList ColumnTitles() const;
    QStringList ColumnKeys() const { return fKeys; }
    bool Gauge() const;

    QWidget* MainPanel;
    QWidget* MesPanel;
    QWidget* DiamsArea; // RecDiamsGB, or DiamsPanel for one line
    TXSGridPro* DiamsPGrid;
    TXSGridPro* DiamsOGrid = nullptr;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QCheckBox* IzbutCB = nullptr;
    QLabel* DiamHeader;
    QLabel* LossUnitLab;
    QLabel* FlowUnitLab;

protected:
    TUchHintForm(QWidget* owner, const QString& className, bool twoPipe);

private:
    void Build();
    // The values of the section, or nothing when its results are missing or unusable.
    bool FillValues();
    void FillDiams();

    bool fTwoPipe;
    QStringList fKeys;
    QHash<QString, QLabel*> fValues; // key + line
    QHash<QString, QLabel*> fTitles;
};
