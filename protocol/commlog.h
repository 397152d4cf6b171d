#pragma once

#include "protocol/frame.h"

#include <QObject>
#include <QString>

namespace tarvelo {

// The running record of the traffic with the device. Each entry is CR LF,
// a label, the content and CR LF; once the text reaches 512 characters it is
// emptied, the entry that got it there included.
class CommLog : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype Limit = 512;

    static inline const QString SentLabel = QStringLiteral("-->发送：");
    static inline const QString PanLabel = QStringLiteral("<--水平角度：");
    static inline const QString TiltLabel = QStringLiteral("<--垂直角度：");
    static inline const QString ReceivedLabel = QStringLiteral("<--接收：");
    // A link lost by itself, and the same link rebuilt.
    static inline const QString LinkLostLabel = QStringLiteral("==连接中断：");
    static inline const QString LinkRestoredLabel = QStringLiteral("==连接恢复：");

    using QObject::QObject;

    const QString &text() const { return m_text; }
    // The longest content an entry with this label can have and still be
    // kept; below 0 when none can.
    qsizetype contentRoom(const QString &label) const;
    // The same in an empty log.
    static qsizetype roomInEmptyLog(const QString &label);

    void appendEntry(const QString &label, const QString &content);
    // A notice for the operator (a link lost or back, a file kept): where it
    // would reach the limit and vanish with the rest, the log is emptied
    // first, so the notice stays in sight.
    void appendNotice(const QString &label, const QString &content);
    void LogSentFrame(const Frame &frame);
    void clear();

signals:
    void textChanged(const QString &text);
    // The same changes in their pieces, for a view that keeps what it shows
    // and adds to it: an entry added at the end (as the text holds it, with
    // CR LF), or the text emptied.
    void appended(const QString &entry);
    void emptied();

private:
    QString m_text;
};

} // namespace tarvelo
