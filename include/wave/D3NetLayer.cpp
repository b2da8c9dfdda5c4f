/*
 * Computes, trains and stores the layers of the net. Going from input to output, forward must be
 * followed by applyActivation on a layer before the next one runs, because that one reads the
 * outputs. Training goes the other way: once the caller has filled the last layer's error terms,
 * backPropagate on a layer writes those of the layer before it. updateWeights then combines the
 * error terms with the outputs still held from the forward pass.
 */
#include "wave/D3NetLayer.h"

#include "SerArchive.h"
#include "ToolsErr.h"
#include "ToolsNum.h"

#include <cmath>

double d3NetIdentity(double v)
{
    return v;
}

double d3NetOne(double)
{
    return 1.0;
}

double d3NetSigmoid(double v)
{
    return 1.0 / (1.0 + std::exp(-v));
}

double d3NetSigmoidDeriv(double v)
{
    const double s = d3NetSigmoid(v);
    // The slope follows from the output alone: at v = 0, s is 0.5 and the result 0.25, its
    // maximum.
    return s * (1.0 - s);
}

D3NetLayer::D3NetLayer(D3NetLayer *prevLayer, int sx, int sy, int sz, D3NetFunc actFunc, D3NetFunc derivFunc)
    : prev(prevLayer), x(sx), y(sy), z(sz), act(actFunc), deriv(derivFunc), sharedOut(actFunc == &d3NetIdentity)
{
    if (x < 1 || y < 1 || z < 1)
        ERR("D3NetLayer::D3NetLayer - Invalid neuron size");
    const size_t count = size_t(x) * size_t(y) * size_t(z);
    netArr.assign(count, 0.0);
    // With the identity, outAt reads netArr, so a value written through netAt is an output at
    // once.
    if (!sharedOut)
        outArr.assign(count, 0.0);
    // The empty array of a layer without predecessor makes hasDelta false, which is where
    // back-propagation ends.
    if (prev)
        deltaArr.assign(count, 0.0);
}

D3NetLayer::~D3NetLayer() = default;

double D3NetLayer::bias(int, int, int) const
{
    return 0.0;
}

void D3NetLayer::randomInit(double, double) {}

void D3NetLayer::updateWeights(double) {}

double *D3NetLayer::weightPtr(int)
{
    return &scratch;
}

double *D3NetLayer::biasPtr(int)
{
    return &scratch;
}

void D3NetLayer::applyActivation()
{
    if (sharedOut)
        return;
    for (size_t i = 0; i < netArr.size(); ++i)
        outArr[i] = act(netArr[i]);
}

D3NetLayerInput::D3NetLayerInput(int sx, int sy, int sz)
    : D3NetLayer(nullptr, sx, sy, sz, &d3NetIdentity, &d3NetOne)
{
}

void D3NetLayerInput::serialize(SerArchive &ar)
{
    qint32 version = 1;
    serInt32(ar, version);
}

D3NetLayerFull::D3NetLayerFull(D3NetLayer *prevLayer, int count, D3NetFunc actFunc, D3NetFunc derivFunc)
    : D3NetLayer(prevLayer, 1, 1, count, actFunc, derivFunc), n(count)
{
    if (!prev)
        ERR("D3NetLayerFull::D3NetLayerFull - No previous layer");
    // Indexed [i][j][k][l]: from neuron (i, j, k) of the previous layer to neuron l of this one.
    weightVec.assign(size_t(prev->sizeX()),
                     std::vector<std::vector<std::vector<double>>>(
                         size_t(prev->sizeY()),
                         std::vector<std::vector<double>>(size_t(prev->sizeZ()), std::vector<double>(size_t(n), 0.0))));
    biasVec.assign(size_t(n), 0.0);
}

double D3NetLayerFull::bias(int, int, int sz) const
{
    return biasVec[size_t(sz)];
}

void D3NetLayerFull::forward()
{
    // Starting from the biases also overwrites the sums of the previous pass, which would
    // otherwise pile up.
    for (int l = 0; l < n; ++l)
        netArr[size_t(l)] = biasVec[size_t(l)];
    for (int i = 0; i < prev->sizeX(); ++i)
        for (int j = 0; j < prev->sizeY(); ++j)
            for (int k = 0; k < prev->sizeZ(); ++k) {
                const double v = prev->outAt(i, j, k);
                // A zero output adds nothing to the sums, so its n products are skipped.
                if (v == 0.0)
                    continue;
                const std::vector<double> &w = weightVec[size_t(i)][size_t(j)][size_t(k)];
                for (int l = 0; l < n; ++l)
                    netArr[size_t(l)] += w[size_t(l)] * v;
            }
}

void D3NetLayerFull::randomInit(double lo, double hi)
{
    for (auto &wi : weightVec)
        for (auto &wj : wi)
            for (auto &wk : wj)
                for (double &w : wk)
                    w = randomSignedRange(lo, hi);
    for (double &b : biasVec)
        b = randomSignedRange(lo, hi);
}

