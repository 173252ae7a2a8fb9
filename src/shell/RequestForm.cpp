/*
 * Asks a yes/no question in a small fixed window and turns the answer into a bool. Request builds
 * a fresh window for each question, sets its text and visible buttons, and runs it modally. Mouse
 * clicks go straight to accept or reject, while keys pass through HandleKey, reached either from
 * the event filter on the child controls or from the window's own keyPressEvent. Both ways end in
 * the dialog's result code, which Request compares with Accepted.
 */
#include "shell/RequestForm.h"

#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <memory>

TRequestForm::TRequestForm(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("RequestForm"));
    setWindowTitle(QStringLiteral("Внимание!"));
    setFixedSize(372, 99);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(4, 4, 72, 62);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(48, 48));

    QFont bold = font();
    bold.setBold(true);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(bold);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    Label1->setGeometry(86, 0, 277, 72);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(4, 70, 364, 2);

    // Flat buttons that take no focus, as the answer keys belong to the window:
    // a plain Enter answers nothing.
    auto makeButton = [this](const QString& name, const QString& caption, const QString& hint) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setFlat(true);
        b->setFocusPolicy(Qt::NoFocus);
        // Push buttons inside a QDialog are auto-default unless told otherwise, and QDialog clicks
        // such a button on a plain Enter.
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setToolTip(hint);
        b->installEventFilter(this);
        return b;
    };
    OkBtn =
        makeButton(QStringLiteral("OkBtn"), QStringLiteral("Да"), QStringLiteral("Ответить на вопрос положительно"));
    OkBtn->setGeometry(8, 74, 90, 22);
    CancelBtn = makeButton(
        QStringLiteral("CancelBtn"), QStringLiteral("Нет"), QStringLiteral("Ответить на вопрос отрицательно"));
    CancelBtn->setGeometry(274, 74, 90, 22);

    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    // Label and picture are filtered like the buttons, so a key press sent to one of them is tried
    // as an answer first.
    Image1->installEventFilter(this);
    Label1->installEventFilter(this);

    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Returns true when the key was an answer and must go no further. Modifiers have to match exactly:
// Ctrl with the keypad's Enter arrives as Control plus Keypad, is reduced to Control and accepts,
// while Ctrl+Shift+Enter is no answer.
bool TRequestForm::HandleKey(QKeyEvent* event)
{
    // The keypad's Enter carries the keypad flag; it is the same key here.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::ControlModifier) {
        accept();
        return true;
    }
    if (key == Qt::Key_Escape && mods == Qt::NoModifier) {
        reject();
        return true;
    }
    return false;
}

bool TRequestForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && HandleKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

// Catches keys sent to the window itself, which the filter does not see as it is installed on the
// children only.
void TRequestForm::keyPressEvent(QKeyEvent* event)
{
    if (!HandleKey(event))
        QDialog::keyPressEvent(event);
}

bool Request(const QString& text, bool showYes, bool showNo)
{
    auto form = std::make_unique<TRequestForm>();
    form->Label1->setText(text);
    // Hiding a button removes only the mouse answer; HandleKey does not look at visibility.
    form->OkBtn->setVisible(showYes);
    form->CancelBtn->setVisible(showNo);
    return ExecModal(*form, text) == QDialog::Accepted;
}
