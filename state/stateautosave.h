#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>

namespace tarvelo {

// Writes each state file a moment after its content changes, so that an end
// nobody saw coming (a crash, a power cut, a display that goes away) loses
// no more than that moment of work. A file whose content did not change is
// left alone; changes in quick succession (an address typed key by key) are
// written together, at most Delay after the first of them.
class StateAutosave : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds Delay{1000};

    struct File {
        QString name;                         // for the log
        std::function<QStringList()> content; // what the file would hold now
        std::function<bool()> save;           // writes it; false if it could not
    };

    explicit StateAutosave(QList<File> files, QObject *parent = nullptr);

    // Something the files hold may have changed.
    void changed();
    // The files hold their content as it is now: just read, or just written.
    void takeAsSaved();
    // Nothing is written from now on; the exit writes by itself.
    void stop();

    // The pause before the write: "stateAutosave".
    QTimer *timer() { return &m_timer; }

private:
    void saveChangedFiles();

    QList<File> m_files;
    QList<QStringList> m_saved; // each file's content as last read or written
    QTimer m_timer;
    bool m_stopped = false;
};

} // namespace tarvelo
