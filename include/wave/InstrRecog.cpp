#include "wave/InstrRecog.h"

#include "SerArchive.h"
#include "ToolsErr.h"
#include "wave/D3Net.h"
#include "wave/D3NetLayer.h"
#include "wave/InstrRecogNet.h"

#include <QFile>

// Outside any namespace, as Q_INIT_RESOURCE requires; the resource sits in the
// static wave library and must be registered before its first use.
static void initInstrRecogResource()
{
    Q_INIT_RESOURCE(instrRecog);
}

InstrRecog::~InstrRecog()
{
    if (initDone)
        delete d3net;
}

void InstrRecog::init(ToneRecog *recog)
{
    if (!recog)
        ERR("InstrRecog::init - No tone recog specified");
    toneRecog = recog;
    if (initDone)
        return;
    D3Net *built = createInstrRecogNet();
    initInstrRecogResource();
    QFile file(QStringLiteral(":/include/wave/instrRecog5.net"));
    if (!file.open(QIODevice::ReadOnly))
        ERR("InstrRecog::init - Cannot read network");
    QDataStream stream(&file);
    initArchiveStream(stream);
    SerArchive ar(&stream, false, true);
    built->serialize(ar);
    d3net = built;
    initDone = true;
}
