#pragma once

// The row dialogs of a normative heat-loss table: TOdnoPoteriForm (one pipe: diameter, inner
// diameter, temperature, loss) and TDvuPoteriForm (two pipes: the temperature and loss of the
// supply and of the return; summed losses: one loss, no return loss). Every value is a number,
// typed with either separator; "Готово" refuses a value that is not one and closes with mrYes,
// "Отмена" with mrNo.

#include <QDialog>
#include <QList>

class QLabel;
class QLineEdit;

class TPoteriRowForm : public QDialog
{
    Q_OBJECT
public:
    // The edits in their order, as the table's layout lists its values.
    QList<QLineEdit*> Edits() const;
    // The values the edits hold, in their order; valid after mrYes.
    QList<double> Values() const { return fValues; }

    void FixBtnClick();

protected:
    TPoteriRowForm(QWidget* owner, const QString& name, const QString& title);
    // An edit "0" with its label; laid out in the order made.
    QLineEdit* Add(const QString& name, const QString& caption);
    void Finish();
    QLabel* LabelOf(QLineEdit* e) const;

private:
    QList<QLineEdit*> fEdits;
    QList<QLabel*> fLabels;
    QList<double> fValues;
    class QFormLayout* fForm = nullptr;
};

class TOdnoPoteriForm : public TPoteriRowForm
{
    Q_OBJECT
public:
    explicit TOdnoPoteriForm(QWidget* owner = nullptr);
    QLineEdit* DiamEdit;
    QLineEdit* VnDiamEdit;
    QLineEdit* TemperEdit;
    QLineEdit* PoteriEdit;
};

class TDvuPoteriForm : public TPoteriRowForm
{
    Q_OBJECT
public:
    explicit TDvuPoteriForm(QWidget* owner = nullptr);
    QLineEdit* DiamEdit;
    QLineEdit* VnDiamEdit;
    QLineEdit* TemperPEdit;
    QLineEdit* PoteriPEdit;
    QLineEdit* TemperOEdit;
    QLineEdit* PoteriOEdit;
    // The summed layout: one loss for both pipes, the return's loss hidden.
    void SetSummed();
    bool Summed() const { return fSummed; }

private:
    bool fSummed = false;
};
