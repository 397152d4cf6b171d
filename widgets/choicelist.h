#pragma once

#include <QComboBox>

namespace tarvelo {

// An editable drop-down list that tells a choice from typing. `chosen`
// comes when an entry is picked in the open list, stepped to with the arrow
// or page keys, or turned to with the wheel while the list has the focus.
// Typing never chooses: whatever ends the typing (Return, Tab, a click
// elsewhere, the list opening), a typed text stays a text, even one that
// names an entry. The wheel turns the list only while it has the focus, so
// scrolling across a window changes none of its lists.
class ChoiceList : public QComboBox {
    Q_OBJECT
public:
    explicit ChoiceList(QWidget *parent = nullptr);

signals:
    void chosen(int index);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    // While the typed text is being finished, QComboBox reports a text that
    // matches an entry as activated; that is no choice.
    bool m_typingEnds = false;
};

} // namespace tarvelo
