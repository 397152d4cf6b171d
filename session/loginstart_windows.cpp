// The entry that starts the program at login on Windows: a value of the
// user's Run key, holding the program's path in quotes.

#include "session/loginstart.h"

#include <QDir>
#include <QSettings>

namespace tarvelo {

namespace {

const QString RunKey =
    QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");

// Quoted, as a path with spaces (C:\Program Files) must be.
QString Command(const QString &program) {
    return u'"' + QDir::toNativeSeparators(program) + u'"';
}

} // namespace

bool LoginStart::isOn() const {
    const QSettings run(RunKey, QSettings::NativeFormat);
    return !run.value(entryName()).toString().isEmpty();
}

std::optional<QString> LoginStart::setOn(bool on) const {
    QSettings run(RunKey, QSettings::NativeFormat);
    if (on)
        run.setValue(entryName(), Command(m_program));
    else
        run.remove(entryName());
    run.sync();
    if (run.status() != QSettings::NoError)
        return place();
    return std::nullopt;
}

QString LoginStart::place() const {
    return RunKey + u'\\' + entryName();
}

} // namespace tarvelo
