#pragma once
// The splash window: the product picture and the loading progress while the
// client starts and loads a scheme. The start-up and the scheme loading write
// the step into Label1, the percentage into ProcLabel and the packet number
// into PacketLab.

#include <QWidget>

class QLabel;

class TLogoForm : public QWidget
{
    Q_OBJECT

public:
    explicit TLogoForm(QWidget* parent = nullptr);
    ~TLogoForm() override;

    QLabel* LogoImage;
    QLabel* Label1;
    QLabel* ProcLabel;
    QLabel* PacketLab;
};

// The splash window while it exists, else nullptr.
extern TLogoForm* LogoForm;
