/*
 * Builds the splash as a fixed-size, frameless window that stays on top: a picture painted once
 * into a pixmap covers it, and three text labels lie over that picture. The constructor leaves the
 * global LogoForm alone; its creator assigns it, and the destructor resets it.
 */
#include "shell/LogoForm.h"

#include "platform/ui/Dialogs.h"
#include "shell/ProductPicture.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

TLogoForm* LogoForm = nullptr;

namespace {

constexpr int kWidth = 479;
constexpr int kHeight = 335;

// The product picture, drawn here so that the program needs no picture file.
QPixmap ProductPicture()
{
    QPixmap pm = ProductBackdrop(kWidth, kHeight);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(200, 60, 40), 6));
    p.drawLine(40, 190, 440, 190);
    p.setPen(QPen(QColor(40, 120, 210), 6));
    p.drawLine(40, 206, 440, 206);
    DrawProductTitle(p, QRect(0, 80, kWidth, 70), 48, QRect(0, 140, kWidth, 30), 18);
    return pm;
}

// Only the top edge y varies: rows at 256, 278 and 300 are 18 high, so 4 pixels separate them and
// the last ends at 318 of 335.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int y)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Labels fill no background of their own: the picture shows through.
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(pal);
    label->setGeometry(16, y, kWidth - 32, 18);
    return label;
}

} // namespace

TLogoForm::TLogoForm(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("LogoForm"));
    setWindowTitle(QStringLiteral("Ведомир"));
    SetGivesWayToBoxes(this);
    setFixedSize(kWidth, kHeight);

    // Created before the labels, because later siblings stack above earlier ones; rect() already
    // has the fixed size here.
    LogoImage = new QLabel(this);
    LogoImage->setObjectName(QStringLiteral("LogoImage"));
    LogoImage->setGeometry(rect());
    LogoImage->setPixmap(ProductPicture());

    Label1 = MakeLabel(this, "Label1", QStringLiteral("Загрузка:"), 256);
    ProcLabel = MakeLabel(this, "ProcLabel", QStringLiteral("0%"), 278);
    PacketLab = MakeLabel(this, "PacketLab", QStringLiteral("Пакет: 1"), 300);

    // Without a screen the position is left to the window system.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TLogoForm::~TLogoForm()
{
    // Destroying another instance must not clear the pointer to the current splash.
    if (LogoForm == this)
        LogoForm = nullptr;
}
