#pragma once
// What the user is told of the result of an accident's collection (the server method
// CommunTasks): the damage command and the registration window say the same.

#include <QString>

namespace SchemCalls {

// The message of a result from -1 to -6; empty for any other.
QString AccidentAreaMessage(int result);

} // namespace SchemCalls
