#pragma once
// The progress protocol: every long computation reports its fraction done here and
// learns from the answer whether the user has cancelled. The protocol maps the
// computation's 0..1 into its area [from, to] of the whole job, so one protocol can
// be handed to several steps in a row, each with its own area.
//
// A null protocol means "no reports, no cancel"; protSetProgress and protUpdate
// accept one.
#include <QObject>

class CBackgrWorkProt : public QObject
{
    Q_OBJECT
public:
    CBackgrWorkProt() = default;

    // Reports x, the computation's own fraction (clamped to [0, 1], NaN counts as 0),
    // mapped into the area. False means: cancel.
    bool setProgress(double x);
    // Reports the last value again: for a computation that only polls for cancel.
    bool update();

    void getArea(double &from, double &to) const;
    // The area becomes part i of n equal parts of [x0, x1] (not of the current area).
    void setSubArea(int i, int n, double x0, double x1);
    // The area becomes [from, to], each clamped to [0, 1], swapped when reversed.
    void setArea(double from, double to);

    // The last value reported, on the whole job's 0..1 scale.
    double current() const { return m_current; }

public slots:
    // Shows value (on the whole job's scale); false means: cancel.
    virtual bool report(double value) = 0;

private:
    double m_from = 0.0;
    double m_to = 1.0;
    double m_current = 0.0;
};

// setProgress on a protocol that may be null (null: no report, continue).
inline bool protSetProgress(CBackgrWorkProt *prot, double x)
{
    return !prot || prot->setProgress(x);
}

// update on a protocol that may be null.
inline bool protUpdate(CBackgrWorkProt *prot)
{
    return !prot || prot->update();
}
