/*
 * Builds a text-only tool button, checkable on request; a non-null parent owns and deletes it,
 * otherwise the caller must.
 */
#include "platform/ui/TextToolButton.h"

#include <QString>
#include <QToolButton>

QToolButton* TextToolButton(QWidget* parent, const char* name, const QString& caption, const QString& hint, bool toggle)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setToolTip(hint);
    b->setCheckable(toggle);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}
