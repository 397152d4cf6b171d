#pragma once

#include <QWidget>

class QPlainTextEdit;

namespace tarvelo::sim {

class HeadView;
class Simulator;

// The picture of the head above the most recent log lines.
class SimWindow : public QWidget {
    Q_OBJECT

public:
    SimWindow(Simulator &simulator, const QStringList &endpoints, QWidget *parent = nullptr);

private:
    void appendLine(const QString &line);

    HeadView *m_view;
    QPlainTextEdit *m_frames;
};

} // namespace tarvelo::sim
