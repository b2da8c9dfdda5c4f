/*
 * Keeps the layers of a net in input-to-output order and stores or loads them as one stream, the
 * version and layer count ahead of the layers' own records.
 */
#include "wave/D3Net.h"

#include "SerArchive.h"
#include "ToolsErr.h"
#include "wave/D3NetLayer.h"

D3Net::D3Net(QObject *parent) : QObject(parent) {}

D3Net::~D3Net()
{
    for (D3NetLayer *l : layers)
        delete l;
}

void D3Net::addLayer(D3NetLayer *layer)
{
    layers.push_back(layer);
    ++count;
}

D3NetLayer *D3Net::lastLayer() const
{
    return count > 0 ? layers[size_t(count - 1)] : nullptr;
}

void D3Net::serialize(SerArchive &ar)
{
    qint32 version = 1;
    serInt32(ar, version);
    qint32 storedCount = count;
    serInt32(ar, storedCount);
    // Loading creates no layers: a net built with four accepts only a stored count of four.
    if (!ar.isStoring() && storedCount != count)
        ERR("D3Net::serialize - Incompatible layer count");
    for (D3NetLayer *l : layers)
        l->serialize(ar);
    if (ar.isStoring())
        return;
    modified = true;
    if (notifyChanges)
        emit si_changed();
}
