#pragma once

// The local-resistance calculator (TSKMSCalcForm): the typical local resistances of the
// server's directory, one row each, with a count typed for each; the total of count ×
// coefficient goes to the pipe passport on "Готово". A user with full access to "Dat_Uch_SKMS"
// also adds, renames, revalues and deletes entries of the directory, each at once.

#include <QDialog>

#include <optional>

class QLineEdit;
class QTableWidget;
class QTableWidgetItem;
class QWidget;

class TSKMSCalcForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSKMSCalcForm(QWidget* owner = nullptr);

    // The directory's rows again, every count 0.
    void LoadSKMSList();
    // The total of the rows whose count and coefficient are both given; false (and the rows
    // marked) when one is not a number.
    bool CalcSKMSTotal();

    QTableWidget* Rows() const { return fRows; }
    QLineEdit* ItogEdit() const { return fItog; }
    bool CanEditSKMS() const { return fCanEdit; }

private:
    void AddSKMSRow(int id, const QString& name, const QString& count, const QString& koef);
    void RowEdited(QTableWidgetItem* item);
    void AddRecBtnClick();
    void DeleteRow(int id);
    void OkBtnClick();
    int RowOf(int id) const;

    QTableWidget* fRows = nullptr;
    QLineEdit* fItog = nullptr;
    QLineEdit* fNewCap = nullptr;
    QLineEdit* fNewKoef = nullptr;
    QWidget* fNewPanel = nullptr;
    bool fCanEdit = false;
    bool fLoading = false;
    // The text of a name or coefficient cell when its editing began.
    QString fOldText;
};

// The calculator shown modally over owner; the total on "Готово", nothing on "Отмена".
std::optional<QString> RunSKMSCalc(QWidget* owner);
