#pragma once

#include "session/loginstart.h"

#include <QObject>
#include <QString>

#include <functional>

class QCheckBox;

namespace tarvelo {

// 登录时启动: the box shows whether this copy starts when the operator logs
// in, as the session's entry stands when the window opens, and the
// operator's click or Space writes or removes the entry. An entry that
// cannot be changed puts the box back and names its place in a message.
class LoginStartChoice : public QObject {
    Q_OBJECT
public:
    LoginStartChoice(QCheckBox *box, const LoginStart &start,
                     std::function<void(const QString &)> message, QObject *parent = nullptr);

private:
    void chosen(bool on);

    QCheckBox *m_box;
    LoginStart m_start;
    std::function<void(const QString &)> m_message;
};

} // namespace tarvelo
