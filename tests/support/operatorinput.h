#pragma once

// The operator's hands on a window: a click into a field, keys typed into
// whatever has the keyboard focus, a paste, a choice in an open list, the
// mouse wheel over a widget. Each says whether it reached what it was
// meant for, so that a test knows the focus path really ran. The window
// must be on show and active (AppFixture::showActive).

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>

namespace tarvelo::testing {

// Where the text of a field is: a list's edit line, or the box itself.
inline QWidget *textPart(QWidget *field) {
    if (auto *list = qobject_cast<QComboBox *>(field); list && list->lineEdit())
        return list->lineEdit();
    return field;
}

// A click into the field's text; true if the field then has the focus.
[[nodiscard]] inline bool clickInto(QWidget *field) {
    QWidget *part = textPart(field);
    QTest::mouseClick(part, Qt::LeftButton, {}, part->rect().center());
    return QApplication::focusWidget() == field;
}

// A key to whatever has the focus, as the keyboard sends it.
[[nodiscard]] inline bool pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return false;
    QTest::keyClick(focus, key, modifiers);
    return true;
}

// The keys of `text` one by one, `delayMs` apart, each to whatever has the
// focus when it is pressed (a message box in between may have moved it).
[[nodiscard]] inline bool typeKeys(const QString &text, int delayMs = 0) {
    for (const QChar key : text) {
        QWidget *focus = QApplication::focusWidget();
        if (!focus)
            return false;
        QTest::keyClicks(focus, QString(key), {}, delayMs);
    }
    return true;
}

// Replaces the field's text by typing over it: a click into it, Ctrl+A,
// then the keys (Backspace for an empty text), `delayMs` apart as a person
// types them. True if the field had the focus for every key.
[[nodiscard]] inline bool typeInto(QWidget *field, const QString &text, int delayMs = 0) {
    if (!clickInto(field))
        return false;
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    for (const QChar key : text) {
        if (QApplication::focusWidget() != field)
            return false;
        QTest::keyClicks(field, QString(key), {}, delayMs);
    }
    return QApplication::focusWidget() == field;
}

// Replaces the field's text by pasting `text` from the clipboard (Ctrl+V).
[[nodiscard]] inline bool pasteInto(QWidget *field, const QString &text) {
    QGuiApplication::clipboard()->setText(text);
    if (!clickInto(field))
        return false;
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    return QApplication::focusWidget() == field;
}

// Opens the list with a click on its arrow and clicks the entry in it.
// True if the list opened and closed again on the click.
[[nodiscard]] inline bool chooseInOpenList(QComboBox *list, int index) {
    QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(list->width() - 6, list->height() / 2));
    QAbstractItemView *view = list->view();
    if (!QTest::qWaitForWindowExposed(view->window()))
        return false;
    const QModelIndex entry = list->model()->index(index, list->modelColumn());
    view->scrollTo(entry);
    const QPoint spot = view->visualRect(entry).center();
    // The pointer travels to the entry before the click, as a hand moves it;
    // the list ignores a release that follows its opening within the
    // double-click time (the release of the click that opened it).
    QTest::mouseMove(view->viewport(), spot);
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, spot);
    return QTest::qWaitFor([&] { return !view->isVisible(); }, 1000);
}

// Wheel notches with the pointer over the middle of `widget` (negative:
// turned towards the operator, down a list), delivered as Qt delivers them
// from a mouse: a widget from the one under the pointer up that takes the
// focus by the wheel (Qt::WheelFocus) gets it first; the event then goes
// to the widget under the pointer and up its parents until one accepts
// it. Returns the widget that took it, or null.
inline QWidget *turnWheelOver(QWidget *widget, int notches) {
    QWidget *window = widget->window();
    const QPoint spot = widget->mapTo(window, widget->rect().center());
    QWidget *under = window->childAt(spot);
    if (!under)
        under = window;
    const QPoint global = window->mapToGlobal(spot);
    const auto upwards = [](QWidget *w) { return w->isWindow() ? nullptr : w->parentWidget(); };
    for (QWidget *w = under; w; w = upwards(w)) {
        if (w->isEnabled() && (w->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus) {
            w->setFocus(Qt::MouseFocusReason);
            break;
        }
    }
    for (QWidget *w = under; w; w = upwards(w)) {
        QWheelEvent event(QPointF(w->mapFromGlobal(global)), QPointF(global), QPoint(),
                          QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(w, &event);
        if (event.isAccepted())
            return w;
    }
    return nullptr;
}

} // namespace tarvelo::testing
