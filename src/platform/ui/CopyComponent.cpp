#include "platform/ui/CopyComponent.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTextEdit>
#include <QToolButton>

namespace {

QHash<QString, TWidgetFactory>& Factories()
{
    static QHash<QString, TWidgetFactory> factories = [] {
        QHash<QString, TWidgetFactory> f;
        const auto add = [&f](const QMetaObject& m, TWidgetFactory make) {
            f.insert(QString::fromLatin1(m.className()), std::move(make));
        };
        add(QWidget::staticMetaObject, [] { return new QWidget; });
        add(QFrame::staticMetaObject, [] { return new QFrame; });
        add(QLabel::staticMetaObject, [] { return new QLabel; });
        add(QPushButton::staticMetaObject, [] { return new QPushButton; });
        add(QToolButton::staticMetaObject, [] { return new QToolButton; });
        add(QCheckBox::staticMetaObject, [] { return new QCheckBox; });
        add(QRadioButton::staticMetaObject, [] { return new QRadioButton; });
        add(QLineEdit::staticMetaObject, [] { return new QLineEdit; });
        add(QTextEdit::staticMetaObject, [] { return new QTextEdit; });
        add(QGroupBox::staticMetaObject, [] { return new QGroupBox; });
        add(QComboBox::staticMetaObject, [] { return new QComboBox; });
        return f;
    }();
    return factories;
}

// The handlers bound to buttons, while the buttons live.
QHash<const QAbstractButton*, TClickHandler>& Handlers()
{
    static QHash<const QAbstractButton*, TClickHandler> handlers;
    return handlers;
}

// Properties that are not the widget's own state, or that another property carries.
bool Copied(const QMetaProperty& p)
{
    static const QSet<QByteArray> left = {"objectName", "visible", "hidden", "plainText", "markdown", "pos", "size",
        "geometry", "frameGeometry", "normalGeometry", "x", "y", "width", "height", "rect", "childrenRect",
        "childrenRegion", "windowModality", "modal", "windowTitle", "windowIcon", "windowIconText", "windowOpacity",
        "windowModified", "windowFilePath", "currentIndex", "currentText", "currentData", "shortcut", "frameRect",
        "pixmap"};
    // An object the widget points to (a rich edit's document) is its own: a copy that took it
    // would share it with the source and with every other copy.
    if (p.metaType().flags() & QMetaType::PointerToQObject)
        return false;
    return p.isWritable() && p.isStored() && p.isReadable() && !left.contains(QByteArray(p.name()));
}

// The classes whose children are the caller's controls; the other widgets (edits, labels,
// buttons, lists) make and keep their own inner widgets.
bool Container(const QWidget* w)
{
    static const QSet<QByteArray> containers = {"QWidget", "QFrame", "QGroupBox"};
    return containers.contains(QByteArray(w->metaObject()->className()));
}

void CheckClasses(const QWidget* w)
{
    const QString cls = QString::fromLatin1(w->metaObject()->className());
    if (!Factories().contains(cls))
        throw ECopyError(QStringLiteral("Класс %1 не зарегистрирован для копирования").arg(cls));
    if (!Container(w))
        return;
    for (const QObject* c : w->children())
        if (const auto* cw = qobject_cast<const QWidget*>(c); cw && !cw->isWindow())
            CheckClasses(cw);
}

// The names that the window and everything in it carry, gathered once for a copy: a list of a
// thousand rows would otherwise search the whole window once for every name it tries.
QSet<QString> NamesIn(const QWidget* window)
{
    QSet<QString> names;
    if (!window)
        return names;
    names.insert(window->objectName());
    for (const QObject* o : window->findChildren<QObject*>())
        if (!o->objectName().isEmpty())
            names.insert(o->objectName());
    return names;
}

// The names taken in the window, and for each base the number its next search starts from:
// every number below it is taken already, nothing being freed while copies are made.
struct TNames
{
    QSet<QString> Taken;
    QHash<QString, int> Next;

    // The first of base, base1, base2, ... that nothing in the window or in the copies made so
    // far has; it is then taken.
    QString Unique(const QString& base)
    {
        if (base.isEmpty())
            return base;
        int& n = Next[base];
        QString name = n == 0 ? base : base + QString::number(n);
        while (Taken.contains(name))
            name = base + QString::number(++n);
        ++n;
        Taken.insert(name);
        return name;
    }
};

struct TCopier
{
    TNames Names; // the names of the window and those given in the copies so far

