// Loaded into a measured process with LD_PRELOAD: reports the moment its
// first window is shown, the same way for the program and for its floor, so
// that neither needs code of its own for it.
//
// When the application object is built, an event filter is put on it. At the
// first expose event of a window that is exposed, the filter writes
// "first expose" to the logging category tarvelo.bench.expose, lets the
// window handle the event (that paints the first frame and hands it to the
// platform), writes "first frame", and takes itself off. The lines carry the
// time through QT_MESSAGE_PATTERN; the category is off unless switched on.
//
// For a profiler's look at the start alone: with TARVELO_BENCH_END_AT_FIRST_FRAME
// set, the process ends right after the first frame (through _exit, so that
// no clean-up is counted), and the profiler writes what it gathered so far.

#include <QCoreApplication>
#include <QEvent>
#include <QLoggingCategory>
#include <QWindow>

#include <unistd.h>

Q_LOGGING_CATEGORY(lcExpose, "tarvelo.bench.expose", QtWarningMsg)

namespace {

class FirstExposeFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override {
        if (m_done || event->type() != QEvent::Expose || !receiver->isWindowType() ||
            !static_cast<QWindow *>(receiver)->isExposed())
            return false;
        m_done = true;
        qCDebug(lcExpose) << "first expose";
        // What the application would do next for this event: the window's
        // own handler. Nothing else filters a window's expose events.
        receiver->event(event);
        qCDebug(lcExpose) << "first frame";
        if (qEnvironmentVariableIsSet("TARVELO_BENCH_END_AT_FIRST_FRAME"))
            _exit(0);
        deleteLater();
        return true;
    }

private:
    bool m_done = false;
};

void InstallFirstExposeFilter() {
    QCoreApplication *app = QCoreApplication::instance();
    app->installEventFilter(new FirstExposeFilter(app));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallFirstExposeFilter)
