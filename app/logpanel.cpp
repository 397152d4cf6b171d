#include "app/logpanel.h"

#include "protocol/commlog.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

namespace tarvelo {

LogPanel::LogPanel(const CommLog &log, QPlainTextEdit &panel, QObject *parent)
    : QObject(parent)
    , m_panel(panel) {
    m_pace.setObjectName(QStringLiteral("logPanelPace"));
    m_pace.setSingleShot(true);
    m_pace.setTimerType(Qt::PreciseTimer);
    connect(&m_pace, &QTimer::timeout, this, &LogPanel::take);
    connect(&log, &CommLog::appended, this, &LogPanel::append);
    connect(&log, &CommLog::emptied, this, &LogPanel::empty);
    // The window paints what changed on an update request.
    m_panel.window()->installEventFilter(this);
}

bool LogPanel::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::UpdateRequest && watched == m_panel.window() && m_pace.isActive())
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
// last TakePaceMs, else at the end of the pace; before any paint in either
// case. A frame that is sent is on its way before its entry is laid out.
void LogPanel::takeSoon() {
    if (m_pace.isActive())
        return;
    const qint64 since = m_sinceTaken.isValid() ? m_sinceTaken.elapsed() : TakePaceMs;
    if (since >= TakePaceMs)
        m_streamSince.invalidate();
    else if (!m_streamSince.isValid())
        m_streamSince.start();
    const int pace = m_streamSince.isValid() && m_streamSince.elapsed() >= StreamAfterMs
                         ? StreamPaceMs
                         : TakePaceMs;
    m_pace.start(int(qMax<qint64>(0, pace - since)));
}

void LogPanel::take() {
    m_pace.stop();
    m_sinceTaken.start();
    const bool emptied = std::exchange(m_emptied, false);
    if (!emptied && m_waiting.isEmpty())
        return;
    // The whole text area is painted anew with what came: scrolling it to
    // the end while it is updated would lay out, for the scroll's distance,
    // every line it passes over and shift the picture that is then painted
    // over. With its updates held, only the lines that are shown are laid
    // out, once.
    QWidget *area = m_panel.viewport();
    area->setUpdatesEnabled(false);
    if (emptied)
        m_panel.clear();
    if (!m_waiting.isEmpty()) {
        QTextCursor end(m_panel.document());
        end.movePosition(QTextCursor::End);
        end.insertText(std::exchange(m_waiting, QString()));
    }
    m_panel.verticalScrollBar()->setValue(m_panel.verticalScrollBar()->maximum());
    area->setUpdatesEnabled(true);
}

} // namespace tarvelo
