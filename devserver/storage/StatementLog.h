#pragma once
// The statements the server runs, gathered as SQLite runs them: with the environment
// variable VD_DEVSERVER_STATEMENTS naming a file, each connection's statements are appended to
// it, each text once a process, one a line. The plan test reads them back and checks the plan
// of every one, whichever handler, loader or generator made it.

struct sqlite3;

namespace StatementLog {

// Attaches the log to the connection; nothing when the variable is not set.
void Attach(sqlite3* db);

} // namespace StatementLog
