#pragma once

// One boiler of a boiler house ("Котел - Редактирование"; a new one "Котел - Новый"): its numbers,
// brand, kind, dates, last repair and output. It edits the record the passport put into cdsSpisok
// and writes it itself on OK; a refused write is reported and the dialog stays open. Cancel
// touches nothing: the passport cancels the edit or deletes a new boiler.

#include <QDialog>

#include <functional>
#include <memory>

class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QPlainTextEdit;
class TFieldBinder;

class TEditKotelForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEditKotelForm(QWidget* parent = nullptr);
    ~TEditKotelForm() override;

    // The kind's item index: 0 "???", 1 hot-water, 2 steam; -1 none.
    QComboBox* TipCBox = nullptr;

    void OkBtnClick();
    void CancelBtnClick();
    void reject() override { CancelBtnClick(); }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    std::unique_ptr<TFieldBinder> fBinder;
};

// The bottom row of a record dialog: "Отмена" and "Готово" on the right, each running its hook.
QHBoxLayout* CancelOkRow(QWidget* owner, const std::function<void()>& ok, const std::function<void()>& cancel);
