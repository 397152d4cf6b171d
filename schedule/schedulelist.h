#pragma once

#include <QListView>

namespace tarvelo {

// 定时配置: the schedule's rows with a check box each, in index order; a
// view of the schedule (ScheduleModel), whose rows the operator ticks and
// clears here directly.
class ScheduleList : public QListView {
    Q_OBJECT
public:
    explicit ScheduleList(QWidget *parent = nullptr);

signals:
    // A row was double-clicked, or Return (Enter) pressed on the current
    // row: its index.
    void rowDoubleClicked(int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace tarvelo
