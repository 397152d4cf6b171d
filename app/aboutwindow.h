#pragma once

#include <QWidget>

class QKeyEvent;
class QLabel;

namespace tarvelo {

// FrmAbout: who made the program. Not modal; Confirm or Escape closes and
// unloads it.
class AboutWindow : public QWidget {
    Q_OBJECT
public:
    explicit AboutWindow(QWidget *parent = nullptr);

    // Image1 := bitmap 101.
    void loadPicture();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *m_image;
};

} // namespace tarvelo
