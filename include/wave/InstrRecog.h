#pragma once
// The instrument recogniser of the tone-area analysis: a small net with a
// 4 x 30 x 17 input and one sigmoid output per area group (0 "PIANO", 1
// "WIND"), weights from the resource ":/include/wave/instrRecog5.net". Created,
// used and destroyed by one level step on the analysis thread.
class D3Net;
class ToneRecog;

class InstrRecog
{
public:
    InstrRecog() = default;
    ~InstrRecog();
    InstrRecog(const InstrRecog &) = delete;
    InstrRecog &operator=(const InstrRecog &) = delete;

    // Stores the tone recogniser (every call) and, the first time, builds the
    // net and reads its weights. Ends the program for a null recogniser or an
    // unreadable resource.
    void init(ToneRecog *toneRecog);

    bool isInit() const { return initDone; }
    ToneRecog *toneRecognizer() const { return toneRecog; }
    D3Net *net() const { return d3net; }

private:
    bool initDone = false;
    ToneRecog *toneRecog = nullptr;
    D3Net *d3net = nullptr;
};
