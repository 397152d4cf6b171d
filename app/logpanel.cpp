#include "app/logpanel.h"

#include "protocol/commlog.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTextCursor>

namespace tarvelo {

namespace {

constexpr qreal AssumedRefreshRate = 60;

} // namespace

LogPanel::LogPanel(const CommLog &log, QPlainTextEdit &panel, QObject *parent)
    : QObject(parent)
    , m_panel(panel) {
    m_refresh.setSingleShot(true);
    m_refresh.setTimerType(Qt::PreciseTimer);
    connect(&m_refresh, &QTimer::timeout, this, &LogPanel::take);
    connect(&log, &CommLog::appended, this, &LogPanel::append);
    connect(&log, &CommLog::emptied, this, &LogPanel::empty);
    // The window paints what changed on an update request.
    m_panel.window()->installEventFilter(this);
}

bool LogPanel::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::UpdateRequest && watched == m_panel.window() &&
        m_refresh.isActive())
        take();
    return false;
}

void LogPanel::append(const QString &entry) {
    m_waiting += QString(entry).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    takeSoon();
}

void LogPanel::empty() {
    m_emptied = true;
    m_waiting.clear();
    takeSoon();
}

// As soon as the event loop is back when the panel took nothing within the
// last refresh, else at the refresh's end; before any paint in either case.
// A frame that is sent is on its way before its entry is laid out.
void LogPanel::takeSoon() {
    if (m_refresh.isActive())
        return;
    const qint64 since = m_sinceTaken.isValid() ? m_sinceTaken.elapsed() : refreshMs();
    m_refresh.start(int(qMax<qint64>(0, refreshMs() - since)));
}

void LogPanel::take() {
    m_refresh.stop();
    m_sinceTaken.start();
    if (std::exchange(m_emptied, false))
        m_panel.clear();
    if (m_waiting.isEmpty())
        return;
    QTextCursor end(m_panel.document());
    end.movePosition(QTextCursor::End);
    end.insertText(std::exchange(m_waiting, QString()));
    m_panel.verticalScrollBar()->setValue(m_panel.verticalScrollBar()->maximum());
}

int LogPanel::refreshMs() const {
    const QScreen *screen = m_panel.screen();
    const qreal rate =
        screen && screen->refreshRate() > 1 ? screen->refreshRate() : AssumedRefreshRate;
    return qMax(1, qRound(1000 / rate));
}

} // namespace tarvelo
