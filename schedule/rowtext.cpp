#include "schedule/rowtext.h"

namespace tarvelo {

namespace {

// The labels in front of a row's parts.
const QString OnLabel = QStringLiteral(" 开：");
const QString OffLabel = QStringLiteral("   关：");
const QString EditedModeLabel = QStringLiteral("   运动模式：");
const QString InitialModeLabel = QStringLiteral("   自动巡航：");

// Where the mode's label starts, the later of the two kinds; the text's
// end when it has none after `from`.
qsizetype ModeLabelAt(const QString &rowText, qsizetype from) {
    const qsizetype at =
        qMax(rowText.lastIndexOf(EditedModeLabel), rowText.lastIndexOf(InitialModeLabel));
    return at < from ? rowText.size() : at;
}

QString Between(const QString &text, qsizetype from, qsizetype to) {
    return text.mid(from, to - from).trimmed();
}

} // namespace

QString InitialTime() {
    return QStringLiteral("00:00:00");
}

QString InitialRowText(int row) {
    return QStringLiteral("%1 开：00:00:00   关：00:00:00   自动巡航：NO")
        .arg(row, 2, 10, QLatin1Char('0'));
}

// A leading "0" below ten, the plain number above.
QString RowIndexText(int row) {
    return row < 10 ? QStringLiteral("0") + QString::number(row) : QString::number(row);
}

QString EditedRowText(int row, const QString &onTime, const QString &offTime,
                      const QString &modeName) {
    return RowIndexText(row) + OnLabel + onTime + OffLabel + offTime + EditedModeLabel + modeName;
}

const QStringList &ModeNames() {
    static const QStringList names{QStringLiteral("无巡航"), QStringLiteral("巡迹一"),
                                   QStringLiteral("巡迹二"), QStringLiteral("巡迹三"),
                                   QStringLiteral("巡迹四"), QStringLiteral("巡迹五"),
                                   QStringLiteral("巡迹六"), QStringLiteral("巡迹七"),
                                   QStringLiteral("巡迹八"), QStringLiteral("巡航")};
    return names;
}

int LookupRowMode(const QString &rowText) {
    // The mode name sits after the seventh colon of a row whose two times are
    // hh:mm:ss. A row that splits otherwise has no slot 7 to read (fewer
    // pieces) or has lost the mode's place (more pieces than the eight slots).
    // Split character by character: a regular expression matches nothing in
    // text that is not valid UTF-16 (a lone surrogate typed into a time).
    QString normalised = rowText;
    normalised.replace(QLatin1Char(':'), QChar(0xFF1A));
    const QStringList pieces = normalised.split(QChar(0xFF1A));
    constexpr qsizetype slotCount = 8;
    if (pieces.size() != slotCount)
        return 0;
    const qsizetype code = ModeNames().indexOf(pieces.at(slotCount - 1));
    return code < 0 ? 0 : int(code);
}

RowTimeTexts ReadRowTimes(const QString &rowText) {
    RowTimeTexts times;
    const qsizetype onLabel = rowText.indexOf(OnLabel);
    if (onLabel < 0)
        return times;
    const qsizetype onStart = onLabel + OnLabel.size();
    const qsizetype modeLabel = ModeLabelAt(rowText, onStart);
    const qsizetype offLabel = rowText.indexOf(OffLabel, onStart);
    if (offLabel >= 0 && offLabel < modeLabel) {
        times.onTime = Between(rowText, onStart, offLabel);
        times.offTime = Between(rowText, offLabel + OffLabel.size(), modeLabel);
    } else {
        times.onTime = Between(rowText, onStart, modeLabel);
    }
    return times;
}

RowFields ReadRowFields(const QString &rowText) {
    const RowTimeTexts times = ReadRowTimes(rowText);
    RowFields fields{times.onTime.value_or(InitialTime()), times.offTime.value_or(InitialTime()),
                     0};
    const qsizetype onLabel = rowText.indexOf(OnLabel);
    if (onLabel < 0)
        return fields;
    const qsizetype modeLabel = ModeLabelAt(rowText, onLabel + OnLabel.size());
    if (modeLabel < rowText.size()) {
        const QString name = rowText.mid(modeLabel).section(QChar(0xFF1A), 1).trimmed();
        fields.modeCode = int(qMax<qsizetype>(0, ModeNames().indexOf(name)));
    }
    return fields;
}

} // namespace tarvelo
