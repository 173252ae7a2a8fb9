#pragma once

// One SARZ device of a CTP: the device chosen from the server's directory, its count, its place
// of installation (inlet or outlet) and a note. The dialog writes nothing: on mrYes its opener
// reads the values and sends them.

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

class TEditCTPSARZForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEditCTPSARZForm(QWidget* parent = nullptr);

    // The device directory from the server into the list, no device chosen.
    void FillSARZ();
    // The device of that id chosen; an id the list lacks leaves the choice as it is.
    void SetSARZ(int id);

    QComboBox* SARZCB = nullptr;
    QLineEdit* KolEdit = nullptr;
    QComboBox* PlaceCB = nullptr; // "Вход" (0), "Выход" (1)
    QPlainTextEdit* PrimMemo = nullptr;

    // The chosen device's id (-1 none) and the count as an integer (after mrYes).
    int DeviceId() const;
    int Count() const;

    void OkBtnClick();
    void CancelBtnClick();

    void reject() override { CancelBtnClick(); }

protected:
    void keyPressEvent(QKeyEvent* e) override;
};
