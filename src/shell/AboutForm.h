#pragma once
// The about box: the product picture and a button with the maker's contacts.
// A click on the picture or any key closes it.

#include <QDialog>

class QLabel;
class QPushButton;

class TAboutForm : public QDialog
{
    Q_OBJECT

public:
    explicit TAboutForm(QWidget* parent = nullptr);

    QLabel* Image1;
    QPushButton* ContactsBtn;

    // The text that ContactsBtn shows.
    static QString ContactsText();

protected:
    // The window sees keys and clicks on the picture before its controls.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// Shows the about box modally and frees it ("О программе").
void ShowAboutForm(QWidget* parent = nullptr);
