// Loaded into the program with LD_PRELOAD by the benchmarks of its cost at
// rest and under replies: it brings the window into the state to measure
// (a link up, a link lost) through its own controls, so that the program
// itself is told nothing. The steps come from TARVELO_BENCH_DRIVE, separated
// by ";", and run once the window has been shown:
//
//   click:NAME          clicks the button or box of that object name
//   edit:NAME=TEXT      sets the edit text of the list or box of that name
//
// A message box that a click brings up ("设备已连接！！！") is closed with its
// OK, as the operator would close it.
//
// After the last step it writes "driven" to the logging category
// tarvelo.bench.drive (off unless switched on), or "failed: ..." when a
// control is missing.
//
// With TARVELO_BENCH_CLOCK set, it also writes "clock +N ms" each time the
// text of the clock (the box TxtTime) changes: how far into the second of
// the system's clock the new text came.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

Q_LOGGING_CATEGORY(lcDrive, "tarvelo.bench.drive", QtWarningMsg)

namespace {

QWidget *Control(const QString &name) {
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->objectName() == name)
            return top;
        if (auto *found = top->findChild<QWidget *>(name))
            return found;
    }
    return nullptr;
}

// Closes the message boxes that come up within the next two seconds; a
// click that shows one returns once it is closed.
void CloseBoxesSoon() {
    auto *closer = new QTimer(qApp);
    int rounds = 0;
    QObject::connect(closer, &QTimer::timeout, closer, [closer, rounds]() mutable {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
        if (++rounds == 40)
            closer->deleteLater();
    });
    closer->start(50);
}

bool RunStep(const QString &step) {
    const QString verb = step.section(u':', 0, 0);
    const QString rest = step.section(u':', 1);
    const QString name = rest.section(u'=', 0, 0);
    QWidget *control = Control(name);
    if (verb == u"click") {
        auto *button = qobject_cast<QAbstractButton *>(control);
        if (!button)
            return false;
        CloseBoxesSoon();
        button->click();
        return true;
    }
    if (verb == u"edit") {
        const QString text = rest.section(u'=', 1);
        if (auto *list = qobject_cast<QComboBox *>(control)) {
            list->setEditText(text);
            return true;
        }
        if (auto *box = qobject_cast<QLineEdit *>(control)) {
            box->setText(text);
            return true;
        }
    }
    return false;
}

void WatchClock() {
    auto *time = qobject_cast<QLineEdit *>(Control(QStringLiteral("TxtTime")));
    if (!time)
        return;
    QObject::connect(time, &QLineEdit::textChanged, time, [] {
        qCDebug(lcDrive, "clock +%d ms", int(QDateTime::currentMSecsSinceEpoch() % 1000));
    });
}

void RunSteps() {
    if (qEnvironmentVariableIsSet("TARVELO_BENCH_CLOCK"))
        WatchClock();
    const QStringList steps =
        qEnvironmentVariable("TARVELO_BENCH_DRIVE").split(u';', Qt::SkipEmptyParts);
    for (const QString &step : steps) {
        if (!RunStep(step)) {
            qCDebug(lcDrive, "failed: %ls", qUtf16Printable(step));
            return;
        }
    }
    qCDebug(lcDrive) << "driven";
}

class ShownFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override {
        if (event->type() != QEvent::Expose || !receiver->isWindowType())
            return false;
        // Once the window's first frame is out and the event loop runs.
        QTimer::singleShot(0, qApp, RunSteps);
        qApp->removeEventFilter(this);
        deleteLater();
        return false;
    }
};

void InstallDrive() {
    if (!qEnvironmentVariableIsSet("TARVELO_BENCH_DRIVE"))
        return;
    QCoreApplication *app = QCoreApplication::instance();
    app->installEventFilter(new ShownFilter(app));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallDrive)
