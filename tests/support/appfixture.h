#pragma once

// A main window built as the program builds it, with messages recorded
// instead of shown, a clock the test sets, and its state files in a
// temporary folder of its own.

#include "app/clock.h"
#include "app/main_window.h"
#include "app/operatormessages.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace tarvelo::testing {

class RecordingMessages : public OperatorMessages {
public:
    void show(QWidget *, const QString &text) override {
        texts << text;
        if (onShow)
            onShow(text);
    }
    QStringList texts;
    // Runs while the "box" is up, as the operator would be looking at it.
    std::function<void(const QString &)> onShow;
};

class FakeClock : public Clock {
public:
    QDateTime now() const override {
        return running.isValid() ? time.addMSecs(running.elapsed()) : time;
    }
    QDateTime time = QDateTime(QDate(2024, 2, 3), QTime(9, 5, 7));
    // Once started, the clock runs on from `time` at the real pace.
    QElapsedTimer running;
};

class AppFixture {
public:
    // `prepare` may write state files into the folder before the window loads;
    // `codec` names their encoding.
    explicit AppFixture(const std::function<void(const QDir &)> &prepare = {},
                        const char *codec = GbkCodec) {
        if (prepare)
            prepare(QDir(folder.path()));
        MainWindowServices services;
        services.messages = &messages;
        services.clock = &clock;
        services.stateFolder = folder.path();
        services.stateFileCodec = codec;
        services.endProgram = [this] { ++ended; };
        window = std::make_unique<MainWindow>(services);
    }

    template<class T> T *child(const QString &name) const {
        T *found = window->findChild<T *>(name);
        if (!found)
            qWarning("no control named %s", qPrintable(name));
        return found;
    }

    // The window's timers by name ("Rtimer", "CommandApply_3定时1000", ...).
    QTimer *timer(const char *name) const { return child<QTimer>(QString::fromUtf8(name)); }

    QString statePath(const QString &name) const { return QDir(folder.path()).filePath(name); }

    QByteArray stateFile(const QString &name) const {
        QFile file(statePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir folder;
    RecordingMessages messages;
    FakeClock clock;
    int ended = 0;
    std::unique_ptr<MainWindow> window;
};

inline void writeFile(const QDir &dir, const QString &name, const QByteArray &bytes) {
    QFile file(dir.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace tarvelo::testing
