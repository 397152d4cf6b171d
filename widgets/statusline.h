#pragma once

#include <QLineEdit>
#include <QString>

class QFontMetrics;

namespace tarvelo {

// The text that fits `room` pixels: the whole text where it fits, else
// `before` and `after` whole around `middle` shortened in its middle (an
// address or a port keeps its beginning and its end), else the whole text
// cut at its end.
QString FitAround(const QString &before, const QString &middle, const QString &after,
                  const QFontMetrics &metrics, int room);

// A read-only status box whose text is never cut where it matters: a text
// too wide for it shortens its middle part (FitAround). The whole text is
// the tooltip, and the box shows its beginning.
class StatusLine : public QLineEdit {
    Q_OBJECT
public:
    explicit StatusLine(QWidget *parent = nullptr);

    void showStatus(const QString &before, const QString &middle = {}, const QString &after = {});
    QString wholeText() const { return m_before + m_middle + m_after; }
    // The pixels the text has in the box.
    int room() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void fit();

    QString m_before;
    QString m_middle;
    QString m_after;
};

} // namespace tarvelo
