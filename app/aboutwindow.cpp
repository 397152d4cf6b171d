/*
 * Builds a small fixed-size window whose notice, picture and button are placed by hand in pixels.
 * The picture label stays empty until loadPicture is called. The button and a plain Escape both
 * end in close(), which also deletes the window.
 */
#include "app/aboutwindow.h"

#include "widgets/fonts.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace tarvelo {

AboutWindow::AboutWindow(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("FrmAbout"));
    setWindowTitle(QStringLiteral("AboutUs"));
    // The object is deleted once a close is accepted, so it must be created with new, and a plain
    // pointer to it dangles afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(425, 120);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::HighlightedText));
    setPalette(pal);

    auto *frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setGeometry(8, 8, 409, 73);

    auto *notice = new QLabel(QStringLiteral("由 Tarvelo 开发组制作"), frame);
    notice->setObjectName(QStringLiteral("Label1"));
    notice->setGeometry(16, 24, 361, 25);
    notice->setFont(Fonts::SongTi(12, true));
    // The text starts right of the emblem that shares its line.
    notice->setIndent(112);

    m_image = new QLabel(frame);
    m_image->setObjectName(QStringLiteral("Image1"));
    // The picture ends at x 97 + 25 = 122 and the notice's text starts at 16 + 112 = 128, so they
    // do not overlap.
    m_image->setGeometry(97, 21, 25, 25);

    auto *ok = new QPushButton(QStringLiteral("Confirm"), this);
    ok->setObjectName(QStringLiteral("CmdAboutOk"));
    ok->setGeometry(344, 88, 73, 25);
    ok->setFont(Fonts::SongTi(12, true));
    // Return presses it while it has the focus, as in a dialog.
    ok->setAutoDefault(true);
    connect(ok, &QPushButton::clicked, this, &QWidget::close);
}

void AboutWindow::loadPicture() {
    m_image->setPixmap(QPixmap(QStringLiteral(":/images/bitmap101.png")));
}

void AboutWindow::keyPressEvent(QKeyEvent *event) {
    // Escape with a modifier such as Shift goes on to the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tarvelo
