/*
 * Builds a frameless about box of fixed size around a picture painted at run time, and runs it
 * modally. The dialog filters the events of its picture and its button, so that a key press closes
 * it whichever of them receives the key, while a mouse release closes it only over the picture.
 * The button stays clickable because its mouse events pass through the filter.
 */
#include "shell/AboutForm.h"

#include "shell/ProductPicture.h"

#include "platform/ui/Dialogs.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include <memory>

namespace {

constexpr int kWidth = 321;
constexpr int kHeight = 350;

// The about picture, drawn here so that the program needs no picture file.
QPixmap AboutPicture()
{
    QPixmap pm = ProductBackdrop(kWidth, kHeight);
    QPainter p(&pm);
    DrawProductTitle(p, QRect(0, 90, kWidth, 50), 36, QRect(0, 140, kWidth, 24), 16);
    // An application without a version set shows 1.0.0.
    p.drawText(QRect(0, 170, kWidth, 24), Qt::AlignCenter,
        QStringLiteral("Версия %1")
            .arg(QCoreApplication::applicationVersion().isEmpty() ? QStringLiteral("1.0.0")
                                                                  : QCoreApplication::applicationVersion()));
    return pm;
}

} // namespace

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("AboutForm"));
    setFixedSize(kWidth, kHeight);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(rect());
    Image1->setPixmap(AboutPicture());
    Image1->installEventFilter(this);

    ContactsBtn = new QPushButton(QStringLiteral("Контакты..."), this);
    ContactsBtn->setObjectName(QStringLiteral("ContactsBtn"));
    ContactsBtn->setFlat(true);
    // Together with the focus policy below, this keeps the keyboard away from the button, so Enter
    // closes the box instead of opening the contacts.
    ContactsBtn->setAutoDefault(false);
    ContactsBtn->setFocusPolicy(Qt::NoFocus);
    QPalette pal = ContactsBtn->palette();
    pal.setColor(QPalette::ButtonText, QColor(0, 255, 255)); // aqua
    ContactsBtn->setPalette(pal);
    ContactsBtn->setGeometry(kWidth - 100, kHeight - 30, 92, 24);
    ContactsBtn->installEventFilter(this);
    connect(ContactsBtn, &QPushButton::clicked, this, [] { ShowMessageBox(ContactsText()); });

    // rect().center() is half the window, 160 by 174, so subtracting it turns the screen's centre
    // into the top left corner. Without a primary screen the position is left to the system.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QString TAboutForm::ContactsText()
{
    return QStringLiteral("Разработчик: ООО \"Ведомир\"\n"
                          "Почтовый адрес: 000000, Россия, г. Москва, а/я 0\n"
                          "Телефоны: +7 (000) 000-00-00, +7 (000) 000-00-01\n"
                          "E-mail: support@vedomir.example\n"
                          "Сайт: https://vedomir.example");
}

bool TAboutForm::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true stops the event here, so the control does not handle the key as well.
    if (event->type() == QEvent::KeyPress) {
        accept();
        return true;
    }
    if (watched == Image1 && event->type() == QEvent::MouseButtonRelease) {
        accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TAboutForm::keyPressEvent(QKeyEvent* event)
{
    // The first call marks the key event as handled; the second closes the dialog. Escape comes
    // here too and so gives the accepted result, not QDialog's usual rejection.
    event->accept();
    accept();
}

void ShowAboutForm(QWidget* parent)
{
    // The pointer frees the dialog on return, even with a parent, which would otherwise keep it
    // until its own destruction.
    auto form = std::make_unique<TAboutForm>(parent);
    ExecModal(*form);
}
