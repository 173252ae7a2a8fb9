#pragma once
// Working copies of a widget with everything it holds, made at run time for the lists that
// grow one row at a time from a hidden template (the forum's message panels). Each widget of
// the copy is made by its class's registered factory, takes the source's own properties
// (captions, texts, fonts, colours, sizes, tags, enabled state, hidden state), keeps its
// children in the source's order and in the same places of the same kind of layout, and gets a
// name that nothing in the source's window has yet: the source's name, else with 1, 2, ...
// appended (an empty name stays empty). Buttons bound with BindClick call the same handler
// in the copy, with the copied button as sender.

#include <QList>
#include <QMetaObject>
#include <QString>

#include <functional>
#include <stdexcept>

class QAbstractButton;
class QWidget;

// A class without a factory ("Класс ... не зарегистрирован для копирования").
class ECopyError : public std::runtime_error
{
public:
    explicit ECopyError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

using TClickHandler = std::function<void(QAbstractButton* sender)>;
// The button's clicks call handler with the button; its copies' clicks call it with the copy.
void BindClick(QAbstractButton* button, TClickHandler handler);

// How a widget class is made for a copy: a new widget of the class, without a parent. The
// standard classes (widget, frame, label, push, tool, check and radio buttons, line and rich
// edits, group box, combo box) are registered already.
using TWidgetFactory = std::function<QWidget*()>;
void RegisterControlClass(const QMetaObject& meta, TWidgetFactory factory);
// Checks that the class of the control and of every widget it holds can be copied; throws
// ECopyError naming the first that cannot.
void RegisterControlClasses(const QWidget* control);

// The copy of the widget, with the same parent as the source (shown or hidden as the source
// is); throws ECopyError before making anything when a class cannot be copied.
QWidget* CopyComponent(QWidget* source);
// That many copies, named as if made one after another, the window's names read once: a list
// of a thousand rows is made without searching the window a thousand times.
QList<QWidget*> CopyComponents(QWidget* source, int count);
