/*
 * Shows a text in a small translucent window that stays on top, without waiting for an answer.
 * Each call creates a new window that deletes itself on closing, while the global SrvMsgForm
 * follows the newest one.
 */
#include "shell/SrvMsgForm.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

TSrvMsgForm* SrvMsgForm = nullptr;

TSrvMsgForm::TSrvMsgForm(QWidget* parent)
    : QWidget(parent,
          Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
              Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("SrvMsgForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Сообщение"));
    resize(435, 137);
    setWindowOpacity(210.0 / 255.0);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setFrameShape(QFrame::NoFrame);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Memo1);

    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TSrvMsgForm::~TSrvMsgForm()
{
    // An older window that closes must not clear the pointer to a newer one.
    if (SrvMsgForm == this)
        SrvMsgForm = nullptr;
}

TSrvMsgForm* ShowServerMessageForm(const QString& text)
{
    // Guarded because events run before the return: if they destroy the window, the caller gets
    // nullptr instead of a dangling pointer.
    QPointer<TSrvMsgForm> form = new TSrvMsgForm;
    SrvMsgForm = form;
    form->Memo1->setPlainText(text);
    form->show();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return form;
}
