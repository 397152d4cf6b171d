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
    // Returns when the operator has closed the message.
    virtual void show(QWidget *parent, const QString &text) = 0;
};

class MessageBoxMessages : public OperatorMessages {
public:
    void show(QWidget *parent, const QString &text) override;
};

} // namespace tarvelo
