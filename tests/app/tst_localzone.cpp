// The local time zone read once from its file, and again when the file
// changes: a new zone chosen (the link replaced) or new zone data (the file
// replaced), as the system's tools do it, by renaming over the old name.

#include "app/localzone.h"

#include <QDateTime>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvelo;

namespace {

const QString ZoneInfo = QStringLiteral("/usr/share/zoneinfo/");

// Seconds east of UTC at a moment in January, when neither zone saves daylight.
int OffsetInJanuary() {
    return QDateTime::fromSecsSinceEpoch(1704067200).offsetFromUtc(); // 2024-01-01 00:00 UTC
}

bool ReplaceByRename(const QString &path, const std::function<bool(const QString &)> &make) {
    const QString fresh = path + QStringLiteral(".new");
    return make(fresh) && ::rename(qPrintable(fresh), qPrintable(path)) == 0;
}

} // namespace

class LocalZoneTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void zoneIsReadOnceAndFollowsItsFile_data();
    void zoneIsReadOnceAndFollowsItsFile();
    void aTimeZoneSetByTheUserIsLeftAlone();
};

void LocalZoneTest::initTestCase() {
    if (!QFile::exists(ZoneInfo + QStringLiteral("Asia/Tokyo")) ||
        !QFile::exists(ZoneInfo + QStringLiteral("America/New_York")))
        QSKIP("no zone data (tzdata)");
}

void LocalZoneTest::zoneIsReadOnceAndFollowsItsFile_data() {
    QTest::addColumn<bool>("link");
    QTest::newRow("a link to the zone's file, replaced") << true;
    QTest::newRow("a copy of the zone's file, replaced") << false;
}

void LocalZoneTest::zoneIsReadOnceAndFollowsItsFile() {
    QFETCH(bool, link);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString zone = dir.filePath(QStringLiteral("localtime"));
    const auto place = [link](const QString &name) {
        return [link, name](const QString &path) {
            return link ? QFile::link(ZoneInfo + name, path) : QFile::copy(ZoneInfo + name, path);
        };
    };
    QVERIFY(place(QStringLiteral("Asia/Tokyo"))(zone));

    qunsetenv("TZ");
    QVERIFY(ReadLocalZoneOnce(zone));
    QCOMPARE(OffsetInJanuary(), 9 * 3600);

    LocalZoneWatch watch(zone);
    QSignalSpy reread(&watch, &LocalZoneWatch::reread);
    QVERIFY(ReplaceByRename(zone, place(QStringLiteral("America/New_York"))));
    QTRY_COMPARE(OffsetInJanuary(), -5 * 3600);
    // And again, under the name replaced before.
    QVERIFY(ReplaceByRename(zone, place(QStringLiteral("Asia/Tokyo"))));
    QTRY_COMPARE(OffsetInJanuary(), 9 * 3600);
    QVERIFY(reread.count() >= 2);
}

void LocalZoneTest::aTimeZoneSetByTheUserIsLeftAlone() {
    qputenv("TZ", "America/New_York");
    QVERIFY(!ReadLocalZoneOnce());
    QCOMPARE(qgetenv("TZ"), QByteArray("America/New_York"));
    QCOMPARE(OffsetInJanuary(), -5 * 3600);
}

QTEST_GUILESS_MAIN(LocalZoneTest)
#include "tst_localzone.moc"
