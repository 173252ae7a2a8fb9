#pragma once
// "Файл векторной подложки": the path, scale and offsets of one vector underlay file. Closes
// with mrYes after "Готово" (a path is given), mrNo after "Отмена"; the caller reads the values
// only after mrYes.
//
// User-interface thread only.

#include "platform/ui/Dialogs.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

class TEditVectFileForm : public QDialog
{
    Q_OBJECT
public:
    static constexpr int mrYes = ::mrYes;
    static constexpr int mrNo = ::mrNo;

    explicit TEditVectFileForm(QWidget* owner = nullptr);

    // The values as typed (valid once the form closed with mrYes).
    double Scale() const;
    int XOffSet() const;
    int YOffSet() const;

    void FileBroseSBClick();
    // False (after the message, the focus back in the edit) when the text does not convert.
    bool ScaleEdExit();
    bool XOffSetEditExit(QLineEdit* edit);
    void OkBtnClick();

    QLineEdit* PathFileEd = nullptr;
    QPushButton* FileBroseSB = nullptr;
    QLineEdit* ScaleEd = nullptr;
    QLineEdit* XOffSetEdit = nullptr;
    QLineEdit* YOffSetEdit = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* SpeedButton1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void accept() override { OkBtnClick(); }
    void reject() override { done(mrNo); }
};
