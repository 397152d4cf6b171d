#pragma once

// What the fault and long-run tests share: the process's memory figures
// and the window's timers by name.

#include "appfixture.h"

#include <QFile>
#include <QTimer>

namespace tarvelo::testing {

// An AddressSanitizer build keeps freed memory in quarantine, so its
// resident size grows by design; memory bounds mean nothing there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool UnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool UnderAddressSanitizer = true;
#else
inline constexpr bool UnderAddressSanitizer = false;
#endif
#else
inline constexpr bool UnderAddressSanitizer = false;
#endif

struct MemoryFigures {
    qint64 residentKb = -1; // VmRSS
    qint64 peakKb = -1;     // VmHWM
};

// The resident and peak resident size of this process, from /proc.
inline MemoryFigures processMemory() {
    MemoryFigures figures;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return figures;
    for (const QByteArray &line : status.readAll().split('\n')) {
        const auto value = [&line] {
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        };
        if (line.startsWith("VmRSS:"))
            figures.residentKb = value();
        else if (line.startsWith("VmHWM:"))
            figures.peakKb = value();
    }
    return figures;
}

} // namespace tarvelo::testing
