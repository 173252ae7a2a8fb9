/*
 * Sets up what the program's windows have in common: Qt's texts in Russian, an icon painted from
 * shapes, and tool windows wide enough for their titles. ApplyProgramLook does all three. The last
 * works through an event filter on the application, which measures a tool window each time it is
 * shown.
 */
#include "platform/ui/ProgramLook.h"

#include "platform/ui/AppFilter.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QStyle>
#include <QLibraryInfo>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTranslator>
#include <QWidget>

#include <algorithm>

bool LoadQtRussianTranslations(QApplication& app)
{
    // Set only after a successful load, so a failed call may be repeated and a second translator
    // is never installed.
    static QTranslator* loaded = nullptr;
    if (loaded)
        return true;
    auto* translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QApplication::installTranslator(translator);
    loaded = translator;
    return true;
}

namespace {

// A district network on a blue tile: a source feeding three consumers.
QPixmap IconPicture(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The shapes are laid out on a 32 by 32 grid; at size 16 the 2.2 pen comes out 1.1 pixels
    // wide.
    p.scale(size / 32.0, size / 32.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1F, 0x4E, 0x8C));
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    p.setPen(QPen(QColor(0xF2, 0xF2, 0xF2), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath net;
    net.moveTo(9, 22);
    net.lineTo(9, 9);
    net.lineTo(24, 9);
    net.moveTo(9, 16);
    net.lineTo(24, 16);
    net.moveTo(9, 22);
    net.lineTo(24, 22);
    p.setBrush(Qt::NoBrush);
    p.drawPath(net);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE0, 0x3C, 0x31));
    // Painted after the lines, so that the circle and the squares cover their ends.
    p.drawEllipse(QPointF(9, 22), 4, 4);
    p.setBrush(QColor(0xF2, 0xF2, 0xF2));
    for (double y : {9.0, 16.0, 22.0})
        p.drawRect(QRectF(22, y - 2.5, 5, 5));
    return pm;
}

} // namespace

QIcon ProgramIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128})
        icon.addPixmap(IconPicture(size));
    return icon;
}

int CaptionWidth(const QWidget& window)
{
    // Desktops draw the title in a bolder and larger font than the window's (half as wide again
    // is allowed for), beside the window's icon and its close, maximise and minimise buttons.
    const QFontMetrics metrics(QApplication::font());
    const int text = metrics.horizontalAdvance(window.windowTitle()) * 3 / 2;
    // A title 200 wide gives 300; with a font height of 16 and a title bar of 24 a button takes
    // 28, so the whole is 300 + 112 + 24 = 436.
    const int button = std::max(window.style()->pixelMetric(QStyle::PM_TitleBarHeight), metrics.height() + 12);
    return text + 4 * button + 24;
}

namespace {

class TCaptionKeeper final : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::Show || !o->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(o);
        if (!w->isWindow() || w->windowType() != Qt::Tool || w->windowTitle().isEmpty() ||
            w->minimumWidth() == w->maximumWidth())
            return false;
        // The window's own maximum wins: a need of 436 under a maximum of 400 becomes 400.
        const int need = std::min(CaptionWidth(*w), w->maximumWidth());
        // The raised minimum also keeps the user from narrowing the window below its caption
        // later.
        if (w->minimumWidth() < need)
            w->setMinimumWidth(need);
        if (w->width() < need)
            w->resize(need, w->height());
        return false;
    }
};

} // namespace

void KeepCaptionsWhole(QApplication& app)
{
    InstallAppFilterOnce<TCaptionKeeper>(app);
}

void ApplyProgramLook(QApplication& app)
{
    // The result is not needed: the icon and the captions are set up whether or not the
    // translations were found.
    LoadQtRussianTranslations(app);
    QApplication::setWindowIcon(ProgramIcon());
    KeepCaptionsWhole(app);
}
