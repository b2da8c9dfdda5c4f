#pragma once
// The document layer's messenger to the GUI: every question a recognition
// document has for the user goes out as one of these signals, and the GUI
// answers through the reference argument before the signal returns (the
// document layer opens no dialog). Without a connected receiver nothing
// answers: the arguments keep what the document put in. The kernel owns the
// one messenger; GUI thread only, answered through direct connections.
#include "kernel/recogDoc/RecogContentInfo.h"

#include <QObject>
#include <QString>

// A question about a project's recording that was not found or differs.
struct RecogDocComQueryAudioFile
{
    // Rich text.
    QString info;
    QString details;
    // Caption of the button that chooses another file.
    QString selectText;
    // The user may use the found file in spite of its differences.
    bool allowForce = false;
    // "SELECT", "FORCE" (only with allowForce) or "CANCEL".
    QString answer = QStringLiteral("CANCEL");
};

class RecogDocCom : public QObject
{
    Q_OBJECT
public:
    RecogDocCom() = default;

signals:
    // The new-project request: info arrives accepted, with the recording and
    // its whole length as the area. A cancel clears accepted; otherwise the
    // receiver may set singing, the area, karaoke and the channel count.
    void si_createFromAudioFile(RecogContentInfo &info);
    void si_queryAudioFile(RecogDocComQueryAudioFile &info);
    // A suggested path in; the chosen path, or an empty text for a cancel, out.
    void si_selectAudioFile(QString &sFileName);
};
