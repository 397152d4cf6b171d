#include "operatormessages.h"

#include <QMessageBox>

namespace tarvelo {

void MessageBoxMessages::show(QWidget *parent, const QString &text) {
    QMessageBox box(QMessageBox::Information, Title, text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace tarvelo
