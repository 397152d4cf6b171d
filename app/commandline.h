#pragma once

#include <QString>

namespace tarvelo {

// What the command line asks of the program. It has no settings: it opens
// its window, or prints its help or its version and ends.
struct CommandLineAnswer {
    bool run = true;     // open the window
    int exitStatus = 0;  // when not run
    QString output;      // for standard output
    QString errorOutput; // for standard error
};

// The exit status of a command line the program does not take.
constexpr int UsageErrorStatus = 2;

CommandLineAnswer ReadCommandLine(int argc, char **argv);

// Prints what the answer has to say. A Windows program with a window has no
// console of its own; it prints into the one it was started from.
void PrintCommandLineAnswer(const CommandLineAnswer &answer);

} // namespace tarvelo
