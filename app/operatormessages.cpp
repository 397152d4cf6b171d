#include "app/operatormessages.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>

namespace tarvelo {

namespace {

// The text box the operator types into through the focus widget: a text
// box, or the edit line of an editable list.
QLineEdit *TypingBox(QWidget *focus) {
    if (auto *box = qobject_cast<QLineEdit *>(focus))
        return box;
    if (auto *list = qobject_cast<QComboBox *>(focus))
        return list->lineEdit();
    return nullptr;
}

// A text box's caret and selection, to be put back as they were.
class Caret {
public:
    explicit Caret(QLineEdit *box)
        : m_box(box) {
        if (!box)
            return;
        m_position = box->cursorPosition();
        m_start = box->selectionStart();
        m_length = box->selectionLength();
    }

    void restore() const {
        if (!m_box)
            return;
        if (m_length <= 0)
            m_box->setCursorPosition(m_position);
        else if (m_position == m_start) // selected backwards: the caret at its start
            m_box->setSelection(m_start + m_length, -m_length);
        else
            m_box->setSelection(m_start, m_length);
    }

private:
    QPointer<QLineEdit> m_box;
    int m_position = 0;
    int m_start = -1;
    int m_length = 0;
};

} // namespace

void MessageBoxMessages::show(QWidget *owner, const QString &text) {
    // Where the operator was: the window in front, the widget with the
    // focus and, in a text box, the caret and the selection.
    const QPointer<QWidget> activeWindow = QApplication::activeWindow();
    const QPointer<QWidget> focus = QApplication::focusWidget();
    const Caret caret(TypingBox(focus));
    {
        QMessageBox box(QMessageBox::Information, Title, text, QMessageBox::Ok,
                        owner ? owner->window() : nullptr);
        box.exec();
    }
    // Closing the box hands the activation to the window system, which may
    // bring any window of the program forward; take the operator's back.
    QWidget *back = focus ? focus->window() : activeWindow.data();
    if (!back || !back->isVisible())
        return;
    back->raise();
    back->activateWindow();
    if (focus && focus->isVisible())
        focus->setFocus(Qt::OtherFocusReason);
    caret.restore();
}

} // namespace tarvelo
