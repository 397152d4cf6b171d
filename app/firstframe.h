#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class QWidget;

namespace tarvelo {

// What the window does not need in order to be shown waits until its first
// frame is out: right after its first paint, or a while after it was shown
// if it is not painted (shown minimised). Once, at the next turn of the
// event loop, on a timer of the window's, so that leaving the program
// stops it with the window's others.
class FirstFrame : public QObject {
    Q_OBJECT
public:
    // A window that was shown but is not painted goes on this late.
    static constexpr int AfterShowMs = 1000;

    // `work` runs only while `context` is there.
    static void Then(QWidget *window, QObject *context, std::function<void()> work);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FirstFrame(QWidget *window, QObject *context, std::function<void()> work);
    void run();

    QPointer<QObject> m_context;
    std::function<void()> m_work;
    QTimer m_timer;
};

} // namespace tarvelo
