#pragma once
// Per-user secrets that prove a hello's user name when the server is reached
// from beyond this machine. The administrator sets them (devserver
// --set-secret USER, the secret read from standard input); the server keeps
// only their libsodium password hashes (table user_secrets) and never logs or
// sends them.

#include <QString>

class TStorage;

// Makes libsodium ready; false when it cannot be used.
bool InitCredentials();

// Stores the hash of the secret for the OS user, replacing an older one.
// False with the reason when the secret is empty or hashing failed.
bool SetUserSecret(TStorage& db, const QString& osUser, const QString& secret, QString& error);

// The secret matches the stored hash of that user; false when the user has none.
bool VerifyUserSecret(TStorage& db, const QString& osUser, const QString& secret);
