#pragma once
// Onset candidates as weighted windows of spectrum samples, and their merging
// into sharp onset positions.
#include <QVector>
#include <QtGlobal>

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

// Repeatedly picks the sample where the summed weight of the still unassigned
// windows is largest (the earliest of equal sums) and assigns every unassigned
// window covering it to that sample. assign gets one entry per window: its
// sample, or -1 for a window with no sample inside 0 .. numSample-1.
// Ends the program for a negative numSample.
void combineAreasToSharp(int numSample, const QVector<ToneArea> &areas, QVector<int> &assign);
