#include "platform/ui/HeaderFit.h"

#include "platform/ui/Captions.h"
#include "platform/ui/PaintedText.h"

#include <QAbstractItemModel>
#include <QFont>
#include <QHeaderView>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QRegularExpression>
#include <QStyle>

#include <algorithm>

namespace {

void FitHeight(QHeaderView* h)
{
    const QAbstractItemModel* m = h->model();
    if (!m)
        return;
    const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    // A header that marks the sections of the chosen rows writes them in bold: the room is
    // measured for bold captions, so that choosing a row cuts none.
    QFont font = h->font();
    if (h->highlightSections())
        font.setBold(true);
    const QFontMetrics fm(font);
    int need = fm.height();
    for (int s = 0; s < h->count(); ++s) {
        if (h->isSectionHidden(s))
            continue;
        const QString text = m->headerData(s, h->orientation(), Qt::DisplayRole).toString();
        // A word wider than its section widens it: a word is never cut.
        int word = 0;
        for (const QString& w : text.split(QRegularExpression(QStringLiteral("[\\s\\x{00AD}]+")), Qt::SkipEmptyParts))
            word = std::max(word, fm.horizontalAdvance(w));
        if (word + 2 * margin + 2 > h->sectionSize(s)) {
            h->resizeSection(s, word + 2 * margin + 2);
            return; // the resize fits the height again
        }
        const int width = std::max(1, h->sectionSize(s) - 2 * margin);
        need = std::max(
            need, fm.boundingRect(QRect(0, 0, width, 10000), Qt::AlignCenter | Qt::TextWordWrap, text).height());
    }
    h->setMinimumHeight(need + 2 * margin);
}

} // namespace

void WrapHeaderCaptions(QHeaderView* header)
{
    header->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter) | Qt::Alignment(Qt::TextWordWrap));
    header->setTextElideMode(Qt::ElideNone);
    QObject::connect(header, &QHeaderView::sectionResized, header, [header] { FitHeight(header); });
    QObject::connect(header, &QHeaderView::sectionCountChanged, header, [header] { FitHeight(header); });
    if (QAbstractItemModel* m = header->model())
        QObject::connect(m, &QAbstractItemModel::headerDataChanged, header, [header] { FitHeight(header); });
    FitHeight(header);
}

TFitHeader::TFitHeader(QWidget* parent, double least) : QHeaderView(Qt::Horizontal, parent), fLeast(least)
{
    setProperty("vdPaintsOwnText", true);
}

void TFitHeader::paintSection(QPainter* p, const QRect& rect, int section) const
{
    if (!rect.isValid())
        return;
    QStyleOptionHeaderV2 o;
    initStyleOption(&o);
    initStyleOptionForIndex(&o, section);
    o.rect = rect;
    const QRect room = style()->subElementRect(QStyle::SE_HeaderLabel, &o, this);
    const int flags = int(o.textAlignment);
    const QFont f = FontToFit(o.text, font(), room, flags, fLeast);
    // Even in the least size a word wider than its column breaks where a typesetter would.
    if (!TextFitsBox(o.text, f, room, flags))
        o.text = WithWordBreaks(o.text, QFontMetricsF(f), room.width());
    p->save();
    p->setFont(f);
    style()->drawControl(QStyle::CE_Header, &o, p, this);
    p->restore();
    if (PaintedTextRecorded())
        NotePaintedText({o.text, f, room, flags, "header"});
}
