/*
 * Builds the password dialog in code and wraps it in one call that gives back the typed text or
 * nothing. The constructor lays out the widgets and ties the OK button to the content of the
 * field. AskServerSecret then fills in the prompt, reveals the error label when the question is
 * repeated, and runs the dialog, which lives on that function's stack.
 */
#include "shell/ServerSecretForm.h"

#include "platform/ui/Dialogs.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TServerSecretForm::TServerSecretForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ServerSecretForm"));
    setWindowTitle(QStringLiteral("Пароль пользователя"));

    auto* layout = new QVBoxLayout(this);
    PromptLab = new QLabel(this);
    PromptLab->setObjectName(QStringLiteral("PromptLab"));
    PromptLab->setWordWrap(true);
    layout->addWidget(PromptLab);

    ErrorLab = new QLabel(this);
    ErrorLab->setObjectName(QStringLiteral("ErrorLab"));
    ErrorLab->setWordWrap(true);
    ErrorLab->setStyleSheet(QStringLiteral("color: #b00000"));
    // A hidden label takes no room in the layout, so the first question shows no gap above the
    // field.
    ErrorLab->hide();
    layout->addWidget(ErrorLab);

    SecretEdit = new QLineEdit(this);
    SecretEdit->setObjectName(QStringLiteral("SecretEdit"));
    SecretEdit->setEchoMode(QLineEdit::Password);
    layout->addWidget(SecretEdit);

    auto* buttons = new QDialogButtonBox(this);
    OkBtn = buttons->addButton(QStringLiteral("ОК"), QDialogButtonBox::AcceptRole);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    CancelBtn = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // An empty password is never right: OK waits for one.
    OkBtn->setEnabled(false);
    // textChanged fires only on a change, so the starting state had to be set separately above.
    // The text is not trimmed: a single blank already enables OK.
    connect(SecretEdit, &QLineEdit::textChanged, this, [this](const QString& t) { OkBtn->setEnabled(!t.isEmpty()); });
    setMinimumWidth(360);
}

std::optional<QString> AskServerSecret(const QString& host, int port, const QString& user, bool refused)
{
    TServerSecretForm form;
    const QString prompt =
        QStringLiteral("Сервер %1:%2 требует пароль пользователя %3.\nВведите пароль:").arg(host).arg(port).arg(user);
    form.PromptLab->setText(prompt);
    // Collects the same words that the labels show, the error before the prompt, because ExecModal
    // takes them as one text beside the form.
    QString text = prompt;
    if (refused) {
        const QString error = QStringLiteral("Пароль не принят сервером: неверный пароль. Введите его ещё раз.");
        form.ErrorLab->setText(error);
        form.ErrorLab->show();
        text = error + QLatin1Char('\n') + prompt;
    }
    // The second test holds the rule for the caller: a returned value is never an empty password.
    if (ExecModal(form, text) != QDialog::Accepted || form.SecretEdit->text().isEmpty())
        return std::nullopt;
    return form.SecretEdit->text();
}
