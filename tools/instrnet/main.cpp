// Writes the instrument recogniser's net file: the recogniser's net structure
// with every weight and bias drawn from a fixed-seed generator, so the file is
// the same on every machine and in every build. No result of the program
// depends on the values; the file only has to have the right layout.
#include "SerArchive.h"
#include "wave/D3Net.h"
#include "wave/D3NetLayer.h"
#include "wave/InstrRecogNet.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>

namespace {

// mt19937_64's sequence is fixed by the C++ standard; the mapping to [-r, r) is
// done here rather than by a distribution, whose algorithm is left to the library.
class WeightSource
{
public:
    double next(double r)
    {
        const double u = double(gen() >> 11) / 9007199254740992.0; // [0, 1)
        return (2.0 * u - 1.0) * r;
    }

private:
    std::mt19937_64 gen{20050u};
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: marisco-instrnet OUTPUT.net\n");
        return 2;
    }
    std::unique_ptr<D3Net> net(createInstrRecogNet());
    WeightSource source;
    for (int li = 0; li < net->layerCount(); ++li) {
        D3NetLayer *layer = net->layer(li);
        if (!layer->hasWeights())
            continue;
        // Scaled by the fan-in, as a freshly initialised net would be.
        const double r = 1.0 / std::sqrt(double(layer->prevLayer()->neuronCount()));
        for (int i = 0; i < layer->weightCount(); ++i)
            *layer->weightPtr(i) = source.next(r);
        for (int i = 0; i < layer->biasCount(); ++i)
            *layer->biasPtr(i) = source.next(r);
    }
    QSaveFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "marisco-instrnet: cannot write %s\n", argv[1]);
        return 1;
    }
    QDataStream stream(&file);
    initArchiveStream(stream);
    SerArchive ar(&stream, true, true);
    net->serialize(ar);
    if (stream.status() != QDataStream::Ok || !file.commit()) {
        std::fprintf(stderr, "marisco-instrnet: writing %s failed\n", argv[1]);
        return 1;
    }
    return 0;
}
