#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class QPlainTextEdit;

namespace tarvelo {

class CommLog;

// The log panel as a view of the log, its end in view. What the log adds
// is added to what the panel holds, so an entry costs the layout of its own
// lines, not of the whole text, and the panel scrolls by what came in.
//
// The panel takes the log's changes once the event loop is back, and at
// most once in TakePaceMs: a change that comes within that time of the last
// one taken waits for its end, with any others that come meanwhile. A change
// after a quiet spell (a press, a query's answer) shows at once; a flood of
// replies costs a layout and a paint every TakePaceMs rather than one a
// reply, and a frame that is sent is on its way before the panel lays out
// its entry. Changes that keep coming for StreamAfterMs, never a pace apart,
// are a stream (a head that answers without a pause), and the panel then
// takes them once in StreamPaceMs, until a pace passes without one.
// Whenever the window is about to be painted, the panel takes what waits
// first: what is painted is the log's text of that moment.
class LogPanel : public QObject {
    Q_OBJECT
public:
    // A tenth of a second: a change shown within it reads as immediate, and
    // a flood at the line rate costs ten layouts and paints a second.
    static constexpr int TakePaceMs = 100;
    // A stream fills the log and empties it several times a second, faster
    // than anyone reads it; a quarter of a second keeps it moving at a
    // fraction of the cost.
    static constexpr int StreamAfterMs = 1000;
    static constexpr int StreamPaceMs = 250;

    LogPanel(const CommLog &log, QPlainTextEdit &panel, QObject *parent = nullptr);

    // The wait before the next take: "logPanelPace". Not the window's: a
    // notice given as the program ends is still shown.
    const QTimer *paceTimer() const { return &m_pace; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void append(const QString &entry);
    void empty();
    void takeSoon();
    void take();

    QPlainTextEdit &m_panel;
    QString m_waiting;      // entries not taken yet, with LF line ends
    bool m_emptied = false; // the log was emptied since the panel last took its changes
    QElapsedTimer m_sinceTaken;
    QElapsedTimer m_streamSince; // valid while changes come less than a pace apart
    QTimer m_pace;
};

} // namespace tarvelo
