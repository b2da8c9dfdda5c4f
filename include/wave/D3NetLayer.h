#pragma once
// Layers of the small three-dimensional neural net of the instrument recogniser.
// Each layer is an x-by-y-by-z array of neurons with its weighted input sums
// (net), its outputs (out, which the next layer reads) and, behind a previous
// layer, its error terms (delta).
#include <QString>

#include <vector>

struct SerArchive;

using D3NetFunc = double (*)(double);

// Activation of the input layer: its outputs are its net inputs.
double d3NetIdentity(double v);
double d3NetOne(double v);
double d3NetSigmoid(double v);
// Derivative of the sigmoid at the net input v.
double d3NetSigmoidDeriv(double v);

class D3NetLayer
{
public:
    // Ends the program for an extent below 1.
    D3NetLayer(D3NetLayer *prev, int x, int y, int z, D3NetFunc act, D3NetFunc deriv);
    virtual ~D3NetLayer();
    D3NetLayer(const D3NetLayer &) = delete;
    D3NetLayer &operator=(const D3NetLayer &) = delete;

    virtual QString typeName() const = 0;
    virtual bool hasWeights() const { return false; }
    virtual double bias(int x, int y, int z) const;
    // Weighted input sums only; applyActivation fills the outputs.
    virtual void forward() {}
    virtual void randomInit(double lo, double hi);
    virtual void serialize(SerArchive &ar) = 0;
    virtual void backPropagate() {}
    virtual void updateWeights(double rate);
    virtual int weightCount() const { return 0; }
    // Layers without weights hand out a scratch value, so a caller walking all
    // layers by index needs no special case.
    virtual double *weightPtr(int index);
    virtual int biasCount() const { return 0; }
    virtual double *biasPtr(int index);

    // out = act(net) where the outputs are a separate array.
    void applyActivation();

    D3NetLayer *prevLayer() const { return prev; }
    int sizeX() const { return x; }
    int sizeY() const { return y; }
    int sizeZ() const { return z; }
    int neuronCount() const { return x * y * z; }
    bool hasDelta() const { return !deltaArr.empty(); }

    double &netAt(int i, int j, int k) { return netArr[index(i, j, k)]; }
    double &outAt(int i, int j, int k) { return sharedOut ? netArr[index(i, j, k)] : outArr[index(i, j, k)]; }
    double &deltaAt(int i, int j, int k) { return deltaArr[index(i, j, k)]; }
    double activate(double v) const { return act(v); }
    double derivative(double v) const { return deriv(v); }

protected:
    int index(int i, int j, int k) const { return (i * y + j) * z + k; }

    D3NetLayer *prev;
    int x;
    int y;
    int z;
    D3NetFunc act;
    D3NetFunc deriv;
    std::vector<double> netArr;
    // Empty when the outputs are the net array itself (the identity activation).
    std::vector<double> outArr;
    bool sharedOut;
    std::vector<double> deltaArr;
    double scratch = 0.0;
};

class D3NetLayerInput : public D3NetLayer
{
public:
    D3NetLayerInput(int x, int y, int z);

    QString typeName() const override { return QStringLiteral("Input"); }
    void serialize(SerArchive &ar) override;
};

// A 1 x 1 x n layer fully connected to the previous one.
class D3NetLayerFull : public D3NetLayer
{
public:
    using Weights = std::vector<std::vector<std::vector<std::vector<double>>>>;

    D3NetLayerFull(D3NetLayer *prev, int n, D3NetFunc act, D3NetFunc deriv);

    QString typeName() const override { return QStringLiteral("Full"); }
    bool hasWeights() const override { return true; }
    double bias(int x, int y, int z) const override;
    void forward() override;
    void randomInit(double lo, double hi) override;
    // Ends the program when the stored structure is not the built one.
    void serialize(SerArchive &ar) override;
    void backPropagate() override;
    void updateWeights(double rate) override;
    int weightCount() const override;
    // Flat index ((i * Y + j) * Z + k) * n + l; ends the program out of range.
    double *weightPtr(int index) override;
    int biasCount() const override { return int(biasVec.size()); }
    double *biasPtr(int index) override;

    const Weights &weights() const { return weightVec; }

private:
    int n;
    Weights weightVec;
    std::vector<double> biasVec;
};
