#pragma once

// The fixture window's journal as the tests read it.

#include "appfixture.h"

#include "journal/journal.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace tarvelo::testing {

// The events of the fixture clock's day, without their stamps; a line
// without a stamp of that day shows as itself.
inline QStringList JournalEvents(AppFixture &app) {
    app.window->journal().flush();
    QFile file(QDir(app.folder.path()).filePath(QStringLiteral("journal/2024-02-03.log")));
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("no journal file")};
    static const QRegularExpression stamp(
        QStringLiteral("^2024-02-03 \\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d "));
    QStringList events;
    for (QString line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts))
        events << line.remove(stamp);
    return events;
}

} // namespace tarvelo::testing
