/*
 * Stacks the head's picture, the endpoint list and the log in one window. It asks the simulator
 * for nothing after construction: the signals connected at the end drive both the repainting and
 * the log.
 */
#include "tools/sim/simwindow.h"

#include "tools/sim/headview.h"
#include "tools/sim/simulator.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace tarvelo::sim {

namespace {

// Each log line is one text block, so the 201st pushes out the oldest and a long run does not grow
// the log without end.
constexpr int KeptLines = 200;

} // namespace

SimWindow::SimWindow(Simulator &simulator, const QStringList &endpoints, QWidget *parent)
    : QWidget(parent)
    , m_view(new HeadView(simulator.model(), this))
    , m_frames(new QPlainTextEdit(this)) {
    setWindowTitle(QStringLiteral("tarvelo-sim  设备地址 %1").arg(simulator.address()));
    auto *where = new QLabel(endpoints.join(QStringLiteral("    ")), this);
    where->setTextInteractionFlags(Qt::TextSelectableByMouse);
    where->setVisible(!endpoints.isEmpty());
    m_frames->setReadOnly(true);
    m_frames->setMaximumBlockCount(KeptLines);
    m_frames->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_frames->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_frames->setPlaceholderText(QStringLiteral("等待命令帧……"));

    auto *layout = new QVBoxLayout(this);
    // Spare height is shared 3 to 2 between picture and log; the label has no stretch.
    layout->addWidget(m_view, 3);
    layout->addWidget(where);
    layout->addWidget(m_frames, 2);
    resize(640, 480);

    // update() has several overloads, and qOverload<>() picks the one without arguments. It only
    // schedules a repaint, so signals in quick succession can share one.
    connect(&simulator, &Simulator::advanced, m_view, qOverload<>(&QWidget::update));
    connect(&simulator, &Simulator::logLine, this, &SimWindow::appendLine);
}

void SimWindow::appendLine(const QString &line) {
    m_frames->appendPlainText(line);
}

} // namespace tarvelo::sim
