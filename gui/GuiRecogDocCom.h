#pragma once
// The GUI's answers to the recognition document's questions: the kernel's
// messenger emits a request with a record by reference, and this object runs
// the matching dialog modally on the main window before the emission returns:
// the new-project dialog, the query for a missing or differing recording and
// the choice of an audio file. The GUI document manager owns it. GUI thread
// only; the connections are direct.
#include <QObject>
#include <QString>

struct RecogContentInfo;
struct RecogDocComQueryAudioFile;

class GuiRecogDocCom : public QObject
{
    Q_OBJECT
public:
    // Connects the running kernel's messenger (none without a kernel).
    GuiRecogDocCom();

public slots:
    void on_createFromAudioFile(RecogContentInfo &info);
    void on_queryAudioFile(RecogDocComQueryAudioFile &info);
    // The suggested path in; the chosen one, or an empty text after a cancel, out.
    void on_selectAudioFile(QString &sFileName);
};
