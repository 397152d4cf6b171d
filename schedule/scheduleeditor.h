#pragma once

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <array>

namespace tarvelo {

class ScheduleModel;

// Form2, the window that edits one schedule row. It writes into the
// schedule and keeps nothing of it; only the mode chosen last outlives the
// window's controls, which a close resets.
class ScheduleEditor : public QWidget {
    Q_OBJECT
public:
    explicit ScheduleEditor(ScheduleModel &schedule, QWidget *parent = nullptr);

    const QString &Yundongmoshi() const { return m_mode; }
    QString onTimeText() const;  // 开_00
    QString offTimeText() const; // 关_00

    // Shows the window, not modal, and brings it forward.
    void showEditor();
    // Kai_N and Guan_N from the two boxes; nothing for N outside 0 .. 98.
    void StoreEditorTimes(int row);
    // The edit into row N: its text from the boxes and the mode, the row
    // ticked, and its armed times.
    void writeRow(int row);

    QCheckBox *modeBox(int code); // Check1 .. Check10 for codes 0 .. 9; else null

signals:
    // 退出配置 was clicked; the window has been hidden already. The
    // receiver names the row to write (writeRow).
    void confirmed();
    // A warning for the operator (an unreadable time); the window shows no
    // message box itself.
    void message(const QString &text);

protected:
    // The title bar's close: hides the window and puts the controls back to
    // their first state; armed times and Yundongmoshi stay.
    void closeEvent(QCloseEvent *event) override;

private:
    void buildTimeFrame();
    void buildModeFrame();
    void chooseMode(int code, bool ticked);
    void checkTimeText(const QString &text);
    void resetControls();

    ScheduleModel &m_schedule;
    QString m_mode;
    QLineEdit *m_onTime = nullptr;
    QLineEdit *m_offTime = nullptr;
    std::array<QCheckBox *, 10> m_modeBoxes{};
    QPushButton *m_okButton = nullptr;
    bool m_placed = false; // centred since it was last closed
};

} // namespace tarvelo
