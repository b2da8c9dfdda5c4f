#pragma once
// What the application test main prepared before `App` was constructed.
#include <QString>

namespace appTest {

struct World
{
    QString root;       // scratch folder of this process
    QString tmpDir;     // TMPDIR of this process
    QString home;       // HOME
    QString configHome; // XDG_CONFIG_HOME: the settings store
    QString moduleDir;  // named with "-moduleDir="
    QString startFile;  // the existing recording on the command line
    QString moduleDirBeforeApp; // AppStatics answers before the application object existed
    QString languageBeforeApp;
};

extern World world;

} // namespace appTest
