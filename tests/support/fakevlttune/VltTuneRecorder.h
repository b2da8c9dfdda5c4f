#pragma once
// The recording test module: a library named "vlttune" that logs every entry point
// call with its arguments and record bytes, and answers as the test scripts it.
// Tests reach its control functions through QLibrary (VltTuneRecorderControl).
#include "VltTuneAbi.h"

#include <QObject>
#include <QString>

// The module object the recorder hands out through entry point 1.
class VltTuneRecorderObject : public QObject
{
    Q_OBJECT
public:
    explicit VltTuneRecorderObject(QObject *parent = nullptr);

signals:
    void VltFileChangedQueued(int CFN, VltTune::VltFilePos pos);
    void Help(QString sTarget);
};