void D3NetLayerFull::serialize(SerArchive &ar)
{
    qint32 version = 1;
    serInt32(ar, version);
    // When storing, these carry the built sizes out; when loading, they are overwritten from the
    // file and then compared with the built ones.
    qint32 sx = prev->sizeX();
    qint32 sy = prev->sizeY();
    qint32 sz = prev->sizeZ();
    qint32 sn = n;
    serInt32(ar, sx);
    serInt32(ar, sy);
    serInt32(ar, sz);
    serInt32(ar, sn);
    if (!ar.isStoring() && (sx != prev->sizeX() || sy != prev->sizeY() || sz != prev->sizeZ() || sn != n))
        ERR("D3NetLayerFull::serialize - Incompatible layer structure");
    serVector4Double(ar, weightVec);
    serVectorDouble(ar, biasVec);
    if (ar.isStoring())
        return;
    // The counts inside the weight record are stored once more; a file whose
    // inner counts disagree with its header would leave the layer ragged.
    bool ok = ar.ok() && weightVec.size() == size_t(sx) && biasVec.size() == size_t(n);
    for (size_t i = 0; ok && i < weightVec.size(); ++i) {
        ok = weightVec[i].size() == size_t(sy);
        for (size_t j = 0; ok && j < weightVec[i].size(); ++j) {
            ok = weightVec[i][j].size() == size_t(sz);
            for (size_t k = 0; ok && k < weightVec[i][j].size(); ++k)
                ok = weightVec[i][j][k].size() == size_t(n);
        }
    }
    if (!ok)
        ERR("D3NetLayerFull::serialize - Incompatible layer structure");
}

void D3NetLayerFull::backPropagate()
{
    if (!prev->hasDelta())
        return;
    for (int i = 0; i < prev->sizeX(); ++i)
        for (int j = 0; j < prev->sizeY(); ++j)
            for (int k = 0; k < prev->sizeZ(); ++k) {
                // The error term of a neuron in the previous layer is its slope times the weighted
                // sum of the error terms here. With a slope of 0 the sum cannot matter, but the 0
                // is still stored so that no term of an earlier pass remains.
                double d = prev->derivative(prev->netAt(i, j, k));
                if (d != 0.0) {
                    const std::vector<double> &w = weightVec[size_t(i)][size_t(j)][size_t(k)];
                    double sum = 0.0;
                    for (int l = 0; l < n; ++l)
                        sum += w[size_t(l)] * deltaArr[size_t(l)];
                    d *= sum;
                }
                prev->deltaAt(i, j, k) = d;
            }
}

void D3NetLayerFull::updateWeights(double rate)
{
    for (int i = 0; i < prev->sizeX(); ++i)
        for (int j = 0; j < prev->sizeY(); ++j)
            for (int k = 0; k < prev->sizeZ(); ++k) {
                const double v = prev->outAt(i, j, k);
                if (v == 0.0)
                    continue;
                std::vector<double> &w = weightVec[size_t(i)][size_t(j)][size_t(k)];
                // With v = 0.5, a rate of 0.1 and an error term of 0.2, the weight drops by 0.01.
                // This has to come after backPropagate on this layer, which needs the weights that
                // the forward pass used.
                for (int l = 0; l < n; ++l)
                    w[size_t(l)] -= v * rate * deltaArr[size_t(l)];
            }
    // A bias acts like a weight whose input is 1, hence no factor v.
    for (int l = 0; l < n; ++l)
        biasVec[size_t(l)] -= deltaArr[size_t(l)] * rate;
}

int D3NetLayerFull::weightCount() const
{
    if (weightVec.empty() || weightVec[0].empty() || weightVec[0][0].empty())
        return 0;
    return int(weightVec.size() * weightVec[0].size() * weightVec[0][0].size() * weightVec[0][0][0].size());
}

double *D3NetLayerFull::weightPtr(int index)
{
    if (index < 0 || index >= weightCount())
        ERR("D3NetLayerFull::weightPtr - Index out of range");
    // Peels off the innermost dimension first. Behind a 4 x 30 x 17 layer with n = 20, index 12345
    // gives l = 5 (rest 617), k = 5 (rest 36), j = 6 and i = 1.
    const int l = index % n;
    index /= n;
    const int k = index % prev->sizeZ();
    index /= prev->sizeZ();
    const int j = index % prev->sizeY();
    const int i = index / prev->sizeY();
    return &weightVec[size_t(i)][size_t(j)][size_t(k)][size_t(l)];
}

double *D3NetLayerFull::biasPtr(int index)
{
    if (index < 0 || index >= int(biasVec.size()))
        ERR("D3NetLayerFull::biasPtr - Index out of range");
    return &biasVec[size_t(index)];
}
