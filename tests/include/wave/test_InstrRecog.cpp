// The instrument recogniser's net: structure, net file form, layer arithmetic.
#include "SerArchive.h"
#include "wave/D3Net.h"
#include "wave/D3NetLayer.h"
#include "wave/InstrRecog.h"
#include "wave/InstrRecogNet.h"

#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// The recogniser only keeps the tone recogniser's address; no test here needs
// a real one.
ToneRecog *fakeToneRecog(int &slot)
{
    // The pointer must never be dereferenced. It only carries a distinct address, so two different
    // slots give two recognisers that compare unequal.
    return reinterpret_cast<ToneRecog *>(&slot);
}

// Reads the net file compiled into the program. The recogniser has to be initialised before the
// file is opened, because that makes the path resolvable. A failed open is only an EXPECT, so the
// function then carries on and returns whatever the read gives.
QByteArray resourceBytes()
{
    InstrRecog loader; // registers the resource
    int slot = 0;
    loader.init(fakeToneRecog(slot));
    QFile f(":/include/wave/instrRecog5.net");
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// The first flag of the archive picks the direction: true here stores, false in loadNet reads.
// Both sides set the stream up through initArchiveStream, so the byte order matches.
QByteArray storeNet(D3Net &net)
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    initArchiveStream(s);
    SerArchive ar(&s, true, true);
    net.serialize(ar);
    return bytes;
}

void loadNet(D3Net &net, const QByteArray &bytes)
{
    QDataStream s(bytes);
    initArchiveStream(s);
    SerArchive ar(&s, false, true);
    net.serialize(ar);
}

// Overwrites four bytes with the lowest byte first, the order the net file uses. For example
// 0x40000000 becomes 00 00 00 40. Going through quint32 keeps the shifts well defined for negative
// values.
void putInt32(QByteArray &bytes, int offset, qint32 v)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char((quint32(v) >> (8 * i)) & 0xff);
}

TEST(InstrRecogNet, ResourceLoadsWithTheStatedStructure)
{
    InstrRecog recog;
    int slot = 0;
    recog.init(fakeToneRecog(slot));
    ASSERT_TRUE(recog.isInit());
    D3Net *net = recog.net();
    ASSERT_EQ(net->layerCount(), 4);
    EXPECT_EQ(net->layer(0)->typeName(), "Input");
    EXPECT_EQ(net->layer(0)->weightCount(), 0);
    // Weight counts are inputs times outputs: 4 * 30 * 17 * 20 = 40800, then 20 * 20 = 400 and 20
    // * 2 = 40. Each neuron has one bias.
    const int weights[] = {0, 40800, 400, 40};
    const int biases[] = {0, 20, 20, 2};
    for (int l = 1; l < 4; ++l) {
        EXPECT_EQ(net->layer(l)->typeName(), "Full");
        EXPECT_EQ(net->layer(l)->weightCount(), weights[l]) << l;
        EXPECT_EQ(net->layer(l)->biasCount(), biases[l]) << l;
    }
    // Weights came from the file, not the zeros of the built net.
    EXPECT_NE(*net->layer(1)->weightPtr(0), 0.0);
    EXPECT_NE(*net->layer(3)->biasPtr(1), 0.0);
}

TEST(InstrRecogNet, FileRoundTripsByteForByte)
{
    const QByteArray file = resourceBytes();
    // A full layer stores 20 header bytes, a 4-byte count before each nested vector, and 8 bytes
    // per weight and bias. That gives 335244, 3476 and 452 bytes for the three full layers, and 12
    // more for the header and input record make 339184.
    ASSERT_EQ(file.size(), 339184);
    // Header: version 1, four layers; the input layer's record is its version.
    EXPECT_EQ(file.left(12).toHex(), QByteArray("010000000400000001000000"));
    // First full layer: version 1, input 4 x 30 x 17, 20 outputs, then the
    // outer weight count 4.
    EXPECT_EQ(file.mid(12, 24).toHex(), QByteArray("01000000040000001e000000110000001400000004000000"));

    std::unique_ptr<D3Net> net(createInstrRecogNet());
    net->setNotifyChanges(false);
    loadNet(*net, file);
    EXPECT_EQ(storeNet(*net), file);
}

TEST(InstrRecogNet, LoadingMarksModifiedAndNotifies)
{
    const QByteArray file = resourceBytes();
    std::unique_ptr<D3Net> net(createInstrRecogNet());
    // The spy has to be attached before the first load, or that load's signal would be missed.
    QSignalSpy spy(net.get(), &D3Net::si_changed);
    loadNet(*net, file);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(net->isModified());
    // With notification off, loading again must not emit, so the count stays at 1.
    net->setNotifyChanges(false);
    loadNet(*net, file);
    EXPECT_EQ(spy.count(), 1);
    storeNet(*net);
    EXPECT_EQ(spy.count(), 1);
}

