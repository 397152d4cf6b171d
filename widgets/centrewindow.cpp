#include "widgets/centrewindow.h"

#include <QApplication>
#include <QEvent>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace tarvelo {

namespace {

const QString WatchName = QStringLiteral("CentreWindowFrameWatch");

// The frame the window system has drawn around the window; none before the
// window is framed (and none for a window that never is).
QMargins OwnFrame(const QWidget *window) {
    const QWindow *handle = window->windowHandle();
    return handle && window->testAttribute(Qt::WA_WState_Created) ? handle->frameMargins()
                                                                  : QMargins();
}

// The window's own frame, or else the frame of another window of the
// program that is on show.
QMargins LikelyFrame(const QWidget *window) {
    const QMargins own = OwnFrame(window);
    if (!own.isNull())
        return own;
    for (const QWidget *other : QApplication::topLevelWidgets()) {
        if (other == window || !other->isVisible() || other->windowType() == Qt::Popup)
            continue;
        const QMargins frame = OwnFrame(other);
        if (!frame.isNull())
            return frame;
    }
    return {};
}

QPoint Place(QWidget *window, const QMargins &frame) {
    const QScreen *screen = window->screen();
    if (!screen)
        return window->pos();
    const QSize outer = window->size().grownBy(frame);
    const QPoint topLeft = CentredTopLeft(screen->geometry(), screen->availableGeometry(), outer);
    window->move(topLeft);
    return topLeft;
}

// Centres the window again once the window system has framed it, as long
// as nobody has moved it since it was centred.
class FrameWatch : public QObject {
public:
    FrameWatch(QWidget *window, QPoint placed, QMargins assumed)
        : QObject(window)
        , m_window(window)
        , m_placed(placed)
        , m_assumed(assumed) {
        setObjectName(WatchName);
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == m_window && Relevant(event->type()))
            check();
        return false;
    }

private:
    static bool Relevant(QEvent::Type type) {
        return type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show ||
               type == QEvent::Paint || type == QEvent::WindowActivate;
    }

    void check() {
        if (m_window->pos() != m_placed) {
            deleteLater(); // moved by someone else: their place stands
            return;
        }
        const QMargins own = OwnFrame(m_window);
        if (own.isNull())
            return;
        if (own != m_assumed)
            Place(m_window, own);
        m_window->removeEventFilter(this);
        deleteLater();
    }

    QPointer<QWidget> m_window;
    QPoint m_placed;
    QMargins m_assumed;
};

} // namespace

QPoint CentredTopLeft(const QRect &screen, const QRect &available, const QSize &outer) {
    return {qMax(available.x(), screen.x() + (screen.width() - outer.width()) / 2),
            qMax(available.y(), screen.y() + (screen.height() - outer.height()) / 2)};
}

void CentreWindow(QWidget *window) {
    delete window->findChild<QObject *>(WatchName, Qt::FindDirectChildrenOnly);
    const QMargins frame = LikelyFrame(window);
    const QPoint placed = Place(window, frame);
    if (OwnFrame(window).isNull())
        new FrameWatch(window, placed, frame);
}

} // namespace tarvelo
