#pragma once
// The question for the user's password of the application server, asked at
// start-up when the server turns the hello away for it. The password is typed
// masked and is never logged.

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

class TServerSecretForm : public QDialog
{
    Q_OBJECT

public:
    explicit TServerSecretForm(QWidget* parent = nullptr);

    QLabel* PromptLab;
    QLabel* ErrorLab; // why it is asked again; hidden the first time
    QLineEdit* SecretEdit;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
};

// Asks for the password of user on the server at host:port. refused: the
// password sent last was not accepted, which the form says. Nothing when the
// user cancelled.
std::optional<QString> AskServerSecret(const QString& host, int port, const QString& user, bool refused);
