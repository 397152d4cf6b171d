#pragma once

// The operator's commands for the QtCore tests: their fields as texts the
// test sets, and their transmit path onto a link that keeps what was written
// to it and that the test takes up and down.

#include "protocol/commlog.h"
#include "protocol/devicelink.h"
#include "protocol/headcommands.h"
#include "protocol/transmitter.h"

#include <QHash>

#include <utility>

namespace tarvelo::testing {

class RecordingLink : public DeviceLink, public LinkChoice {
public:
    bool send(const QByteArray &bytes) override {
        if (!up || refuses)
            return false;
        written += bytes;
        return true;
    }
    void close() override { up = false; }
    bool isOpen() const override { return up; }
    DeviceLink *connectedLink() const override {
        return up ? const_cast<RecordingLink *>(this) : nullptr;
    }

    // What was written since the last take.
    QByteArray take() { return std::exchange(written, {}); }

    bool up = true;
    bool refuses = false; // up, but the bytes are not taken
    QByteArray written;
};

// Address 01 and both speeds 63, as the window starts with them but for the
// address.
class FieldTexts final : public CommandFields {
public:
    QString text(CommandField field) const override { return texts.value(field); }
    QHash<CommandField, QString> texts{{CommandField::Address, QStringLiteral("01")},
                                       {CommandField::PanSpeed, QStringLiteral("63")},
                                       {CommandField::TiltSpeed, QStringLiteral("63")}};
};

struct CommandFixture {
    RecordingLink link;
    CommLog log;
    Transmitter transmitter{link, log};
    FieldTexts fields;
    HeadCommands commands{fields, transmitter};

    void setField(CommandField field, const QString &text) {
        fields.texts[field] = text;
        commands.fieldEdited(field, text);
    }
};

} // namespace tarvelo::testing
