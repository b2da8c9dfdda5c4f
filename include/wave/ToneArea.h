#pragma once
// Onset candidates as weighted windows of spectrum samples, and their merging
// into sharp onset positions.
#include <QVector>
#include <QtGlobal>

#include <vector>

// The window of one onset candidate: the samples first..last (inclusive) with one
// weight each.
struct ToneArea
{
    qint32 first = 0;
    qint32 last = 0;
    QVector<double> weights{1.0};

    // The open window (a, d): samples a+1 .. d-1 weighted x times a smooth
    // trapezoid rising from a to b, flat to c and falling to d. Callers pass
    // a < b <= c < d.
    void init(int a, int b, int c, int d, double x);
};

// The pitch of an onset candidate (index into the analysis' pitch range) and its
// strength; kept parallel to the candidate's window.
struct ToneAreaPitch
{
    qint32 pitch = 0;
    float strength = 0.0f;
};

// An onset candidate as the analysis keeps it: the corners and factor that
// ToneArea::init takes, and the pitch index; the strength is float(x). Its
// window and weights are those init would store, worked out when needed, so that
// tens of thousands of candidates need no weight array each.
struct ToneAreaCandidate
{
    qint32 a = 0;
    qint32 b = 0;
    qint32 c = 0;
    qint32 d = 0;
    double x = 0.0;
    qint32 pitch = 0;

    ToneArea toArea() const;
};

// The trapezoid edges that candidates' weights are made of, by edge length: the
// value of the rising edge j samples after a and of the falling edge j samples
// after c (0 < j < length). The trapezoid's value depends only on the distances
// of the sample to the corners (all arithmetic on whole numbers is exact), so
// x * edge value is bit for bit the weight that ToneArea::init stores.
class ToneAreaEdges
{
public:
    // Tables for every edge length of the candidates in the lists.
    void addLengthsOf(const std::vector<ToneAreaCandidate> &candidates);
    // The tables of one length (index j, entry 0 unused); null for a length
    // without tables.
    const double *rising(int length) const;
    const double *falling(int length) const;

private:
    struct Edge
    {
        int length = 0;
        std::vector<double> rising;
        std::vector<double> falling;
    };
    const Edge *find(int length) const;
    void ensure(int length);
    // Few lengths (one per kind of candidate): a short list.
    std::vector<Edge> m_edges;
};

// Repeatedly picks the sample where the summed weight of the still unassigned
// windows is largest (the earliest of equal sums) and assigns every unassigned
// window covering it to that sample. assign gets one entry per window: its
// sample, or -1 for a window with no sample inside 0 .. numSample-1.
// Ends the program for a negative numSample.
void combineAreasToSharp(int numSample, const QVector<ToneArea> &areas, QVector<int> &assign);

// The same for the candidates of several lists taken one after the other as one
// list (the windows those of ToneAreaCandidate::toArea); edges must hold every
// edge length of the candidates. Any thread; reads the lists and edges only.
void combineCandidatesToSharp(int numSample, const std::vector<const std::vector<ToneAreaCandidate> *> &lists,
                              const ToneAreaEdges &edges, std::vector<int> &assign);