// Repeated initialisation must not replace the net, since callers may hold its pointer. The tone
// recogniser's address, however, follows the latest call.
TEST(InstrRecogNet, InitTwiceKeepsTheFirstNet)
{
    InstrRecog recog;
    int a = 0;
    int b = 0;
    recog.init(fakeToneRecog(a));
    D3Net *first = recog.net();
    recog.init(fakeToneRecog(a));
    EXPECT_EQ(recog.net(), first);
    recog.init(fakeToneRecog(b));
    EXPECT_EQ(recog.net(), first);
    EXPECT_EQ(recog.toneRecognizer(), fakeToneRecog(b));
}

// One way to spoil a good net file and the text expected on stderr. The damage functions are
// lambdas without captures, which is what lets them convert to a plain function pointer.
struct DamageCase
{
    const char *name;
    void (*damage)(QByteArray &);
    const char *message;
};

void PrintTo(const DamageCase &c, std::ostream *os) { *os << c.name; }

class InstrRecogNetDamaged : public ::testing::TestWithParam<DamageCase>
{
};

TEST_P(InstrRecogNetDamaged, EndsWithTheMismatchText)
{
    QByteArray file = resourceBytes();
    GetParam().damage(file);
    // The statement runs in a child process, so the exit with code 1 ends only that child. The
    // damaged bytes are prepared beforehand, which keeps a failure to read the resource out of the
    // expected exit.
    EXPECT_EXIT(
        {
            std::unique_ptr<D3Net> net(createInstrRecogNet());
            loadNet(*net, file);
        },
        ::testing::ExitedWithCode(1), GetParam().message);
}

// Offsets follow the record layout. Offset 4 is the layer count, 16 the first input dimension and
// 32 the outer weight count of the first full layer. The last layer occupies the final 452 bytes,
// with its output count 16 bytes in. Cutting at 200000 lands inside the first full layer's
// weights, after a header that still agrees.
INSTANTIATE_TEST_SUITE_P(
    Table, InstrRecogNetDamaged,
    ::testing::Values(
        DamageCase{"layerCount7", [](QByteArray &f) { putInt32(f, 4, 7); }, "D3Net::serialize - Incompatible layer count"},
        DamageCase{"input2x30x17", [](QByteArray &f) { putInt32(f, 16, 2); },
                   "D3NetLayerFull::serialize - Incompatible layer structure"},
        DamageCase{"outputs3", [](QByteArray &f) { putInt32(f, f.size() - 452 + 16, 3); },
                   "D3NetLayerFull::serialize - Incompatible layer structure"},
        // The header agrees but the nested weight counts do not: the layer would
        // be left ragged.
        DamageCase{"innerCount", [](QByteArray &f) { putInt32(f, 32, 3); },
                   "D3NetLayerFull::serialize - Incompatible layer structure"},
        DamageCase{"hugeInnerCount", [](QByteArray &f) { putInt32(f, 32, 0x40000000); },
                   "D3NetLayerFull::serialize - Incompatible layer structure"},
        DamageCase{"truncated", [](QByteArray &f) { f.truncate(200000); },
                   "D3NetLayerFull::serialize - Incompatible layer structure"},
        DamageCase{"empty", [](QByteArray &f) { f.clear(); }, "D3Net::serialize - Incompatible layer count"}));

TEST(InstrRecogDeath, PreconditionsEndTheProgram)
{
    EXPECT_EXIT(InstrRecog().init(nullptr), ::testing::ExitedWithCode(1), "InstrRecog::init - No tone recog specified");
    EXPECT_EXIT(D3NetLayerInput(4, 30, 0), ::testing::ExitedWithCode(1), "D3NetLayer::D3NetLayer - Invalid neuron size");
    // Three inputs and two outputs give 6 weights with indices 0 to 5, so 6 is the first index
    // past the end.
    EXPECT_EXIT(
        {
            D3NetLayerInput in(1, 1, 3);
            D3NetLayerFull full(&in, 2, &d3NetSigmoid, &d3NetSigmoidDeriv);
            full.weightPtr(6);
        },
        ::testing::ExitedWithCode(1), "D3NetLayerFull::weightPtr - Index out of range");
}

TEST(D3NetLayers, WeightIndexOrder)
{
    D3NetLayerInput in(1, 1, 3);
    D3NetLayerFull full(&in, 2, &d3NetSigmoid, &d3NetSigmoidDeriv);
    EXPECT_EQ(full.weightCount(), 6);
    // The output index runs fastest, then the last input dimension: 2 * 2 + 1 = 5, and index 2 is
    // input 1, output 0.
    EXPECT_EQ(full.weightPtr(5), &full.weights()[0][0][2][1]);
    EXPECT_EQ(full.weightPtr(2), &full.weights()[0][0][1][0]);

    D3NetLayerInput in3(2, 3, 2);
    D3NetLayerFull full3(&in3, 4, &d3NetSigmoid, &d3NetSigmoidDeriv);
    // ((1 * 3 + 2) * 2 + 1) * 4 + 3 = 47
    EXPECT_EQ(full3.weightPtr(47), &full3.weights()[1][2][1][3]);
    // 2 * 3 * 2 * 4 = 48, so index 47 above is the very last weight.
    EXPECT_EQ(full3.weightCount(), 48);

    // Layers without weights hand out a scratch value.
    EXPECT_EQ(in.weightPtr(0), in.biasPtr(3));
    EXPECT_EQ(in.bias(0, 0, 0), 0.0);
}

