#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <array>

namespace tarvelo {

class ScheduleModel;

// Form2, the window that edits one schedule row. Each edit starts from the
// row's own text: its times, its mode and its name. The window writes into
// the schedule and keeps nothing of it.
class ScheduleEditor : public QWidget {
    Q_OBJECT
public:
    explicit ScheduleEditor(ScheduleModel &schedule, QWidget *parent = nullptr);

    const QString &Yundongmoshi() const { return m_mode; }
    QString onTimeText() const;  // 开_00
    QString offTimeText() const; // 关_00

    // Fills the window from row N's text (its times, its mode, its name in
    // LblRow) and shows it.
    void editRow(int row);
    // Shows the window, not modal, and brings it forward, with the keyboard
    // in 开 and its text selected, so that what is typed replaces it.
    void showEditor();
    // Kai_N and Guan_N from the two boxes; nothing for N outside 0 .. 98.
    void StoreEditorTimes(int row);
    // The edit into row N: its text from the boxes and the mode, the row
    // ticked, and its armed times.
    void writeRow(int row);

    QCheckBox *modeBox(int code); // Check1 .. Check10 for codes 0 .. 9; else null

signals:
    // 退出配置 was pressed (a click, Return anywhere in the window) with
    // both times readable; the window has been hidden already. The receiver
    // names the row to write (writeRow).
    void confirmed();
    // A warning for the operator (a time that can never fire); the window
    // shows no message box itself. The receiver may show a modal box: the
    // focus goes back into the time box once it returns.
    void message(const QString &text);

protected:
    // The title bar's close, and Escape: hides the window and puts the
    // controls back to their first state; armed times and Yundongmoshi stay.
    // Return presses 确定.
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // The time boxes are checked when the focus leaves them.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildTimeFrame();
    void buildModeFrame();
    void chooseMode(int code, bool ticked);
    void showMode(int code);
    void confirm();
    // The operator is done with the box: a plain time of day is written out
    // in full (hh:mm:ss); any other text draws the warning and gets the
    // focus back. True when the box holds a time the clock shows.
    bool finishTimeBox(QLineEdit *box);
    void finishOnceReleased(QLineEdit *box);
    void resetControls();
    void setTimes(const QString &onTime, const QString &offTime);

    ScheduleModel &m_schedule;
    QString m_mode;
    QLineEdit *m_onTime = nullptr;
    QLineEdit *m_offTime = nullptr;
    std::array<QCheckBox *, 10> m_modeBoxes{};
    QPushButton *m_okButton = nullptr;
    QLabel *m_rowName = nullptr;
    bool m_placed = false; // centred since it was last closed
};

} // namespace tarvelo
