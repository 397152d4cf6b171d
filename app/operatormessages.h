#pragma once

#include <QString>

class QWidget;

namespace tarvelo {

// Every message to the operator goes through here: a modal box titled
// "提示信息" with one OK button. Tests install their own to record the
// texts without blocking.
class OperatorMessages {
public:
    static inline const QString Title = QStringLiteral("提示信息");

    virtual ~OperatorMessages() = default;
    // `owner` is the widget that raises the message; the box belongs to its
    // window. Returns when the operator has closed the message, with the
    // window, the focus and the caret back where they were before it, so
    // that typing goes on where it was.
    virtual void show(QWidget *owner, const QString &text) = 0;
};

class MessageBoxMessages : public OperatorMessages {
public:
    void show(QWidget *owner, const QString &text) override;
};

} // namespace tarvelo
