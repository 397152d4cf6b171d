#include "widgets/choicelist.h"

#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QWheelEvent>

namespace tarvelo {

ChoiceList::ChoiceList(QWidget *parent)
    : QComboBox(parent) {
    // Not Qt::WheelFocus: a wheel passing over the list must not take the
    // focus and then turn it.
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (!m_typingEnds)
            emit chosen(index);
    });
}

void ChoiceList::keyPressEvent(QKeyEvent *event) {
    const bool endsTyping = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const QScopedValueRollback typing(m_typingEnds, m_typingEnds || endsTyping);
    QComboBox::keyPressEvent(event);
}

void ChoiceList::focusOutEvent(QFocusEvent *event) {
    const QScopedValueRollback typing(m_typingEnds, true);
    QComboBox::focusOutEvent(event);
}

void ChoiceList::wheelEvent(QWheelEvent *event) {
    if (!hasFocus()) {
        event->ignore(); // for the widgets below it, as if the list were not there
        return;
    }
    QComboBox::wheelEvent(event);
}

} // namespace tarvelo
