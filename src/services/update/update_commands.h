#pragma once

#include "services/update/update_checker.h"

#include <QStringList>
#include <QTextStream>

#include <QCoroTask>

// The command line's "update" commands. `arguments` are the words after "update":
//   check [--json]   the newer version (version, notes, download address) or "up to date"
// Gives the exit code: 0 whether or not an update exists, 2 for a usage error.
QCoro::Task<int> runUpdateCommand(QStringList arguments, QTextStream& out, QTextStream& err,
                                  UpdateCheckOptions options);
// With the build's options.
QCoro::Task<int> runUpdateCommand(QStringList arguments, QTextStream& out, QTextStream& err);
