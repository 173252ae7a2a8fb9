/*
 * Finds the widest word-wrapped label of a form in one pass and applies its width in a second.
 */
#include "WrappedLabels.h"

#include <QFormLayout>
#include <QLabel>

#include <algorithm>

void FillLabelColumn(QFormLayout& form, int minimumWidth)
{
    QList<QLabel*> labels;
    int width = minimumWidth;
    for (int r = 0; r < form.rowCount(); ++r) {
        QLayoutItem* item = form.itemAt(r, QFormLayout::LabelRole);
        auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
        if (!label || !label->wordWrap())
            continue;
        labels << label;
        width = std::max(width, label->sizeHint().width());
    }
    // The maximum is known only after the last row: hints of 80 and 140 give both labels 140.
    for (QLabel* label : std::as_const(labels))
        label->setMinimumWidth(width);
}
