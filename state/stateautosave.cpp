#include "state/stateautosave.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAutosave, "tarvelo.autosave", QtWarningMsg)

namespace tarvelo {

StateAutosave::StateAutosave(QList<File> files, QObject *parent)
    : QObject(parent)
    , m_files(std::move(files))
    , m_timer(this) {
    m_timer.setObjectName(QStringLiteral("stateAutosave"));
    m_timer.setSingleShot(true);
    m_timer.setInterval(Delay);
    connect(&m_timer, &QTimer::timeout, this, &StateAutosave::saveChangedFiles);
    takeAsSaved();
}

void StateAutosave::changed() {
    // Not restarted by each change: a steady stream of them still gets
    // written soon.
    if (!m_stopped && !m_timer.isActive())
        m_timer.start();
}

void StateAutosave::takeAsSaved() {
    m_timer.stop();
    m_saved.clear();
    for (const File &file : std::as_const(m_files))
        m_saved << file.content();
}

void StateAutosave::stop() {
    m_stopped = true;
    m_timer.stop();
}

void StateAutosave::saveChangedFiles() {
    if (m_stopped)
        return;
    for (qsizetype i = 0; i < m_files.size(); ++i) {
        QStringList content = m_files[i].content();
        if (content == m_saved[i])
            continue;
        // A file that could not be written is tried again at the next
        // change and at the exit, which tells the operator.
        if (m_files[i].save())
            m_saved[i] = std::move(content);
        else
            qCWarning(lcAutosave).noquote()
                << m_files[i].name << "could not be written; tried again at the next change";
    }
}

} // namespace tarvelo
