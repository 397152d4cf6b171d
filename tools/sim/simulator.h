#pragma once

#include "tools/sim/framereader.h"
#include "tools/sim/headmodel.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <map>

namespace tarvelo::sim {

class SimLink;

// The running device: one head, driven by the wall clock, answering the
// frames of any attached link on that same link.
class Simulator : public QObject {
    Q_OBJECT

public:
    Simulator(quint8 address, bool instant, QObject *parent = nullptr);

    void attach(SimLink *link);
    const HeadModel &model() const { return m_model; }
    quint8 address() const { return m_address; }

signals:
    // One readable line per frame, rejection or connection event.
    void logLine(const QString &line);
    // The head moved or changed; for the picture.
    void advanced();

private:
    void receive(SimLink *link, const QByteArray &bytes);
    void handle(SimLink *link, const ReadItem &item);
    void forgetPending(SimLink *link);
    void log(SimLink *link, const QString &text);
    void catchUp();

    quint8 m_address;
    HeadModel m_model;
    std::map<SimLink *, FrameReader> m_readers;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    QTimer m_ticker;
};

} // namespace tarvelo::sim
