#pragma once

// The simulated head as a real process, and what it prints about each frame.

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

namespace tarvelo::testing {

class SimProcess {
public:
    explicit SimProcess(const QStringList &arguments) {
        m_process.setProgram(QStringLiteral(TARVELO_SIM_PATH));
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        m_process.waitForStarted(5000);
    }
    ~SimProcess() {
        m_process.kill();
        m_process.waitForFinished(3000);
    }

    // The first line that matches, waiting for it while the event loop runs.
    QString waitForLine(const QString &pattern, int timeoutMs = 5000) {
        const QRegularExpression re(pattern);
        QDeadlineTimer deadline(timeoutMs);
        while (true) {
            for (qsizetype i = m_seen; i < m_lines.size(); ++i) {
                if (re.match(m_lines[i]).hasMatch()) {
                    m_seen = i + 1;
                    return m_lines[i];
                }
            }
            if (deadline.hasExpired())
                return {};
            QCoreApplication::processEvents();
            m_process.waitForReadyRead(10);
            while (m_process.canReadLine())
                m_lines << QString::fromUtf8(m_process.readLine()).trimmed();
        }
    }

    // Lines matching the pattern printed from now on, within the time.
    int countLines(const QString &pattern, int ms) {
        int count = 0;
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired())
            if (!waitForLine(pattern, int(qMax<qint64>(1, deadline.remainingTime()))).isEmpty())
                ++count;
        return count;
    }

    // How many matching lines come, up to `wanted`, then a short look for
    // any beyond it.
    int countLinesUpTo(const QString &pattern, int wanted, int timeoutMs = 5000) {
        int count = 0;
        while (count < wanted && !waitForLine(pattern, timeoutMs).isEmpty())
            ++count;
        return count + countLines(pattern, 100);
    }

    QStringList lines() const { return m_lines; }

private:
    QProcess m_process;
    QStringList m_lines;
    qsizetype m_seen = 0;
};

} // namespace tarvelo::testing
