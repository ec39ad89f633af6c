#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace testsupport {

/** Folder of the checked-in test data (tests/data). */
inline QString dataDir()
{
    return QStringLiteral(BRENMOOR_TEST_DATA_DIR);
}

/** Folder of the built executables, where the records template is placed. */
inline QString binDir()
{
    return QStringLiteral(BRENMOOR_BIN_DIR);
}

/** The settings file of a window under the settings folder @p configHome (XDG_CONFIG_HOME). */
inline QString settingsFile(const QString& configHome)
{
    return QDir(configHome).filePath(QStringLiteral("brenmoor5082/brenmoor5082.conf"));
}

/**
 * Writes a settings file under @p configHome that holds only the decimal
 * mark ",". A first start takes the mark from the locale, and the tests run
 * under "C" ("."); the window tests were written for the comma of the
 * window's own start state, which this gives them whatever the locale.
 */
inline void seedCommaDecimalMark(const QString& configHome)
{
    const QString path = settingsFile(configHome);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write("[display]\ndecimalPoint=false\n");
}

} // namespace testsupport
