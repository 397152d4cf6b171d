/*
 * Keeps a check box in step with the login start entry, which is read at construction, changed on
 * a click and read again if the change fails.
 */
#include "app/loginstartchoice.h"

#include <QCheckBox>
#include <QSignalBlocker>

namespace tarvelo {

LoginStartChoice::LoginStartChoice(QCheckBox *box, const LoginStart &start,
                                   std::function<void(const QString &)> message, QObject *parent)
    : QObject(parent)
    , m_box(box)
    , m_start(start)
    , m_message(std::move(message)) {
    m_box->setChecked(m_start.isOn());
    // The operator's own click or Space only, never the program's setting.
    connect(m_box, &QCheckBox::clicked, this, &LoginStartChoice::chosen);
}

void LoginStartChoice::chosen(bool on) {
    const std::optional<QString> failedAt = m_start.setOn(on);
    if (!failedAt)
        return;
    // Read back instead of set to !on, so the box shows the entry's actual state. setChecked emits
    // no clicked, so chosen is not entered again.
    m_box->setChecked(m_start.isOn());
    m_message(
        (on ? QStringLiteral("无法设置登录时启动：") : QStringLiteral("无法取消登录时启动：")) +
        *failedAt);
}

} // namespace tarvelo
