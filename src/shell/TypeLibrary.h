#pragma once
// The server's type library: a small text file beside the program that names
// the server interface and the call-back interface with their operations.

#include "platform/remote/RemoteValue.h"

#include <QList>
#include <QString>

struct TTypeLibMethod
{
    QString Name;
    QList<TValueType> Params;
    TValueType Result = TValueType::Null;
};

struct TTypeLibInterface
{
    QString Name;
    QString Guid; // upper case, with braces
    bool IsDispatch = false;
    QList<TTypeLibMethod> Methods;

    const TTypeLibMethod* Method(const QString& name) const;
};

struct TTypeLibrary
{
    QString Name;
    QList<TTypeLibInterface> Interfaces;

    const TTypeLibInterface* Interface(const QString& guid) const;
};

// Reads and checks a type library file. A missing, oversized or malformed file
// gives false with the reason in error.
bool LoadTypeLibrary(const QString& path, TTypeLibrary& lib, QString& error);
bool ParseTypeLibrary(const QString& text, TTypeLibrary& lib, QString& error);
