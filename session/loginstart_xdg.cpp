// The entry that starts the program at login on desktops that follow the
// XDG autostart rule: a desktop entry in $XDG_CONFIG_HOME/autostart.

#include "session/loginstart.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace tarvelo {

namespace {

// An entry larger than this is none of ours; what matters is near its top.
constexpr qint64 EntryReadLimit = 64 * 1024;

// $XDG_CONFIG_HOME when it is an absolute path, as the XDG rule asks (a
// relative one is ignored), else ~/.config.
QString AutostartFolder() {
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString base = !configHome.isEmpty() && QDir::isAbsolutePath(configHome)
                             ? configHome
                             : QDir::home().filePath(QStringLiteral(".config"));
    return QDir(base).filePath(QStringLiteral("autostart"));
}

// A value of type string: a backslash and the control characters spelled
// out, so that the value stays on its line and reads back as it was.
QString StringValue(const QString &text) {
    QString value;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            value += QStringLiteral("\\\\");
            break;
        case u'\n':
            value += QStringLiteral("\\n");
            break;
        case u'\t':
            value += QStringLiteral("\\t");
            break;
        case u'\r':
            value += QStringLiteral("\\r");
            break;
        default:
            value += c;
        }
    }
    return value;
}

// The program as the one argument of Exec: in double quotes, so spaces and
// the shell's characters stay part of the path; inside them the quote, the
// backquote, the dollar and the backslash take a backslash, and a literal
// % is doubled so that it is no field code.
// The string escapes come on top, as every string value has them.
QString ExecValue(const QString &program) {
    QString quoted = QStringLiteral("\"");
    for (const QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
        if (c == u'%')
            quoted += u'%';
    }
    quoted += u'"';
    return StringValue(quoted);
}

QByteArray EntryText(const QString &program) {
    const QString path = QDir::toNativeSeparators(program);
    // TryExec: once this copy is gone (a build tree removed), the session
    // passes over the entry instead of failing to start it.
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Tarvelo 云台控制\n") +
                         QStringLiteral("Comment=登录时启动 ") + StringValue(path) + u'\n' +
                         QStringLiteral("Exec=") + ExecValue(path) + u'\n' +
                         QStringLiteral("TryExec=") + StringValue(path) + u'\n' +
                         QStringLiteral("Icon=com.tarvelo.Tarvelo\n"
                                        "Terminal=false\n");
    return text.toUtf8();
}

// Whether the session would start the entry: desktops turn one off in
// place (Hidden, GNOME's own key) rather than removing it.
bool EntryTurnedOff(const QByteArray &entry) {
    bool inMainGroup = false;
    for (const QByteArray &raw : entry.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inMainGroup || equals < 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        if ((key == "Hidden" && value == "true") ||
            (key == "X-GNOME-Autostart-enabled" && value == "false"))
            return true;
    }
    return false;
}

QString EntryPath(const LoginStart &start) {
    return QDir(AutostartFolder()).filePath(start.entryName() + QStringLiteral(".desktop"));
}

} // namespace

bool LoginStart::isOn() const {
    QFile file(EntryPath(*this));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return !EntryTurnedOff(file.read(EntryReadLimit));
}

std::optional<QString> LoginStart::setOn(bool on) const {
    const QString path = EntryPath(*this);
    if (!on) {
        if (!QFile::exists(path) || QFile::remove(path))
            return std::nullopt;
        return place();
    }
    QDir().mkpath(AutostartFolder());
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(EntryText(m_program)) >= 0 && file.commit())
        return std::nullopt;
    return place();
}

QString LoginStart::place() const {
    return QDir::toNativeSeparators(EntryPath(*this));
}

} // namespace tarvelo
