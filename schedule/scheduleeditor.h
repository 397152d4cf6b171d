#pragma once

#include "armedtimes.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <array>

namespace tarvelo {

// Form2, the window that edits one schedule row. It owns the armed times of
// all rows; they outlive the window's controls, which a close resets.
class ScheduleEditor : public QWidget {
    Q_OBJECT
public:
    explicit ScheduleEditor(QWidget *parent = nullptr);

    ArmedTimes &armedTimes() { return m_armed; }
    const QString &Yundongmoshi() const { return m_mode; }
    QString onTimeText() const;  // 开_00
    QString offTimeText() const; // 关_00

    // Shows the window, not modal, and brings it forward.
    void showEditor();
    // Kai_N and Guan_N from the two boxes; nothing for N outside 0 .. 98.
    void StoreEditorTimes(int row);

    QCheckBox *modeBox(int code); // Check1 .. Check10 for codes 0 .. 9

signals:
    // 退出配置 was clicked; the window has been hidden already.
    void confirmed();
    void message(const QString &text);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    ArmedTimes m_armed;
    QString m_mode;
    // controls ...
};

} // namespace tarvelo
