#pragma once
// The note and the access of a saved operating condition ("Информация по условию"), edited
// in the condition's record in Dm->cdsSpisok that the opener put in edit; the caption is shown
// only. "Готово" writes the chosen access into the record.

#include <QDialog>

#include <memory>

class QComboBox;
class QPlainTextEdit;
class QPushButton;
class TFieldBinder;

class TEditUslForm : public QDialog
{
    Q_OBJECT

public:
    explicit TEditUslForm(QWidget* parent = nullptr);
    ~TEditUslForm() override;

    QPlainTextEdit* CapMemo; // "Наименование условия:", filled by the opener
    QComboBox* AccessCB;
    QPlainTextEdit* PrimMemo;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

protected:
    void showEvent(QShowEvent* event) override;
    // Set by the first showing: a restore from minimised shows the window again and must
    // keep what the user did in it.
    bool fShown = false;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OkBtnClick();
    std::unique_ptr<TFieldBinder> fBinder;
};
