#pragma once
// The temperatures of a source on a hot-water network, edited in the regime row of
// Dm->cdsUchastki that the opener filled: the supply ("Tvod_o") and the return ("Tvod_ns")
// temperature and the environment of the heat-loss calculation. "Готово" (Ctrl+Enter) writes
// the row and closes with mrYes; "Отмена" (Esc) drops the edits and closes with mrNo; the data
// set is closed either way.
//
// User-interface thread only.

#include <QDialog>

#include <memory>

class QLineEdit;
class QPushButton;
class TFieldBinder;

class TRezhimGVSForm : public QDialog
{
    Q_OBJECT

public:
    explicit TRezhimGVSForm(QWidget* parent = nullptr);
    ~TRezhimGVSForm() override;

    // Set by the opener: nothing can be changed.
    void SetReadOnly(bool readOnly);

    void OkBtnClick();
    void CancelBtnClick();

    QLineEdit* SupplyEdit;
    QLineEdit* ReturnEdit;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    std::unique_ptr<TFieldBinder> fBinder;
    QList<QLineEdit*> fEdits;
    bool fReadOnly = false;
};
