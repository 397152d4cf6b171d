/*
 * Runs a piece of work once after a window's first paint or a fallback delay, in an object that
 * deletes itself afterwards.
 */
#include "app/firstframe.h"

#include <QEvent>
#include <QWidget>

namespace tarvelo {

FirstFrame::FirstFrame(QWidget *window, QObject *context, std::function<void()> work)
    : QObject(window)
    , m_context(context)
    , m_work(std::move(work))
    , m_timer(this) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &FirstFrame::run);
    window->installEventFilter(this);
}

void FirstFrame::Then(QWidget *window, QObject *context, std::function<void()> work) {
    new FirstFrame(window, context, std::move(work));
}

bool FirstFrame::eventFilter(QObject *watched, QEvent *event) {
    if (watched != parent())
        return false;
    if (event->type() == QEvent::Show && !m_timer.isActive()) {
        m_timer.start(AfterShowMs);
    } else if (event->type() == QEvent::Paint) {
        watched->removeEventFilter(this);
        // The filter runs before the window paints, so the work waits for the event loop; start(0)
        // also replaces a running AfterShowMs wait.
        m_timer.start(0);
    }
    return false;
}

void FirstFrame::run() {
    parent()->removeEventFilter(this);
    // Deletion is deferred, so m_work is still valid while it runs.
    deleteLater();
    if (m_context)
        m_work();
}

} // namespace tarvelo
