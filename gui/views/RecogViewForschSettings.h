#pragma once
// The research layers of a recognition view, switched by the research popup
// and never stored. A plain value, copied into the view's change signal.
#include <QMetaType>

struct RecogViewForschSettings
{
    // 0 off, 1 raw corridors, 2 final corridors.
    int pitchCorridors = 0;
    bool pitchPathes = false;
    bool sampleMeas = false;
    // Which sample measure, 0..9.
    int sampleMeasInd = 0;
    // Vertical scale of the sample measure, 1e-5..1e5.
    double sampleMeasScale = 1.0;
    bool markers = false;

    bool operator==(const RecogViewForschSettings &o) const
    {
        return pitchCorridors == o.pitchCorridors && pitchPathes == o.pitchPathes && sampleMeas == o.sampleMeas &&
               sampleMeasInd == o.sampleMeasInd && sampleMeasScale == o.sampleMeasScale && markers == o.markers;
    }
    bool operator!=(const RecogViewForschSettings &o) const { return !(*this == o); }
};

Q_DECLARE_METATYPE(RecogViewForschSettings)
