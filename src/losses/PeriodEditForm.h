#pragma once
// One heat-use regime: its name and the nine coefficients of the kinds of heat-use system,
// edited in the current row of Dm->cdsSpisok. "Готово" (Ctrl+Enter) closes with mrOk, "Отмена"
// (Esc) with mrCancel; the caller applies or cancels the row.

#include <QDialog>

#include <memory>

class QLineEdit;
class QPushButton;
class TFieldBinder;

class TPeriodEditForm : public QDialog
{
    Q_OBJECT

public:
    explicit TPeriodEditForm(QWidget* parent = nullptr);
    ~TPeriodEditForm() override;

    void OkBtnClick();
    void CancelBtnClick();

    QLineEdit* CaptionEdit;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::unique_ptr<TFieldBinder> fBinder;
};
