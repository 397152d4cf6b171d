#include "protocol/commlog.h"

namespace tarvelo {

namespace {
const QString LineEnd = QStringLiteral("\r\n");
}

void CommLog::appendEntry(const QString &label, const QString &content) {
    const qsizetype entrySize = 2 * LineEnd.size() + label.size() + content.size();
    // The entry that reaches the limit goes with the rest, so at most
    // Limit - 1 characters are ever shown between entries.
    if (m_text.size() + entrySize >= Limit) {
        m_text.clear();
        emit emptied();
    } else {
        const QString entry = LineEnd + label + content + LineEnd;
        m_text += entry;
        emit appended(entry);
    }
    emit textChanged(m_text);
}

void CommLog::appendNotice(const QString &label, const QString &content) {
    if (contentRoom(label) < content.size()) {
        m_text.clear();
        emit emptied();
    }
    appendEntry(label, content);
}

qsizetype CommLog::contentRoom(const QString &label) const {
    return roomInEmptyLog(label) - m_text.size();
}

qsizetype CommLog::roomInEmptyLog(const QString &label) {
    return Limit - 1 - label.size() - 2 * LineEnd.size();
}

void CommLog::LogSentFrame(const Frame &frame) {
    appendEntry(SentLabel, ByteText(frame));
}

void CommLog::clear() {
    m_text.clear();
    emit emptied();
    emit textChanged(m_text);
}

} // namespace tarvelo
