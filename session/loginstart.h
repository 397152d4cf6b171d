#pragma once

#include <QString>

#include <optional>

namespace tarvelo {

// Whether the operator's session starts this copy of the program when they
// log in. Each copy has an entry of its own, named after the path it runs
// from, so two copies on two state folders (two heads) may both start, and
// an entry always starts the copy that made it, with its own state files.
//
// Where the entry lives is the platform's (loginstart_xdg.cpp: a desktop
// entry in the XDG autostart folder; loginstart_windows.cpp: a value of the
// user's Run key).
class LoginStart {
public:
    // `program`: the absolute path of the executable the entry starts.
    explicit LoginStart(const QString &program);

    // The entry is there and the session would use it.
    bool isOn() const;
    // Writes or removes the entry. Nothing when done; else the place that
    // could not be written (a file, a registry key), for the operator.
    std::optional<QString> setOn(bool on) const;

    // Where the entry is kept, as the operator would look for it.
    QString place() const;
    // The entry's name, the same for one program path on every run.
    QString entryName() const;

private:
    QString m_program;
};

} // namespace tarvelo
