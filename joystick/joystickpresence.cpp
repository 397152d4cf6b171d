#include "joystick/joystickpresence.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QList>

namespace tarvelo {

namespace {

// Ranges of event codes [first, end) that only joysticks and gamepads have,
// as udev tells a joystick.
struct CodeRange {
    int first;
    int end;
};

// BTN_JOYSTICK .. BTN_DIGI (triggers, thumbs, the gamepad's A, B, X, Y, ...),
// the D-pad buttons and the extra buttons BTN_TRIGGER_HAPPY1 .. 40.
constexpr CodeRange JoystickKeys[] = {{0x120, 0x140}, {0x220, 0x224}, {0x2c0, 0x2e8}};
// ABS_RX .. ABS_HAT3Y: second stick, throttle, rudder, wheel, pedals, hats.
constexpr CodeRange JoystickAxes[] = {{0x03, 0x18}};

// A bitmap of the list ("B: KEY=10000 0 ff"): hexadecimal words of the
// kernel's long, the most significant first.
class Bitmap {
public:
    Bitmap() = default;
    explicit Bitmap(QByteArrayView text) {
        for (const QByteArray &word : text.toByteArray().simplified().split(' ')) {
            if (word.isEmpty())
                continue;
            bool ok = false;
            m_words.prepend(word.toULongLong(&ok, 16));
            if (!ok)
                m_words.first() = ~0ull; // unreadable: it may hold anything
        }
    }

    bool anyIn(const CodeRange &range, int wordBits) const {
        for (int code = range.first; code < range.end; ++code) {
            const qsizetype word = code / wordBits;
            if (word < m_words.size() && (m_words[word] >> (code % wordBits)) & 1)
                return true;
        }
        return false;
    }

private:
    QList<quint64> m_words; // the least significant first
};

struct Device {
    bool joystickHandler = false;
    Bitmap keys;
    Bitmap axes;

    bool mayBeJoystick() const {
        // A 64-bit program runs on a kernel of 64-bit longs; a 32-bit one
        // may run on either.
        for (const int bits : {64, 32}) {
            if (bits == 32 && sizeof(void *) == 8)
                continue;
            for (const CodeRange &range : JoystickKeys)
                if (keys.anyIn(range, bits))
                    return true;
            for (const CodeRange &range : JoystickAxes)
                if (axes.anyIn(range, bits))
                    return true;
        }
        return joystickHandler;
    }
};

bool HasJoystickHandler(QByteArrayView handlers) {
    for (const QByteArray &name : handlers.toByteArray().simplified().split(' ')) {
        if (name.size() > 2 && name.startsWith("js")) {
            bool number = false;
            name.mid(2).toUInt(&number);
            if (number)
                return true;
        }
    }
    return false;
}

} // namespace

InputDevicePlaces SystemInputDevicePlaces() {
#ifdef Q_OS_LINUX
    return {QStringLiteral("/proc/bus/input/devices"), QStringLiteral("/dev/input")};
#else
    return {};
#endif
}

bool ListsPossibleJoystick(QByteArrayView list) {
    // One device per paragraph; each line is "X: " and what it says.
    Device device;
    for (const QByteArray &line : list.toByteArray().split('\n')) {
        const QByteArray text = line.trimmed();
        if (text.isEmpty()) {
            if (device.mayBeJoystick())
                return true;
            device = Device();
        } else if (text.startsWith("H: Handlers=")) {
            device.joystickHandler = HasJoystickHandler(text.sliced(12));
        } else if (text.startsWith("B: KEY=")) {
            device.keys = Bitmap(text.sliced(7));
        } else if (text.startsWith("B: ABS=")) {
            device.axes = Bitmap(text.sliced(7));
        }
    }
    return device.mayBeJoystick();
}

JoystickPresence::JoystickPresence(QObject *parent)
    : QObject(parent)
    , m_places(SystemInputDevicePlaces()) {}

void JoystickPresence::setPlaces(const InputDevicePlaces &places) {
    const bool wasWatching = watching();
    stop();
    m_places = places;
    if (wasWatching)
        watch();
}

bool JoystickPresence::mayBePresent() const {
    if (m_places.list.isEmpty())
        return true;
    QFile file(m_places.list);
    // The kernel's list has no size: it is read to its end.
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QByteArray list = file.readAll();
    return file.error() != QFileDevice::NoError || ListsPossibleJoystick(list);
}

bool JoystickPresence::watch() {
    if (watching())
        return true;
    if (m_places.folder.isEmpty())
        return false;
    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        // The folder may have come (or gone) with the change.
        watchFolder();
        emit changed();
    });
    watchFolder();
    if (m_watcher->directories().isEmpty()) {
        stop();
        return false;
    }
    return true;
}

void JoystickPresence::watchFolder() {
    const QString folder = m_places.folder;
    const QString above = QFileInfo(folder).absolutePath();
    const QStringList watched = m_watcher->directories();
    if (QFileInfo(folder).isDir()) {
        if (!watched.contains(folder))
            m_watcher->addPath(folder);
        if (watched.contains(above))
            m_watcher->removePath(above);
    } else if (!watched.contains(above)) {
        m_watcher->addPath(above);
    }
}

void JoystickPresence::stop() {
    delete m_watcher;
    m_watcher = nullptr;
}

} // namespace tarvelo
