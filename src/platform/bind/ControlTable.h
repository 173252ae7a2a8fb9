#pragma once

// The controls of a form named by typed handles: each form declares its controls as the values
// of an enum of its own (from 0 up to a Count value) and registers each widget once under its
// handle; code that works on the form asks for a control by handle and gets the widget as the
// class it names. Designer names stay the widgets' object names (for a person reading a picture
// or a test finding a control as the user does); the code does not look controls up by them.
//
// A handle that no control was registered under, one registered twice, or a control asked for
// as a class it is not, is an error of the declaration: Errors() lists the first two for a test
// that goes over every declaration, and Get() throws EControlDeclaration instead of handing out
// a null pointer.

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <stdexcept>
#include <vector>

class EControlDeclaration : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

class TControlTable
{
public:
    // Registers the widget under the handle.
    template <class E> void Add(E handle, QWidget* widget) { AddAt(static_cast<int>(handle), widget); }
    void AddAt(int handle, QWidget* widget);

    // The widget of the handle; nullptr when none was registered.
    template <class E> QWidget* Find(E handle) const { return FindAt(static_cast<int>(handle)); }
    QWidget* FindAt(int handle) const;

    // The widget of the handle as W.
    template <class W, class E> W& Get(E handle) const
    {
        QWidget* w = FindAt(static_cast<int>(handle));
        if (auto* typed = qobject_cast<W*>(w))
            return *typed;
        throw EControlDeclaration(Missing(static_cast<int>(handle), w, W::staticMetaObject.className()));
    }

    // The handles from 0 to count - 1 without a control, those registered twice and those
    // at or beyond count: what a test of the declarations reports. Empty when all is well.
    QStringList Errors(int count) const;

private:
    static std::string Missing(int handle, QWidget* w, const char* wanted);
    std::vector<QWidget*> fWidgets;
    QList<int> fTwice;
};
