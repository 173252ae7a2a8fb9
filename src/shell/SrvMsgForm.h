#pragma once
// The server message window: a text that the server sends, shown without
// waiting for the user. Several may be open at once; each frees itself when
// closed.

#include <QWidget>

class QPlainTextEdit;

class TSrvMsgForm : public QWidget
{
    Q_OBJECT

public:
    explicit TSrvMsgForm(QWidget* parent = nullptr);
    ~TSrvMsgForm() override;

    QPlainTextEdit* Memo1;
};

// The last server message window shown while it is open, else nullptr.
extern TSrvMsgForm* SrvMsgForm;

// What the call-backs ShowServerMessage and ShutDownNotice do with the text:
// a new window owned by the application with text in Memo1, shown at once;
// pending events run (user input excepted) before it returns the window.
TSrvMsgForm* ShowServerMessageForm(const QString& text);
