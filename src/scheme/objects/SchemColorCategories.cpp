/*
 * Rebuilds the tree from ColElements in two nested loops, keeping the table's order in both, since
 * a chosen item is traced back by its position.
 */
#include "scheme/objects/SchemColorCategories.h"

#include "schemdefs/SchemColors.h"

#include <QBrush>
#include <QLinearGradient>
#include <QPalette>
#include <QTreeWidget>

void FillColorCategories(QTreeWidget* control)
{
    if (!control)
        return;
    control->clear();
    // Left to right across the whole row, whatever its size.
    QLinearGradient band(0, 0, 1, 0);
    // The gradient's 0 to 1 then spans the painted area; otherwise it would be one pixel wide.
    band.setCoordinateMode(QGradient::ObjectBoundingMode);
    band.setColorAt(0, QColor(199, 196, 208));
    band.setColorAt(1, control->palette().color(QPalette::Button));
    const QBrush categoryBrush(band);
    for (const TColElement& e : ColElements) {
        // The parent passed here appends the item and owns it, so clear() deletes it.
        auto* category = new QTreeWidgetItem(control, {e.Cap});
        category->setBackground(0, categoryBrush);
        for (const TParColor& c : e.ColorsArr) {
            auto* item = new QTreeWidgetItem(category, {c.aCap});
            item->setToolTip(0, c.aCap);
        }
        category->setExpanded(false);
    }
}
