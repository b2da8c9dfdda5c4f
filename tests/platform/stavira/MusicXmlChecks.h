#pragma once
// The two outside checks of a written MusicXML file: the MusicXML 4.0 schema
// kept under tests/data (xmllint, without a network) and MuseScore 3, which
// reads the file and writes it out again as target (PDF or its own format).
#include "TestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <QString>

namespace staviratest {

inline bool schemaValid(const QString &path, QString *output)
{
    const QString dir = testing::marisco::testDataPath("musicxml-schema");
    qputenv("XML_CATALOG_FILES", (dir + "/catalog.xml").toLocal8Bit());
    return testing::marisco::runTool("xmllint", {"--noout", "--nonet", "--schema", dir + "/musicxml.xsd", path},
                                     output);
}

// Each run has a home of its own, so runs side by side never share MuseScore's
// settings.
inline bool museScoreConverts(const QString &path, const QString &target, QString *output)
{
    const QString home = testing::marisco::makeTempDir("mscore-home");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", home);
    for (const char *var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        env.insert(var, home + "/" + var);
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("mscore3", {"-o", target, path});
    const bool finished = p.waitForFinished(300000);
    *output = QString::fromLocal8Bit(p.readAll());
    return finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 && QFileInfo(target).size() > 0;
}

} // namespace staviratest
