#include "rowtext.h"

namespace tarvelo {

namespace {

// An edited row's index: a leading "0" below ten, the plain number above.
QString RowIndexText(int row) {
    return row < 10 ? QStringLiteral("0") + QString::number(row) : QString::number(row);
}

} // namespace

QString InitialRowText(int row) {
    return QStringLiteral("%1 开：00:00:00   关：00:00:00   自动巡航：NO")
        .arg(row, 2, 10, QLatin1Char('0'));
}

QString EditedRowText(int row, const QString &onTime, const QString &offTime,
                      const QString &modeName) {
    return RowIndexText(row) + QStringLiteral(" 开：") + onTime + QStringLiteral("   关：") +
           offTime + QStringLiteral("   运动模式：") + modeName;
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

} // namespace tarvelo
