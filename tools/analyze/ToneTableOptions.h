#pragma once
// The analysis tool's options on the tone table: its archive bytes as a
// project stores them (--tonetable), and the range queries of its interval
// maps over frames (--sounding A:B) and rhythm times (--sounding-time P:Q,
// each n/d), both repeatable. They show what the document's views and the
// note playback ask of the table.
#include "kernel/recogDoc/RecogToneTable.h"

#include <QCommandLineOption>
#include <QJsonObject>
#include <QString>
#include <QTextStream>
#include <QVector>

class QCommandLineParser;

class ToneTableOptions
{
public:
    ToneTableOptions();

    void addTo(QCommandLineParser &parser) const;
    // Reads the ranges; false with the message for the first malformed one.
    bool parse(const QCommandLineParser &parser, QString *error);

    const QCommandLineOption &fileOption() const { return m_fileOpt; }
    // The table's archive bytes; false with the message.
    static bool writeFile(const RecogToneTable &table, const QString &fileName, QString *error);

    // "toneTable" {"offRaster", "tonesOffQuant"}, "soundingFrames" and
    // "soundingTime" (lists of {"from", "to", "voices": one ascending index
    // list per voice}).
    void addJson(const RecogToneTable &table, QJsonObject &o) const;
    void printText(const RecogToneTable &table, QTextStream &out) const;

private:
    struct FrameRange
    {
        int from, to;
    };
    struct TimeRange
    {
        CFraction from, to;
    };

    QCommandLineOption m_fileOpt;
    QCommandLineOption m_framesOpt;
    QCommandLineOption m_timesOpt;
    QVector<FrameRange> m_frames;
    QVector<TimeRange> m_times;
};