TEST(D3NetLayers, ForwardBackwardAndUpdate)
{
    D3NetLayerInput in(1, 1, 2);
    D3NetLayerFull hidden(&in, 2, &d3NetSigmoid, &d3NetSigmoidDeriv);
    D3NetLayerFull out(&hidden, 1, &d3NetSigmoid, &d3NetSigmoidDeriv);
    EXPECT_FALSE(in.hasDelta());
    EXPECT_TRUE(hidden.hasDelta());

    // The input layer's outputs are its net inputs.
    in.netAt(0, 0, 0) = 2.0;
    // A zero input removes weights 2 and 3 from the sums below and later shows that they are not
    // updated.
    in.netAt(0, 0, 1) = 0.0;
    EXPECT_EQ(in.outAt(0, 0, 0), 2.0);

    for (int i = 0; i < 4; ++i)
        *hidden.weightPtr(i) = 0.5 * (i + 1); // w[0][0][0] = {0.5, 1}, w[0][0][1] = {1.5, 2}
    *hidden.biasPtr(0) = -1.0;
    *hidden.biasPtr(1) = 0.25;
    // forward only fills the net inputs, bias plus weighted inputs: -1 + 0.5 * 2 = 0 and 0.25 + 1
    // * 2 = 2.25. applyActivation must follow before the outputs are usable.
    hidden.forward();
    EXPECT_DOUBLE_EQ(hidden.netAt(0, 0, 0), -1.0 + 0.5 * 2.0);
    EXPECT_DOUBLE_EQ(hidden.netAt(0, 0, 1), 0.25 + 1.0 * 2.0);
    EXPECT_EQ(hidden.outAt(0, 0, 0), 0.0); // forward leaves the outputs alone
    hidden.applyActivation();
    EXPECT_DOUBLE_EQ(hidden.outAt(0, 0, 0), 0.5);
    EXPECT_DOUBLE_EQ(hidden.outAt(0, 0, 1), 1.0 / (1.0 + std::exp(-2.25)));
    EXPECT_EQ(hidden.bias(0, 0, 1), 0.25);

    *out.weightPtr(0) = 2.0;
    *out.weightPtr(1) = -1.0;
    // The delta of the last layer is set by hand. backPropagate reads a layer's own delta and
    // fills that of the layer below, as derivative at the lower net input times weight times
    // delta.
    out.deltaAt(0, 0, 0) = 0.5;
    out.backPropagate();
    EXPECT_DOUBLE_EQ(hidden.deltaAt(0, 0, 0), d3NetSigmoidDeriv(0.0) * 2.0 * 0.5);
    EXPECT_DOUBLE_EQ(hidden.deltaAt(0, 0, 1), d3NetSigmoidDeriv(2.25) * -1.0 * 0.5);

    // Back-propagating into the input layer has no delta to fill.
    hidden.backPropagate();

    // Replacing the propagated deltas with round numbers makes the update checks independent of
    // the backward pass.
    hidden.deltaAt(0, 0, 0) = 0.1;
    hidden.deltaAt(0, 0, 1) = -0.2;
    // Each weight loses input * rate * delta: 0.5 - 2 * 0.5 * 0.1 = 0.4, and the negative delta
    // raises the second to 1.2. A bias acts like a weight whose input is 1.
    hidden.updateWeights(0.5);
    EXPECT_DOUBLE_EQ(*hidden.weightPtr(0), 0.5 - 2.0 * 0.5 * 0.1);
    EXPECT_DOUBLE_EQ(*hidden.weightPtr(1), 1.0 + 2.0 * 0.5 * 0.2);
    EXPECT_DOUBLE_EQ(*hidden.weightPtr(2), 1.5); // input 0 leaves its weights alone
    EXPECT_DOUBLE_EQ(*hidden.biasPtr(0), -1.0 - 0.1 * 0.5);
}

// The two arguments bound the magnitude, lower end included and upper end excluded. The sign is
// left open, hence the fabs.
TEST(D3NetLayers, RandomInitStaysInItsRange)
{
    D3NetLayerInput in(2, 2, 2);
    D3NetLayerFull full(&in, 3, &d3NetSigmoid, &d3NetSigmoidDeriv);
    full.randomInit(0.1, 0.2);
    for (int i = 0; i < full.weightCount(); ++i) {
        EXPECT_GE(std::fabs(*full.weightPtr(i)), 0.1);
        EXPECT_LT(std::fabs(*full.weightPtr(i)), 0.2);
    }
    for (int i = 0; i < full.biasCount(); ++i)
        EXPECT_GE(std::fabs(*full.biasPtr(i)), 0.1);
}

} // namespace
