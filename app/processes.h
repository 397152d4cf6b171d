#pragma once

#include <QString>

namespace tarvelo {

// Whether the process `pid` of this machine, which once ran the program
// named `programName` (as a lock file records it), is gone: no such process
// any more, or, where the system tells, one of another name that was given
// the number since (after a restart, say). A process that exists but cannot
// be looked at (another user's) is taken as running.
bool ProcessIsGone(qint64 pid, const QString &programName);

} // namespace tarvelo
