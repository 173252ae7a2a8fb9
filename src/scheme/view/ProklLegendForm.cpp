/*
 * Draws a six-row legend into an image and shows it as a slightly transparent child window. Each
 * row pairs a caption and a solid blue sample with a red sample whose pen style comes from
 * TPipe::PenStyleOf. paintEvent calls Picture anew at every repaint, so no image is kept.
 */
#include "scheme/view/ProklLegendForm.h"

#include "scheme/objects/Pipe.h"

#include <QPainter>

namespace {

constexpr int kWidth = 228;
constexpr int kHeight = 103;
constexpr int kAlpha = 240;

} // namespace

TProklLegendForm::TProklLegendForm(QWidget* owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("ProklLegendForm"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(kWidth, kHeight);
    move(0, 0);
}

QImage TProklLegendForm::Picture()
{
    struct TKind
    {
        const char* Caption;
        quint8 Style;
    };
    static const TKind kinds[] = {{"Не указана", TPipe::psDot}, {"Канальная", TPipe::psSolid2},
        {"Бесканальная", TPipe::psDash}, {"Воздушная", TPipe::psDashDot}, {"В подвале/тоннеле", TPipe::psDashDotDot},
        {"В помещении", TPipe::psDashDotDot}};
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    QFont f = p.font();
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    // Whole division: 103 / 6 gives rows of 17 pixels, starting at 3, 20 and so on to 88; the
    // sample lines run 8 pixels lower, the last at 96.
    const int step = kHeight / 6;
    for (int i = 0; i < 6; ++i) {
        const int y = 3 + i * step;
        const int mid = y + step / 2;
        p.setPen(Qt::blue);
        p.drawText(QRect(4, y, 124, step), Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(kinds[i].Caption));
        p.setPen(QPen(Qt::blue, 2, Qt::SolidLine));
        p.drawLine(130, mid, 146, mid);
        p.setPen(QPen(Qt::red, 2, TPipe::PenStyleOf(kinds[i].Style)));
        p.drawLine(152, mid, kWidth - 6, mid);
    }
    return img;
}

void TProklLegendForm::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setOpacity(kAlpha / 255.0);
    p.drawImage(0, 0, Picture());
}
