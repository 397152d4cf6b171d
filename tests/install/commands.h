#pragma once

// Runs a command to its end and keeps what it printed.

#include <QProcess>
#include <QString>
#include <QStringList>

struct CommandRun {
    bool finished = false; // ended by itself within the time, with exit code 0
    QByteArray output;
    QByteArray errors;
};

inline CommandRun
RunCommand(const QString &program, const QStringList &arguments,
           const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
           int timeoutMs = 240000) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    CommandRun run;
    run.finished = process.waitForFinished(timeoutMs) &&
                   process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    run.output = process.readAllStandardOutput();
    run.errors = process.readAllStandardError();
    return run;
}

// What a failed command said, for the message of a failed check.
inline QByteArray Said(const CommandRun &run) {
    return "\n" + run.output + run.errors;
}
