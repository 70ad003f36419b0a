#pragma once

#include <QStringList>
#include <QTextStream>

#include <QCoroTask>

class CloudSyncService;

// The command line's "account" commands. `arguments` are the words after "account":
//   signin EMAIL               password read as one line from `input`
//   signup EMAIL [--name NAME] password read as one line from `input`
//   signout
//   status [--json]            signed in or not, e-mail, display name, initials; fails (after
//                              printing what the session tells) when the backend cannot be
//                              reached or read in time
// Error texts are printed to `err` as the account operations give them. Gives the exit code:
// 0 on success, 1 when the operation failed, 2 for a usage error.
QCoro::Task<int> runAccountCommand(QStringList arguments, CloudSyncService& cloud,
                                   QTextStream& input, QTextStream& out, QTextStream& err);