    QWidget* Copy(const QWidget* src)
    {
        QWidget* w = Factories().value(QString::fromLatin1(src->metaObject()->className()))();
        const QMetaObject* m = src->metaObject();
        for (int i = 0; i < m->propertyCount(); ++i) {
            const QMetaProperty p = m->property(i);
            if (Copied(p))
                p.write(w, p.read(src));
        }
        // A label's picture replaces its text: only a label that shows one takes it.
        if (const auto* label = qobject_cast<const QLabel*>(src); label && !label->pixmap().isNull())
            static_cast<QLabel*>(w)->setPixmap(label->pixmap());
        if (const auto* combo = qobject_cast<const QComboBox*>(src)) {
            auto* c = static_cast<QComboBox*>(w);
            for (int i = 0; i < combo->count(); ++i)
                c->addItem(combo->itemText(i), combo->itemData(i));
            c->setCurrentIndex(combo->currentIndex());
        }
        for (const QByteArray& name : src->dynamicPropertyNames())
            w->setProperty(name.constData(), src->property(name.constData()));
        w->setObjectName(Names.Unique(src->objectName()));
        if (const auto* b = qobject_cast<const QAbstractButton*>(src))
            if (const auto it = Handlers().constFind(b); it != Handlers().constEnd())
                BindClick(static_cast<QAbstractButton*>(w), it.value());

        // The children in their order, then the layout that places them.
        QHash<const QWidget*, QWidget*> copies;
        if (!Container(src)) {
            w->resize(src->size());
            return w;
        }
        for (const QObject* c : src->children()) {
            const auto* cw = qobject_cast<const QWidget*>(c);
            if (!cw || cw->isWindow())
                continue;
            QWidget* copy = Copy(cw);
            copy->setParent(w);
            copy->setGeometry(cw->geometry());
            copy->setHidden(cw->isHidden());
            copies.insert(cw, copy);
        }
        if (src->layout())
            w->setLayout(CopyLayout(src->layout(), copies));
        w->resize(src->size());
        return w;
    }

    QLayout* CopyLayout(const QLayout* src, const QHash<const QWidget*, QWidget*>& copies)
    {
        QLayout* l = nullptr;
        if (const auto* grid = qobject_cast<const QGridLayout*>(src)) {
            auto* g = new QGridLayout;
            for (int i = 0; i < grid->count(); ++i) {
                int row = 0, col = 0, rows = 1, cols = 1;
                grid->getItemPosition(i, &row, &col, &rows, &cols);
                QLayoutItem* item = grid->itemAt(i);
                if (QWidget* iw = item->widget())
                    g->addWidget(copies.value(iw), row, col, rows, cols, item->alignment());
                else if (QLayout* il = item->layout())
                    g->addLayout(CopyLayout(il, copies), row, col, rows, cols, item->alignment());
                else if (QSpacerItem* s = item->spacerItem())
                    g->addItem(new QSpacerItem(s->sizeHint().width(), s->sizeHint().height(),
                                   s->sizePolicy().horizontalPolicy(), s->sizePolicy().verticalPolicy()),
                        row, col, rows, cols);
            }
            g->setHorizontalSpacing(grid->horizontalSpacing());
            g->setVerticalSpacing(grid->verticalSpacing());
            l = g;
        } else if (const auto* box = qobject_cast<const QBoxLayout*>(src)) {
            auto* b = new QBoxLayout(box->direction());
            for (int i = 0; i < box->count(); ++i) {
                QLayoutItem* item = box->itemAt(i);
                const int stretch = box->stretch(i);
                if (QWidget* iw = item->widget())
                    b->addWidget(copies.value(iw), stretch, item->alignment());
                else if (QLayout* il = item->layout())
                    b->addLayout(CopyLayout(il, copies), stretch);
                else if (QSpacerItem* s = item->spacerItem())
                    b->addItem(new QSpacerItem(s->sizeHint().width(), s->sizeHint().height(),
                        s->sizePolicy().horizontalPolicy(), s->sizePolicy().verticalPolicy()));
            }
            b->setSpacing(box->spacing());
            l = b;
        } else {
            // Another kind of layout: the children keep the places they have now.
            l = new QVBoxLayout;
            for (int i = 0; i < src->count(); ++i)
                if (QWidget* iw = src->itemAt(i)->widget())
                    l->addWidget(copies.value(iw));
        }
        l->setContentsMargins(src->contentsMargins());
        l->setSizeConstraint(src->sizeConstraint());
        return l;
    }
};

} // namespace

void BindClick(QAbstractButton* button, TClickHandler handler)
{
    Handlers().insert(button, handler);
    QObject::connect(button, &QObject::destroyed, [button] { Handlers().remove(button); });
    QPointer<QAbstractButton> guard(button);
    QObject::connect(button, &QAbstractButton::clicked, button, [guard, handler] {
        if (guard)
            handler(guard);
    });
}

void RegisterControlClass(const QMetaObject& meta, TWidgetFactory factory)
{
    Factories().insert(QString::fromLatin1(meta.className()), std::move(factory));
}

void RegisterControlClasses(const QWidget* control)
{
    CheckClasses(control);
}

QList<QWidget*> CopyComponents(QWidget* source, int count)
{
    RegisterControlClasses(source);
    TCopier copier {{NamesIn(source->window() == source ? nullptr : source->window()), {}}};
    QList<QWidget*> copies;
    copies.reserve(std::max(count, 0));
    for (int i = 0; i < count; ++i) {
        QWidget* copy = copier.Copy(source);
        if (QWidget* parent = source->parentWidget()) {
            copy->setParent(parent);
            copy->setGeometry(source->geometry());
        }
        copy->setHidden(source->isHidden());
        copies.append(copy);
    }
    return copies;
}

QWidget* CopyComponent(QWidget* source)
{
    return CopyComponents(source, 1).constFirst();
}
