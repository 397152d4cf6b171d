#pragma once

#include <QListView>

namespace tarvelo {

// 定时配置: the schedule's rows with a check box each, in index order; a
// view of the schedule (ScheduleModel), whose rows the operator ticks and
// clears here directly.
//
// Rows are one line each. While every row fits across the list, the rows
// are laid out from the first row's size instead of each being measured
// (99 texts laid out at every start); a row that may not fit (a long line
// read from a file) has all rows measured, so that it scrolls into view.
class ScheduleList : public QListView {
    Q_OBJECT
public:
    explicit ScheduleList(QWidget *parent = nullptr);

    void doItemsLayout() override;

signals:
    // A row was double-clicked, or Return (Enter) pressed on the current
    // row: its index.
    void rowDoubleClicked(int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles) override;

private:
    bool rowsFitAcross(int first, int last) const;
};

} // namespace tarvelo
