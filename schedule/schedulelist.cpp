#include "schedulelist.h"

#include "schedulemodel.h"

#include "widgets/fonts.h"

namespace tarvelo {

namespace {

QListWidgetItem *NewRowItem(const QString &text) {
    auto *item = new QListWidgetItem(text);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    return item;
}

} // namespace

ScheduleList::ScheduleList(QWidget *parent)
    : QListWidget(parent) {
    setObjectName(QStringLiteral("定时配置"));
    setFont(Fonts::SongTi(10.5, true));
    for (int row = 0; row < ScheduleRowCount; ++row)
        addItem(NewRowItem(InitialRowText(row)));
    connect(this, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { emit rowDoubleClicked(this->row(item)); });
}

QString ScheduleList::rowText(int row) const {
    const QListWidgetItem *it = item(row);
    return it ? it->text() : QString();
}

void ScheduleList::setRowText(int row, const QString &text) {
    if (QListWidgetItem *it = item(row))
        it->setText(text);
}

bool ScheduleList::isTicked(int row) const {
    const QListWidgetItem *it = item(row);
    return it && it->checkState() == Qt::Checked;
}

void ScheduleList::setTicked(int row, bool ticked) {
    if (QListWidgetItem *it = item(row))
        it->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

QStringList ScheduleList::rowTexts() const {
    QStringList texts;
    for (int row = 0; row < count(); ++row)
        texts.append(rowText(row));
    return texts;
}

QList<bool> ScheduleList::ticks() const {
    QList<bool> marks;
    for (int row = 0; row < count(); ++row)
        marks.append(isTicked(row));
    return marks;
}

void ScheduleList::replaceRow(int row, const QString &text,
                              const std::function<void()> &afterInsert) {
    if (row < 0 || row >= count())
        return;
    insertItem(row, NewRowItem(text));
    if (afterInsert)
        afterInsert();
    setTicked(row, true);
    delete takeItem(row + 1);
}

} // namespace tarvelo
