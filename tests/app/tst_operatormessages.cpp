// The operator's message box: it belongs to the window that raised the
// message, and once it is closed the operator is back where they were,
// in the same window, the same box, with the same caret and selection.

#include "appfixture.h"

#include "app/operatormessages.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

using namespace tarvelo;
using namespace tarvelo::testing;

class OperatorMessagesTest : public QObject {
    Q_OBJECT
private slots:
    void closedBoxGivesTheWindowFocusAndCaretBack_data();
    void closedBoxGivesTheWindowFocusAndCaretBack();
};

void OperatorMessagesTest::closedBoxGivesTheWindowFocusAndCaretBack_data() {
    QTest::addColumn<bool>("raisedWhereTyping");
    // The editor warning about the time being typed into it; the main
    // window telling of a connection while the operator types in the editor.
    QTest::newRow("raised by the window being typed in") << true;
    QTest::newRow("raised by another window") << false;
}

void OperatorMessagesTest::closedBoxGivesTheWindowFocusAndCaretBack() {
    QFETCH(bool, raisedWhereTyping);
    QWidget other;
    other.setObjectName(QStringLiteral("other"));
    other.resize(300, 200);
    auto *otherButton = new QPushButton(QStringLiteral("x"), &other);
    QWidget typing;
    typing.setObjectName(QStringLiteral("typing"));
    typing.resize(300, 200);
    auto *box = new QLineEdit(QStringLiteral("12:34:56"), &typing);
    other.show();
    typing.show();
    typing.activateWindow();
    QVERIFY(waitUntilActive(&typing));
    box->setFocus();
    box->setSelection(3, 2); // "34", the caret after it
    QCOMPARE(QApplication::focusWidget(), box);

    QWidget *owner = raisedWhereTyping ? static_cast<QWidget *>(box) : otherButton;
    QWidget *boxParent = nullptr;
    QString title;
    QTimer::singleShot(0, [&] {
        if (auto *shown = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            boxParent = shown->parentWidget();
            title = shown->windowTitle();
        }
        RecordingMessages::clickOk();
    });
    MessageBoxMessages().show(owner, QStringLiteral("输入时间有误"));

    QCOMPARE(title, OperatorMessages::Title);
    QCOMPARE(boxParent, owner->window());
    QVERIFY(waitUntilActive(&typing));
    QCOMPARE(QApplication::focusWidget(), box);
    QCOMPARE(box->selectedText(), QStringLiteral("34"));
    QCOMPARE(box->cursorPosition(), 5);
}

QTEST_MAIN(OperatorMessagesTest)
#include "tst_operatormessages.moc"
