#pragma once
// Errors inside the stand-in server. A handler that throws one of these
// answers the call with its text; the session stays open.

#include <QString>
#include <stdexcept>

class EDevServerError : public std::runtime_error
{
public:
    explicit EDevServerError(const QString& msg) : std::runtime_error(msg.toStdString()), fMessage(msg) {}
    const QString& Message() const { return fMessage; }

private:
    QString fMessage;
};

// A method refused the call (bad arguments, no rights, no such record).
class EHandlerError : public EDevServerError
{
public:
    using EDevServerError::EDevServerError;
};

// The database refused a statement.
class EStorageError : public EDevServerError
{
public:
    using EDevServerError::EDevServerError;
};
