#pragma once
// Errors of server calls. Every error carries the text shown to the user.

#include <QString>
#include <stdexcept>

class ERemoteError : public std::runtime_error
{
public:
    explicit ERemoteError(const QString& msg) : std::runtime_error(msg.toStdString()), fMessage(msg) {}
    const QString& Message() const { return fMessage; }

private:
    QString fMessage;
};

// The connection is lost or unusable (refused, dropped, timed out, protocol
// error). The connection is closed when this is thrown.
class EConnectionError : public ERemoteError
{
public:
    using ERemoteError::ERemoteError;
};

// The server turned the hello away for the user's secret: none was sent, or
// not the right one. The connection is closed; a new Open with the right
// secret may succeed.
class ECredentialError : public EConnectionError
{
public:
    using EConnectionError::EConnectionError;
};

// The server answered the call with an error; the connection stays usable.
class EServerError : public ERemoteError
{
public:
    using ERemoteError::ERemoteError;
};

// A misuse on the client side (a field that does not exist, editing a data
// set that is not being edited, a call from inside a call-back).
class EDataSetError : public ERemoteError
{
public:
    using ERemoteError::ERemoteError;
};
