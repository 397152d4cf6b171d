// The manual page tarvelo(1) against README.md, which is where the program's
// behaviour is written down first: every file and folder that README's
// sections on the state files, the one copy per folder and the journal name
// (examples aside), every signal they name and the journal's
// bounds appear in the manual page too, and statements that were once wrong
// there stay gone.

#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

QString ReadText(const char *relative) {
    QFile file(QStringLiteral(TARVELO_SOURCE_DIR "/") + QString::fromLatin1(relative));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The page's words as man shows them, on one line: the requests' arguments
// (the alternating fonts' without spaces), the escapes resolved.
QString ManualText(const QString &roff) {
    static const QRegularExpression request(QStringLiteral(R"re(^\.([A-Z]{1,2})\s*(.*)$)re"));
    static const QRegularExpression argument(QStringLiteral("\"([^\"]*)\"|(\\S+)"));
    QStringList words;
    for (const QString &line : roff.split(u'\n')) {
        const auto match = request.match(line);
        if (!match.hasMatch()) {
            words << line;
            continue;
        }
        const QString name = match.captured(1);
        QStringList arguments;
        for (const auto &part : argument.globalMatch(match.captured(2)))
            arguments << (part.hasCaptured(1) ? part.captured(1) : part.captured(2));
        const bool alternating = name.size() == 2 && name != u"TH" && name != u"SH" &&
                                 name != u"TP" && name != u"PP" && name != u"RS" && name != u"RE";
        words << arguments.join(alternating ? QString() : QStringLiteral(" "));
    }
    QString text = words.join(u' ');
    text.replace(QStringLiteral("\\-"), QStringLiteral("-"))
        .replace(QStringLiteral("\\%"), QString())
        .replace(QStringLiteral("\\&"), QString())
        .replace(QStringLiteral("\\ "), QStringLiteral(" "))
        .replace(QStringLiteral("\\(mu"), QStringLiteral("×"))
        .replace(QStringLiteral("\\(de"), QStringLiteral("°"));
    return text.simplified();
}

// README's section under `title`, up to the next of its level.
QString Section(const QString &readme, const QString &title) {
    const qsizetype start = readme.indexOf(QStringLiteral("\n## ") + title + u'\n');
    if (start < 0)
        return QString();
    const qsizetype end = readme.indexOf(QStringLiteral("\n## "), start + 4);
    return readme.mid(start, end < 0 ? -1 : end - start);
}

} // namespace

class ManualTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void manualNamesTheFilesTheReadmeNames_data();
    void manualNamesTheFilesTheReadmeNames();
    void manualSaysNoLongerWhatWasWrong_data();
    void manualSaysNoLongerWhatWasWrong();

private:
    QString m_manual;
    QString m_sections; // README's sections that the manual's FILES tell again
};

void ManualTest::initTestCase() {
    m_manual = ManualText(ReadText("packaging/man/tarvelo.1"));
    const QString readme = ReadText("README.md");
    for (const char *title : {"State files", "One copy per folder", "Journal"}) {
        const QString section = Section(readme, QString::fromLatin1(title));
        QVERIFY2(!section.isEmpty(), title);
        m_sections += section;
    }
    QVERIFY(m_manual.contains(QStringLiteral(".SH FILES").mid(4)));
}

void ManualTest::manualNamesTheFilesTheReadmeNames_data() {
    QTest::addColumn<QString>("fact");
    // A file or folder in backquotes, unless it is an example: "(`x`)",
    // "for example `x`" or a name with a date or a time in it. Windows'
    // folders are not the manual's.
    static const QRegularExpression dated(QStringLiteral("\\d{4}"));
    static const QRegularExpression name(QStringLiteral(
        R"re((\(|for example\s+)?`([~$./<>A-Za-z0-9_-]*[./][~$./<>A-Za-z0-9_-]*)`(\))?)re"));
    QSet<QString> seen;
    for (const auto &match : name.globalMatch(m_sections)) {
        const bool example = match.captured(1).startsWith(u'f') ||
                             (match.hasCaptured(1) && match.hasCaptured(3)) ||
                             match.captured(2).contains(dated);
        if (example || seen.contains(match.captured(2)))
            continue;
        seen << match.captured(2);
        QTest::newRow(qPrintable(match.captured(2))) << match.captured(2);
    }
    static const QRegularExpression signal(QStringLiteral(R"re(\bSIG[A-Z]+\b)re"));
    for (const auto &match : signal.globalMatch(m_sections)) {
        if (!seen.contains(match.captured()))
            QTest::newRow(qPrintable(match.captured())) << match.captured();
        seen << match.captured();
    }
    // The journal's bounds.
    static const QRegularExpression bound(QStringLiteral(R"re(\b\d+ (?:days|MiB)\b)re"));
    for (const auto &match : bound.globalMatch(m_sections.mid(m_sections.indexOf(u"## Journal")))) {
        if (!seen.contains(match.captured()))
            QTest::newRow(qPrintable(match.captured())) << match.captured();
        seen << match.captured();
    }
    QVERIFY2(seen.contains(QStringLiteral("journal/")) && seen.contains(QStringLiteral("123.ini")),
             "README's sections name none of the files");
}

void ManualTest::manualNamesTheFilesTheReadmeNames() {
    QFETCH(QString, fact);
    QVERIFY2(m_manual.contains(fact), qPrintable(fact + QStringLiteral(" is not in tarvelo(1)")));
}

void ManualTest::manualSaysNoLongerWhatWasWrong_data() {
    QTest::addColumn<QString>("wrong");
    QTest::addColumn<QString>("right");
    QTest::newRow("the files are written only at the end")
        << QStringLiteral("written at the end") << QStringLiteral("about a second after");
    QTest::newRow("the journal lies among the state files")
        << QStringLiteral("journal is kept in the same folder")
        << QStringLiteral("journal/ inside the folder of the state files");
    QTest::newRow("a relative XDG_DATA_HOME")
        << QString() << QStringLiteral("a relative one is ignored");
}

void ManualTest::manualSaysNoLongerWhatWasWrong() {
    QFETCH(QString, wrong);
    QFETCH(QString, right);
    if (!wrong.isEmpty())
        QVERIFY2(!m_manual.contains(wrong), qPrintable(wrong));
    QVERIFY2(m_manual.contains(right), qPrintable(right));
}

QTEST_APPLESS_MAIN(ManualTest)
#include "tst_manual.moc"
