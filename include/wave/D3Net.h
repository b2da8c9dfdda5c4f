#pragma once
// A small layered neural net with three-dimensional layers, built in code and
// filled with weights from a net file. The layers are owned by the net.
#include <QObject>

#include <vector>

struct SerArchive;
class D3NetLayer;

class D3Net : public QObject
{
    Q_OBJECT

public:
    explicit D3Net(QObject *parent = nullptr);
    ~D3Net() override;

    // Takes ownership; the layers go in order from input to output.
    void addLayer(D3NetLayer *layer);
    D3NetLayer *lastLayer() const;
    D3NetLayer *layer(int index) const { return layers[size_t(index)]; }
    int layerCount() const { return count; }

    bool isModified() const { return modified; }
    void setNotifyChanges(bool on) { notifyChanges = on; }

    // The net file: int32 version, int32 layer count, then every layer's
    // record. Loading ends the program when the file does not match the built
    // net, then marks the net modified and, unless switched off, emits
    // si_changed.
    void serialize(SerArchive &ar);

signals:
    void si_changed();

private:
    int count = 0;
    std::vector<D3NetLayer *> layers;
    bool notifyChanges = true;
    bool modified = true;
};
