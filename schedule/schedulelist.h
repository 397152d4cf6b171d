#pragma once

#include <QListWidget>

#include <functional>

namespace tarvelo {

// 定时配置: the 99 schedule rows with a check box each, in index order.
class ScheduleList : public QListWidget {
    Q_OBJECT
public:
    explicit ScheduleList(QWidget *parent = nullptr); // 99 initial rows, unticked

    QString rowText(int row) const;
    void setRowText(int row, const QString &text); // check mark unchanged
    bool isTicked(int row) const;
    void setTicked(int row, bool ticked); // text unchanged
    QStringList rowTexts() const;
    QList<bool> ticks() const;

    // The editor's OK: insert the text as a new row at N, run afterInsert
    // (the editor's StoreEditorTimes, if given), tick row N, remove row N + 1
    // (the old row). Other rows keep texts and marks. Nothing for a row
    // outside the list.
    void replaceRow(int row, const QString &text, const std::function<void()> &afterInsert = {});

signals:
    // A row was double-clicked (its index).
    void rowDoubleClicked(int row);
};

} // namespace tarvelo
