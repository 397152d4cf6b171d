// Any row text, as loaded from the rows file or written by the editor: the
// mode code is 1 to 9 only when the text holds exactly seven colons (ASCII or
// full-width) and ends, after the last, with that mode's name. What the
// editor shows of a row reads back what it was written from, unless a time
// holds one of the labels that follow it.

#include "fuzzsupport.h"
#include "schedule/schedulemodel.h"

#include <QStringList>

#include <algorithm>
#include <iterator>

using namespace tarvelo;

namespace {

bool IsColon(QChar c) {
    return c == u':' || c == u'：';
}

qsizetype ColonCount(const QString &text) {
    return std::count_if(text.begin(), text.end(), IsColon);
}

// Counted from the colons instead of split into pieces.
int ExpectedMode(const QString &row) {
    static const QStringList names{
        QStringLiteral("巡迹一"), QStringLiteral("巡迹二"), QStringLiteral("巡迹三"),
        QStringLiteral("巡迹四"), QStringLiteral("巡迹五"), QStringLiteral("巡迹六"),
        QStringLiteral("巡迹七"), QStringLiteral("巡迹八"), QStringLiteral("巡航")};
    if (ColonCount(row) != 7)
        return 0;
    const auto last = std::find_if(row.rbegin(), row.rend(), IsColon);
    const QString tail = row.right(std::distance(row.rbegin(), last));
    return int(names.indexOf(tail) + 1);
}

void CheckRow(const QString &row) {
    const int mode = LookupRowMode(row);
    FUZZ_CHECK(mode >= 0 && mode <= 9);
    FUZZ_CHECK(mode == ExpectedMode(row));
    const int shown = ReadRowFields(row).modeCode;
    FUZZ_CHECK(shown >= 0 && shown <= 9);
}

bool HoldsALabel(const QString &time, bool onTime) {
    return (onTime && time.contains(QStringLiteral("   关："))) ||
           time.contains(QStringLiteral("   运动模式：")) ||
           time.contains(QStringLiteral("   自动巡航："));
}

// The editor's own row: the text split in two gives the on and off times,
// its length the row and the mode. With four colons in the two times
// together, the row reads back as the mode it was written with.
void CheckEditedRow(const QString &text) {
    const QString onTime = text.left(text.size() / 2);
    const QString offTime = text.mid(text.size() / 2);
    const int row = int(text.size() % ScheduleRowCount);
    const int mode = int(text.size() % ModeNames().size());
    const QString rowText = EditedRowText(row, onTime, offTime, ModeNames().at(mode));
    CheckRow(rowText);
    if (ColonCount(onTime) + ColonCount(offTime) == 4)
        FUZZ_CHECK(LookupRowMode(rowText) == mode);
    if (!HoldsALabel(onTime, true) && !HoldsALabel(offTime, false)) {
        const RowFields fields = ReadRowFields(rowText);
        FUZZ_CHECK(fields.onTime == onTime.trimmed());
        FUZZ_CHECK(fields.offTime == offTime.trimmed());
        FUZZ_CHECK(fields.modeCode == mode);
    }
}

void Check(const QString &text) {
    CheckRow(text);
    CheckEditedRow(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::ForEachReading(data, size, Check);
    return 0;
}
