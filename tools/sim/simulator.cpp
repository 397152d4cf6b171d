/*
 * Runs one head model against real time and lets several links talk to it. Bytes from a link pass
 * through that link's own FrameReader; each item that comes out is either logged as rejected or
 * applied to the shared model, and a reply goes back on the same link. Model time moves only in
 * catchUp, which runs on every tick and before arriving bytes are handled.
 */
#include "tools/sim/simulator.h"

#include "tools/sim/simlink.h"

#include <QTime>

namespace tarvelo::sim {

namespace {

constexpr int TickMs = 20;
// A flood of garbage is shown by its start only.
constexpr qsizetype ShownBytes = 32;

// 32 bytes are still shown whole; 33 are shown as the first 32 followed by "... (33 bytes)".
QString ShownBytesText(const QByteArray &bytes) {
    if (bytes.size() <= ShownBytes)
        return HexText(bytes);
    return QStringLiteral("%1 ... (%2 bytes)")
        .arg(HexText(bytes.first(ShownBytes)))
        .arg(bytes.size());
}

} // namespace

Simulator::Simulator(quint8 address, bool instant, QObject *parent)
    : QObject(parent)
    , m_address(address)
    , m_model(instant) {
    // The clock has to run before the first catchUp reads it; m_lastNs starts at 0 to match.
    m_clock.start();
    m_ticker.setInterval(TickMs);
    connect(&m_ticker, &QTimer::timeout, this, [this] {
        catchUp();
        emit advanced();
    });
    m_ticker.start();
}

// Each link gets its own reader, so half a frame on one is never completed by bytes from another.
// When `destroyed` arrives the SimLink part is already gone, so the pointer serves only as a map
// key there.
void Simulator::attach(SimLink *link) {
    m_readers.emplace(link, FrameReader(m_address));
    connect(link, &SimLink::bytesArrived, this,
            [this, link](const QByteArray &bytes) { receive(link, bytes); });
    connect(link, &SimLink::peerChanged, this, [this, link] { forgetPending(link); });
    connect(link, &SimLink::note, this, [this, link](const QString &text) { log(link, text); });
    connect(link, &QObject::destroyed, this, [this, link] { m_readers.erase(link); });
}

// The step is the time measured, not TickMs, so a late tick loses nothing: 35 ms after the last
// call the model advances by 0.035 s.
void Simulator::catchUp() {
    const qint64 now = m_clock.nsecsElapsed();
    m_model.advance((now - m_lastNs) / 1e9);
    m_lastNs = now;
}

void Simulator::receive(SimLink *link, const QByteArray &bytes) {
    const auto reader = m_readers.find(link);
    if (reader == m_readers.end())
        return;
    // Bring the head up to this moment so a query reports where it is now.
    catchUp();
    // One batch may complete several frames or none. They are handled in order, and the picture is
    // told once for the whole batch.
    for (const ReadItem &item : reader->second.feed(bytes))
        handle(link, item);
    emit advanced();
}

// A frame the model does not understand is logged and gets no reply.
void Simulator::handle(SimLink *link, const ReadItem &item) {
    if (const auto *rejection = std::get_if<Rejection>(&item)) {
        log(link, QStringLiteral("rejected  %1  %2")
                      .arg(ShownBytesText(rejection->bytes), ReasonText(*rejection)));
        return;
    }
    const Frame &frame = std::get<Frame>(item);
    const HeadModel::Outcome outcome = m_model.apply(frame);
    if (!outcome.understood) {
        log(link, QStringLiteral("rejected  %1  %2").arg(HexText(frame), outcome.description));
        return;
    }
    log(link, QStringLiteral("addr %1  %2  %3")
                  .arg(HexByte(frame[1]), HexText(frame), outcome.description));
    if (outcome.reply)
        link->send(FrameBytes(*outcome.reply));
}

// Bytes left from the old peer would otherwise be joined to the first ones of the next. They are
// logged as rejected if there were any.
void Simulator::forgetPending(SimLink *link) {
    const auto reader = m_readers.find(link);
    if (reader == m_readers.end())
        return;
    if (const auto dropped = reader->second.discardPending())
        log(link, QStringLiteral("rejected  %1  %2")
                      .arg(ShownBytesText(dropped->bytes), ReasonText(*dropped)));
}

void Simulator::log(SimLink *link, const QString &text) {
    emit logLine(QStringLiteral("%1 %2  %3")
                     .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")),
                          link->name(), text));
}

} // namespace tarvelo::sim
