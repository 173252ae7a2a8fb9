/*
 * Paints the product picture in two separate steps: a pixmap filled with a vertical gradient, and
 * two centred texts drawn with whatever painter the caller passes in.
 */
#include "shell/ProductPicture.h"

#include <QLinearGradient>
#include <QPainter>

QPixmap ProductBackdrop(int width, int height)
{
    QPixmap pm(width, height);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, height);
    g.setColorAt(0.0, QColor(14, 60, 110));
    g.setColorAt(1.0, QColor(4, 20, 40));
    p.fillRect(pm.rect(), g);
    return pm;
}

// The painter's state is not restored: p keeps the white pen and the smaller font afterwards.
void DrawProductTitle(QPainter& p, const QRect& titleRect, int titlePx, const QRect& subRect, int subPx)
{
    QFont title(QStringLiteral("Tahoma"));
    title.setPixelSize(titlePx);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(titleRect, Qt::AlignCenter, QStringLiteral("Ведомир"));
    QFont sub(QStringLiteral("Tahoma"));
    sub.setPixelSize(subPx);
    p.setFont(sub);
    p.drawText(subRect, Qt::AlignCenter, QStringLiteral("Клиент"));
}
