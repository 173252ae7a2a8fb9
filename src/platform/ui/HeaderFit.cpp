#include "platform/ui/HeaderFit.h"

#include <QAbstractItemModel>
#include <QHeaderView>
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
    const QFontMetrics fm(h->font());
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
