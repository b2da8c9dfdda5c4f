/*
 * Chains an input layer and three fully connected ones; each takes the layer added just before it
 * as predecessor, so the call order fixes the wiring.
 */
#include "wave/InstrRecogNet.h"

#include "wave/D3Net.h"
#include "wave/D3NetLayer.h"

D3Net *createInstrRecogNet()
{
    D3Net *net = new D3Net(nullptr);
    net->addLayer(new D3NetLayerInput(4, 30, 17));
    net->addLayer(new D3NetLayerFull(net->lastLayer(), 20, &d3NetSigmoid, &d3NetSigmoidDeriv));
    net->addLayer(new D3NetLayerFull(net->lastLayer(), 20, &d3NetSigmoid, &d3NetSigmoidDeriv));
    net->addLayer(new D3NetLayerFull(net->lastLayer(), 2, &d3NetSigmoid, &d3NetSigmoidDeriv));
    return net;
}
