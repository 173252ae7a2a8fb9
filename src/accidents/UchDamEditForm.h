#pragma once
// A passport record of a pipe's accident, entered by hand: its texts and numbers bound to the
// current row of cdsPotrSystem as stored, its dates and kinds written on "Готово" (Ctrl+Enter);
// "Отмена" (Esc) drops the edit. Tag 10 marks a new record: both dates start as now and the
// kinds without a choice.

#include <QDialog>

#include <memory>

class QComboBox;
class QPushButton;
class TDateField;
class TFieldBinder;

class TUchDamEditForm : public QDialog
{
    Q_OBJECT

public:
    explicit TUchDamEditForm(QWidget* parent = nullptr);
    ~TUchDamEditForm() override;

    int Tag = 0;

    // Binds the fields to the current row and shows the dates and kinds.
    void ShowRecord();
    void OkBtnClick();
    void CancelBtnClick();

    TDateField* DateBeginPic;
    TDateField* DateEndPic;
    QComboBox* HarakterCB;
    QComboBox* VidCB;
    QComboBox* SposobCB;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::unique_ptr<TFieldBinder> fBinder;
    QList<QPair<QWidget*, QString>> fBound;
};
