#pragma once
// The yes/no question of the whole client. With only its "Да" button shown it
// also serves as a notice that the user acknowledges.

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

class TRequestForm : public QDialog
{
    Q_OBJECT

public:
    explicit TRequestForm(QWidget* parent = nullptr);

    QLabel* Image1;
    QLabel* Label1;
    QFrame* Bevel1;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

protected:
    // The window sees keys before its controls: Ctrl+Enter answers "Да" and
    // Esc "Нет", also while the matching button is hidden.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool HandleKey(QKeyEvent* event);
};

// Shows the question modally with "Да" and "Нет" visible as asked; true
// exactly when the user answered "Да". Closing the window any other way
// answers false.
bool Request(const QString& text, bool showYes = true, bool showNo = true);
