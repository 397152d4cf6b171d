#pragma once

// A main window built as the program builds it, with messages recorded
// instead of shown, a clock the test sets, and its state files in a
// temporary folder of its own.

#include "app/clock.h"
#include "app/mainwindow.h"
#include "app/operatormessages.h"
#include "filebytes.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace tarvelo::testing {

// One message as the operator met it.
struct ShownMessage {
    QString text;
    QPointer<QWidget> owner;      // the window the box belongs to
    QPointer<QWidget> focusAfter; // where the focus is once it is closed
};

class RecordingMessages : public OperatorMessages {
public:
    void show(QWidget *owner, const QString &text) override {
        texts << text;
        ShownMessage message{text, owner ? owner->window() : nullptr, nullptr};
        if (realBoxes) {
            // The program's own box, closed by a click on its OK as soon as
            // it is up; then the window system has its say.
            QTimer::singleShot(0, [] { clickOk(); });
            MessageBoxMessages().show(owner, text);
            QTest::qWait(20);
        } else if (onShow) {
            onShow(text);
        }
        message.focusAfter = QApplication::focusWidget();
        shown << message;
    }

    // Once the box is up in front, as the operator sees it, a click on OK.
    static bool clickOk() {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->button(QMessageBox::Ok) ||
            !QTest::qWaitFor([box] { return QApplication::activeWindow() == box; }, 5000))
            return false;
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        return true;
    }

    QStringList texts;
    QList<ShownMessage> shown;
    // Runs while the "box" is up, as the operator would be looking at it.
    std::function<void(const QString &)> onShow;
    // Shows the real message boxes and clicks their OK.
    bool realBoxes = false;
};

// Until the window is the one in front with the keyboard, as the widgets
// see it (a little after the window system says so).
[[nodiscard]] inline bool waitUntilActive(QWidget *window) {
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 5000);
}

class FakeClock : public Clock {
public:
    QDateTime now() const override {
        return running.isValid() ? time.addMSecs(running.elapsed()) : time;
    }
    QDateTime time = QDateTime(QDate(2024, 2, 3), QTime(9, 5, 7));
    // Once started, the clock runs on from `time` at the real pace.
    QElapsedTimer running;
};

// For a window whose device takes connections and drops them at once: a
// link it made again and lost soon after is tried again after a fifth of a
// second, where the program waits half a minute. Given to AppFixture as
// its `adjust`.
inline void ShortPauseAfterBriefLinks(MainWindowServices &services) {
    services.linkTiming.network.afterBriefLink = std::chrono::milliseconds(200);
}

class AppFixture {
public:
    // `prepare` may write state files into the folder before the window
    // loads; what it returns is kept in `prepared`. `codec` names the files'
    // encoding. `adjust` may give the window more of the program's own
    // services (a sleep inhibitor) before it is built.
    explicit AppFixture(const std::function<bool(const QDir &)> &prepare = {},
                        const char *codec = GbkCodec,
                        const std::function<void(MainWindowServices &)> &adjust = {}) {
        prepared = folder.isValid() && (!prepare || prepare(QDir(folder.path())));
        MainWindowServices services;
        services.messages = &messages;
        services.clock = &clock;
        services.stateFolder = folder.path();
        services.stateFileCodec = codec;
        services.endProgram = [this] { ++ended; };
        if (adjust)
            adjust(services);
        window = std::make_unique<MainWindow>(services);
    }

    template<class T> T *child(const QString &name) const {
        T *found = window->findChild<T *>(name);
        if (!found)
            qWarning("no control named %s", qPrintable(name));
        return found;
    }

    // The window on show and in front with the keyboard focus, as the
    // operator has it; false if the window system never made it active.
    [[nodiscard]] bool showActive() {
        window->show();
        window->activateWindow();
        return waitUntilActive(window.get());
    }

    // The window's timers by name ("Rtimer", "CommandApply_3定时1000", ...).
    QTimer *timer(const char *name) const { return child<QTimer>(QString::fromUtf8(name)); }

    QString statePath(const QString &name) const { return QDir(folder.path()).filePath(name); }

    QByteArray stateFile(const QString &name) const {
        QFile file(statePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir folder;
    bool prepared = false;
    RecordingMessages messages;
    FakeClock clock;
    int ended = 0;
    std::unique_ptr<MainWindow> window;
};

// Clicks the button of that name with the left mouse button.
inline void click(AppFixture &app, const char *button) {
    QTest::mouseClick(app.child<QPushButton>(QString::fromUtf8(button)), Qt::LeftButton);
}

} // namespace tarvelo::testing
