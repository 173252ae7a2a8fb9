#pragma once
// What the registration window of an accident and the editor of a registered accident share:
// the three pages (the valves and the dates, the buildings cut off with the loss estimate, the
// free texts), the used-valve list, the building table with its totals and sort, the loss
// estimate from the two pickers, the numeric key filter and the fields both write on saving.
// The registration window adds the candidate valves and a new collection.

#include "accidents/AccidentTexts.h"

#include <QDialog>

class QComboBox;
class TDateField;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TClientDataSet;

class TAccidentForm : public QDialog
{
    Q_OBJECT

public:
    ~TAccidentForm() override;

    // "Сбор информации"
    QListWidget* UseZadsLBox;
    QPushButton* ShowBtn;
    TDateField* DateBeginPic;
    TDateField* DateEndPic;
    QLineEdit* TimeWorkEdit;
    QLineEdit* LengthEdit;
    QLineEdit* TempEdit;
    QComboBox* HarakterCB;
    QComboBox* VidCB;
    QComboBox* SposobCB;
    QLineEdit* IstokCapEdit;
    // "Строения"
    QTreeWidget* PotrsVST;
    QPushButton* ShowPotr;
    QLabel* PoteriRLabel;
    QLabel* PoteriTLabel;
    QLineEdit* PoteriREdit;
    QLineEdit* PoteriTEdit;
    QLineEdit* Pot1Edit;
    QLineEdit* Pot2Edit;
    QLineEdit* Pot3Edit;
    QLineEdit* PeopleEdit;
    // "Дополнительная информация"
    QPlainTextEdit* AddressMemo;
    QPlainTextEdit* ReasonMemo;
    QPlainTextEdit* OpisanieMemo;
    QPlainTextEdit* PrimMemo;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    QTabWidget* Pages;

    double SumNagrR = 0;
    double SumNagrT = 0;
    double DamHours = 0;

    // The building table from the "Potr" array; throws Accidents::EAccidentText.
    void FillPotrs(const QString& text);
    // The used-valve list from "ZadsP" and "ZadsO"; throws Accidents::EAccidentText.
    void FillUsedZads(const QString& text);
    void CalcPoteri();
    // The used valves in list order, and the buildings in the table's order (the total last).
    const QList<Accidents::TZadInfo>& UsedZads() const { return fUsed; }
    QList<Accidents::TPotrRec> Potrs() const;
    int SortColumn() const { return fSortColumn; }
    bool SortAscending() const { return fAscending; }
    void SortPotrs(int column);

protected:
    // withCandidates: the registration window's candidate tree, its moves and the collection.
    TAccidentForm(QWidget* parent, bool withCandidates);

    // Both moments as typed; otherwise tells the user which one is no date and time, and false.
    bool DatesTyped();
    // The fields both windows write into the current row of cdsPotrSystem ("FromPassport",
    // the dates, the kinds, the estimates in the server's unit, the length, the hours, the
    // texts). Throws std::invalid_argument on a numeric field that holds no number.
    void WriteCommonFields(TClientDataSet& ds) const;
    void AddUsed(const Accidents::TZadInfo& z, const QString& entry);
    void RemoveUsed(int row);
    void ShowChamber(int idTK);
    void ShowConsumer();
    static double UnitFactor();

    // Only in the registration window.
    QTreeWidget* ZadsVST = nullptr;
    QPushButton* ToUseZadBtn = nullptr;
    QPushButton* FromUseZadBtn = nullptr;
    QPushButton* RefreshBtn = nullptr;

private:
    void BuildInfoPage(QWidget* page, bool withCandidates);
    void BuildPotrPage(QWidget* page);
    void BuildTextPage(QWidget* page);
    void ShowPotrRows();

    QList<Accidents::TZadInfo> fUsed;
    QList<Accidents::TPotrRec> fPotrs;
    int fSortColumn = 0;
    bool fAscending = false;
};

// A numeric field's text as a number, 0 when empty; throws std::invalid_argument otherwise.
double FieldNumber(const QLineEdit* edit);
