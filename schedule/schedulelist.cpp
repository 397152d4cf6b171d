#include "schedulelist.h"

#include "widgets/fonts.h"

namespace tarvelo {

ScheduleList::ScheduleList(QWidget *parent)
    : QListView(parent) {
    setObjectName(QStringLiteral("定时配置"));
    setFont(Fonts::SongTi(10.5, true));
    connect(this, &QListView::doubleClicked, this,
            [this](const QModelIndex &index) { emit rowDoubleClicked(index.row()); });
}

} // namespace tarvelo
