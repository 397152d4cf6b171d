// Any byte stream reaching the simulated head, in any pieces: every item
// the reader gives is well formed, it never holds more than six bytes, and
// the stream cut into pieces reads as the stream fed at once.
//
// Input: the head's address, four bytes that choose the cuts, the stream.

#include "fuzzsupport.h"
#include "tools/sim/framereader.h"

#include <algorithm>

using namespace tarvelo::sim;

namespace {

// A seventh byte completes a frame and lets the reader decide, so at most six can be waiting.
constexpr qsizetype MaxPending = 6;

// Works out again from the bytes alone whether the stated reason holds. The reasons have an order:
// an unknown command implies a good checksum, and a wrong address implies a good checksum and a
// known command, so each case also asserts that the earlier tests passed.
void CheckRejection(const Rejection &rejection, quint8 address) {
    const QByteArray &bytes = rejection.bytes;
    FUZZ_CHECK(!bytes.isEmpty());
    switch (rejection.reason) {
    case RejectReason::NoSync:
        // A sync byte inside junk would mean that the reader skipped a possible frame start.
        FUZZ_CHECK(!bytes.contains(char(SyncByte)));
        break;
    case RejectReason::BadChecksum: {
        // The length is checked before the copy, since the bytes are written into a fixed-size
        // frame.
        FUZZ_CHECK(bytes.size() == 7 && quint8(bytes[0]) == SyncByte);
        Frame frame;
        std::copy(bytes.begin(), bytes.end(), frame.begin());
        FUZZ_CHECK(rejection.expected == FrameChecksum(frame) && frame[6] != rejection.expected);
        break;
    }
    case RejectReason::UnknownCommand: {
        FUZZ_CHECK(bytes.size() == 7 && quint8(bytes[0]) == SyncByte);
        Frame frame;
        std::copy(bytes.begin(), bytes.end(), frame.begin());
        FUZZ_CHECK(frame[6] == FrameChecksum(frame) && !IsCommand(frame[2], frame[3]));
        break;
    }
    case RejectReason::WrongAddress: {
        FUZZ_CHECK(bytes.size() == 7 && quint8(bytes[0]) == SyncByte);
        Frame frame;
        std::copy(bytes.begin(), bytes.end(), frame.begin());
        FUZZ_CHECK(frame[6] == FrameChecksum(frame) && IsCommand(frame[2], frame[3]));
        // Here expected holds the reader's own address, not a checksum as in the bad checksum
        // case.
        FUZZ_CHECK(frame[1] != address && rejection.expected == address);
        break;
    }
    case RejectReason::Incomplete:
        FUZZ_CHECK(bytes.size() <= MaxPending && quint8(bytes[0]) == SyncByte);
        break;
    }
}

void CheckItems(const QList<ReadItem> &items, quint8 address) {
    for (const ReadItem &item : items) {
        if (const Frame *frame = std::get_if<Frame>(&item)) {
            FUZZ_CHECK((*frame)[0] == SyncByte && (*frame)[1] == address);
            FUZZ_CHECK((*frame)[6] == FrameChecksum(*frame));
            FUZZ_CHECK(IsCommand((*frame)[2], (*frame)[3]));
        } else {
            const Rejection &rejection = std::get<Rejection>(item);
            // An unfinished frame may still be completed by the next feed, so this reason may come
            // only from discardPending().
            FUZZ_CHECK(rejection.reason != RejectReason::Incomplete);
            CheckRejection(rejection, address);
        }
    }
}

bool SameRejection(const Rejection &a, const Rejection &b) {
    return a.bytes == b.bytes && a.reason == b.reason && a.expected == b.expected;
}

bool SameItem(const ReadItem &a, const ReadItem &b) {
    // Both must hold the same alternative before std::get reads b, which would throw on the other
    // one.
    if (a.index() != b.index())
        return false;
    if (const Frame *frame = std::get_if<Frame>(&a))
        return *frame == std::get<Frame>(b);
    return SameRejection(std::get<Rejection>(a), std::get<Rejection>(b));
}

// Junk is reported per feed, so a cut through junk splits one rejection in
// two; joined again, both ways of feeding must agree item for item.
QList<ReadItem> JoinedJunk(const QList<ReadItem> &items) {
    QList<ReadItem> joined;
    for (const ReadItem &item : items) {
        const auto *junk = std::get_if<Rejection>(&item);
        auto *previous = joined.isEmpty() ? nullptr : std::get_if<Rejection>(&joined.back());
        // Only direct neighbours are joined: junk on either side of a frame or of another
        // rejection stays apart, so the order of items is still compared.
        if (junk && previous && junk->reason == RejectReason::NoSync &&
            previous->reason == RejectReason::NoSync)
            previous->bytes += junk->bytes;
        else
            joined.append(item);
    }
    return joined;
}

// Outcome of one whole reading: the items with their junk joined, and the unfinished frame left at
// the end, if any.
struct Reading {
    QList<ReadItem> items;
    std::optional<Rejection> dropped;
};

// Ends the stream. Both ways of feeding pass through here, so their junk is joined by the same
// rule, and the reader must hold nothing once the pending bytes are taken out.
Reading Finish(FrameReader &reader, QList<ReadItem> items) {
    Reading reading{JoinedJunk(items), reader.discardPending()};
    if (reading.dropped) {
        FUZZ_CHECK(reading.dropped->reason == RejectReason::Incomplete);
        CheckRejection(*reading.dropped, reader.address());
    }
    FUZZ_CHECK(reader.pendingSize() == 0);
    return reading;
}

Reading ReadAtOnce(quint8 address, QByteArrayView stream) {
    FrameReader reader(address);
    const QList<ReadItem> items = reader.feed(stream);
    CheckItems(items, address);
    FUZZ_CHECK(reader.pendingSize() <= MaxPending);
    return Finish(reader, items);
}

// Pieces of 0 to 8 bytes, empty feeds included, chosen by a small
// generator so that the cuts need only four input bytes.
Reading ReadInPieces(quint8 address, QByteArrayView stream, quint32 cuts) {
    FrameReader reader(address);
    QList<ReadItem> items;
    qsizetype at = 0;
    while (at < stream.size()) {
        // Unsigned arithmetic wraps, and the top byte modulo 9 gives the length. From cuts 0 the
        // first step gives 0x3C6EF35F; 0x3C is 60, so the piece is 6 bytes, or what is left if
        // that is less. A length of 0 feeds nothing and the next step chooses again.
        cuts = cuts * 1664525u + 1013904223u;
        const qsizetype piece = std::min<qsizetype>((cuts >> 24) % 9, stream.size() - at);
        const QList<ReadItem> fed = reader.feed(stream.sliced(at, piece));
        CheckItems(fed, address);
        FUZZ_CHECK(reader.pendingSize() <= MaxPending);
        items += fed;
        at += piece;
    }
    return Finish(reader, items);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Five bytes go to the address and the cuts; an input of exactly five is an empty stream.
    if (size < 5)
        return 0;
    const quint8 address = data[0];
    // Low byte first; each byte is widened before its shift, so the top one cannot run into the
    // sign bit of an int.
    const quint32 cuts =
        quint32(data[1]) | quint32(data[2]) << 8 | quint32(data[3]) << 16 | quint32(data[4]) << 24;
    const QByteArrayView stream(data + 5, qsizetype(size - 5));

    const Reading whole = ReadAtOnce(address, stream);
    const Reading pieces = ReadInPieces(address, stream, cuts);
    // Given both ends of both lists, std::equal also fails when one has more items.
    FUZZ_CHECK(std::equal(whole.items.begin(), whole.items.end(), pieces.items.begin(),
                          pieces.items.end(), SameItem));
    // Checked first, so that the second value is there when the first one is compared with it.
    FUZZ_CHECK(whole.dropped.has_value() == pieces.dropped.has_value());
    if (whole.dropped)
        FUZZ_CHECK(SameRejection(*whole.dropped, *pieces.dropped));
    return 0;
}
