#pragma once
// The storable state of a recognition view: display mode, zooms, intensities,
// display, sound and tone-edit settings, selection, splitter and split rows
// and the scroll positions. The view hands it out as its GUI state; the
// document keeps it as its user data and so in the project file, as a QVariant
// of the meta type "RecogViewGuiData".
//
// A plain value; the vectors take whatever lengths were stored (the view uses
// at most four zooms, three intensities and four window starts).
#include <QByteArray>
#include <QDataStream>
#include <QMetaType>
#include <QVector>

#include "RecogViewSettings.h"
#include "ToneEditSettings.h"
#include "kernel/recogDoc/RecogSel.h"
#include "kernel/sound/SoundSettings.h"

struct SerArchive;

struct RecogViewGuiData
{
    // The record holds a view state; a default one does not, and a view ignores it.
    bool valid = false;
    // The record restores the whole state; this program writes false.
    bool full = false;
    // RecogView::DisplayMode values. The defaults are the view's own, so that a
    // record made valid without setting them shows what a new view shows.
    qint32 displayMode = 2;
    qint32 audioEditMode = 4;
    // Pixels per unit, in RecogView::ZoomKind order.
    QVector<double> zooms;
    // In RecogView::IntensityKind order.
    QVector<double> intensities;
    RecogViewSettings viewSettings;
    SoundSettings soundSettings;
    RecogSel selection;
    ToneEditSettings toneEditSettings;
    // QSplitter::saveState of the splitter between voice panel and analysis area.
    QByteArray splitterState;
    // Row stretches of the tone area and the score.
    qint32 splitTop = 2;
    qint32 splitBottom = 1;
    // Start of the visible window of each axis, in RecogView::ZoomKind order.
    QVector<double> scrollPos;

    bool operator==(const RecogViewGuiData &o) const;
    bool operator!=(const RecogViewGuiData &o) const { return !(*this == o); }

    // int32 version 1; valid and full, one byte each; the two modes as int32;
    // zooms and intensities, each an int32 count and the doubles; the view
    // settings, the sound settings, the selection and the tone-edit settings,
    // each its own record; the splitter state as a QByteArray; the two splits
    // as int32; the scroll positions, an int32 count and the doubles.
    //
    // Loading stops at the first failure (a count beyond the bytes left, a cut
    // record, a damaged selection or raster) with the stream's status set; the
    // fields are then partly read and the caller drops the record. A newer
    // version of any of the records raises WrongVersionException.
    void serialize(SerArchive &ar);

    // Registers the meta type with its stream operators and its comparison
    // (QVariants of it compare by value). Safe to call often.
    static void registerMetaType();
};

// Through an archive on the stream Qt hands over, its byte order left as it is
// (inside a project: little-endian, version 17). Reading fills the target only
// from a complete record; otherwise the stream's status is set and the target
// keeps its value. A newer version marks the stream corrupt and is noted for
// serVariant, which raises WrongVersionException once Qt's variant code has
// returned.
QDataStream &operator<<(QDataStream &stream, const RecogViewGuiData &data);
QDataStream &operator>>(QDataStream &stream, RecogViewGuiData &data);

Q_DECLARE_METATYPE(RecogViewGuiData)
