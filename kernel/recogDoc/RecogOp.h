#pragma once
// The undoable operations on a recognition document. Each holds the old and
// the new value of what it changes and puts either into the document with one
// apply(redo); it tells the editor which change flags to announce, whether
// playback must pause while it is applied, and how it relates to the
// finishing run (its finish kind). Drag operations are built once when a drag
// begins and take new values by update while it goes on; update returns
// whether the operation still changes anything.
//
// The editor owns an operation from beginOp or doOp on. Operations live only
// in memory. GUI thread only; apply takes the document's locks where the note
// playback reads what it replaces, and rebuilds the quantised voices after
// releasing them.
#include "kernel/recogDoc/RecogExportSettings.h"
#include "kernel/recogDoc/RecogSel.h"
#include "kernel/recogDoc/RecogToneTable.h"
#include "kernel/recogDoc/VoiceValues.h"
#include "wave/BeatTab.h"
#include "wave/CMusicKey.h"
#include "wave/CMusicTime.h"
#include "wave/CQuantSettings.h"
#include "wave/RecogParams.h"

#include <QString>
#include <QVector>

class RecogDoc;

// The document's change flags an operation announces.
enum RecogChange {
    RECOG_CHANGE_STD_PITCH = 0x02,
    RECOG_CHANGE_BEATS = 0x04,
    RECOG_CHANGE_VOICES = 0x08,
    RECOG_CHANGE_SETTINGS = 0x10,
    RECOG_CHANGE_TONES = 0x20,
    RECOG_CHANGE_EXPORT = 0x40
};

class RecogOp
{
public:
    // What an operation means to the finishing run.
    enum FinishKind {
        // It changes what the note recognition reads: a new run follows it.
        FINISH_INPUT = 0,
        // It works on the finished tones: refused while a run is active.
        FINISH_TONES = 1,
        FINISH_NEUTRAL = 2
    };

    RecogOp(RecogDoc *doc, const RecogSel &selBefore);
    virtual ~RecogOp();
    RecogOp(const RecogOp &) = delete;
    RecogOp &operator=(const RecogOp &) = delete;

    // Puts the new values (redo) or the old ones into the document.
    virtual void apply(bool redo) = 0;
    virtual int changeMask() const = 0;
    virtual bool stopSound() const = 0;
    virtual int finishKind() const = 0;

    RecogSel selBefore() const { return m_selBefore; }
    RecogSel selAfter() const { return m_selAfter; }

protected:
    // Every voice's tone list := lists under the tone lock, re-indexed in both
    // orders; with aligned, the aligned times are computed anew too, and with
    // active the voices' recognition switches are set under the same lock.
    // The quantised voices are rebuilt after the lock is released.
    void installTones(const RecogToneLists &lists, bool aligned, const QVector<bool> *active = nullptr) const;
    // The voices' recognition switches, in voice order.
    QVector<bool> activeFlags() const;
    void setActiveFlags(const QVector<bool> &flags) const;

    RecogDoc *m_doc;
    RecogSel m_selBefore;
    RecogSel m_selAfter;
};

// The finished tones, to restore without recognising them again.
class RecogOpFinish : public RecogOp
{
public:
    RecogOpFinish(RecogDoc *doc, const RecogSel &selBefore);
    void apply(bool redo) override;
    int changeMask() const override { return RECOG_CHANGE_SETTINGS | RECOG_CHANGE_TONES; }
    bool stopSound() const override { return false; }
    int finishKind() const override { return FINISH_TONES; }

private:
    RecogToneLists m_tones;
};

class RecogOpBeatTabDrag : public RecogOp
{
public:
    RecogOpBeatTabDrag(RecogDoc *doc, const RecogSel &selBefore);
    // Sets the parts given (null: kept); true while the time signature or the
    // marks differ from the old ones.
    bool update(const CMusicTime *musicTime, const QVector<BeatTabMark> *marks, const RecogSel *selAfter);
    QVector<BeatTabMark> origBeatMarks() const { return m_oldMarks; }

    void apply(bool redo) override;
    int changeMask() const override
    {
        return RECOG_CHANGE_BEATS | RECOG_CHANGE_SETTINGS | RECOG_CHANGE_TONES;
    }
    bool stopSound() const override { return false; }
    int finishKind() const override { return FINISH_INPUT; }

private:
    CMusicTime m_oldTime;
    CMusicTime m_newTime;
    QVector<BeatTabMark> m_oldMarks;
    QVector<BeatTabMark> m_newMarks;
};

class RecogOpMusicKey : public RecogOp
{
public:
    RecogOpMusicKey(RecogDoc *doc, const RecogSel &selBefore, const CMusicKey &newKey);
    void apply(bool redo) override;
    int changeMask() const override { return RECOG_CHANGE_SETTINGS; }
    bool stopSound() const override { return false; }
    int finishKind() const override { return FINISH_INPUT; }

private:
    CMusicKey m_old;
    CMusicKey m_new;
};

class RecogOpParamsDrag : public RecogOp
{
public:
    RecogOpParamsDrag(RecogDoc *doc, const RecogSel &selBefore);
    bool update(const RecogParams &params);
    void apply(bool redo) override;
    int changeMask() const override { return RECOG_CHANGE_SETTINGS; }
    bool stopSound() const override { return false; }
    int finishKind() const override { return FINISH_INPUT; }

private:
    RecogParams m_old;
    RecogParams m_new;
};

// The global quantisation settings.
class RecogOpQuantDrag : public RecogOp
{
public:
    RecogOpQuantDrag(RecogDoc *doc, const RecogSel &selBefore);
    bool update(const CQuantSettings &quant);
    void apply(bool redo) override;
    int changeMask() const override { return RECOG_CHANGE_SETTINGS; }
    bool stopSound() const override { return false; }
    int finishKind() const override { return FINISH_INPUT; }

private:
    CQuantSettings m_old;
    CQuantSettings m_new;
};

class RecogOpRecogExportSett : public RecogOp
{
public:
    RecogOpRecogExportSett(RecogDoc *doc, const RecogSel &selBefore, const RecogExportSettings &newSettings);
    void apply(bool redo) override;
    int changeMask() const override { return RECOG_CHANGE_EXPORT; }
    bool stopSound() const override { return false; }
    int finishKind() const override { return FINISH_NEUTRAL; }

private:
    RecogExportSettings m_old;
    RecogExportSettings m_new;
};

// A new standard pitch. The same sounding tones get new note numbers: raising
// the pitch by n semitones (rounded, halves upwards) lowers every tone and
// the key by n; tones are kept within the document's pitch range.
class RecogOpStdPitchFrq : public RecogOp
{
public:
    RecogOpStdPitchFrq(RecogDoc *doc, const RecogSel &selBefore, double newPitchHz);
    // The semitones by which the tones move down.
    int semitones() const { return m_semitones; }
    void apply(bool redo) override;
    int changeMask() const override
    {
        return RECOG_CHANGE_STD_PITCH | RECOG_CHANGE_SETTINGS | RECOG_CHANGE_TONES;
    }
    bool stopSound() const override { return true; }
    int finishKind() const override { return FINISH_INPUT; }

private:
    double m_oldHz;
    double m_newHz;
    CMusicKey m_oldKey;
    CMusicKey m_newKey;
    RecogToneLists m_oldTones;
    RecogToneLists m_newTones;
    int m_semitones = 0;
};

// Hand edits of the finished tones. A voice whose tones change has its
// recognition switched off, so that no run overwrites the edit; undo brings
// the old switch back.
class RecogOpTonesDrag : public RecogOp
{
public:
    RecogOpTonesDrag(RecogDoc *doc, const RecogSel &selBefore);
    // True when no finishing run is active.
    static bool canApply(const RecogDoc *doc, const RecogSel &sel);
    // New lists; every voice whose list differs from the old one (aligned
    // times aside) gets its switch off. True when any voice changed.
    bool update(const RecogToneLists &tones, const RecogSel *selAfter = nullptr);
    const QVector<bool> &newActiveFlags() const { return m_newActive; }

    void apply(bool redo) override;
    int changeMask() const override { return RECOG_CHANGE_VOICES | RECOG_CHANGE_SETTINGS | RECOG_CHANGE_TONES; }
    bool stopSound() const override { return false; }
    int finishKind() const override { return FINISH_TONES; }

private:
    QVector<bool> m_oldActive;
    QVector<bool> m_newActive;
    RecogToneLists m_oldTones;
    RecogToneLists m_newTones;
};

// The whole voice set-up, with new voice values and tone lists.
class RecogOpVoiceTab : public RecogOp
{
public:
    RecogOpVoiceTab(RecogDoc *doc, const RecogSel &selBefore, const QString &newXml,
                    const QVector<VoiceValues> &newValues, const RecogToneLists &newTones, const RecogSel &selAfter);
    void apply(bool redo) override;
    int changeMask() const override { return RECOG_CHANGE_VOICES | RECOG_CHANGE_SETTINGS | RECOG_CHANGE_TONES; }
    bool stopSound() const override { return true; }
    int finishKind() const override { return FINISH_INPUT; }

private:
    QString m_oldXml;
    QString m_newXml;
    QVector<VoiceValues> m_oldValues;
    QVector<VoiceValues> m_newValues;
    RecogToneLists m_oldTones;
    RecogToneLists m_newTones;
};

// One voice's recognition switch. Switching on is followed by a run that
// recognises the voice anew; switching off keeps its tones for hand edits.
class RecogOpVoiceTabActive : public RecogOp
{
public:
    RecogOpVoiceTabActive(RecogDoc *doc, const RecogSel &selBefore, int voice, bool active);
    // True when the voice is to be switched on or no finishing run is active.
    static bool canApply(const RecogDoc *doc, const RecogSel &sel, int voice, bool active);
    void apply(bool redo) override;
    int changeMask() const override { return RECOG_CHANGE_VOICES | RECOG_CHANGE_SETTINGS | RECOG_CHANGE_TONES; }
    bool stopSound() const override { return true; }
    int finishKind() const override { return m_new ? FINISH_INPUT : FINISH_TONES; }

private:
    int m_voice;
    bool m_old = false;
    bool m_new;
    std::vector<RecogTone> m_tones;
};

class RecogOpVoiceTabValuesDrag : public RecogOp
{
public:
    RecogOpVoiceTabValuesDrag(RecogDoc *doc, const RecogSel &selBefore);
    // True while the values differ from the old ones (GUI state aside).
    bool update(const QVector<VoiceValues> &values);
    void apply(bool redo) override;
    int changeMask() const override { return RECOG_CHANGE_VOICES; }
    bool stopSound() const override { return false; }
    int finishKind() const override { return FINISH_INPUT; }

private:
    QVector<VoiceValues> m_old;
    QVector<VoiceValues> m_new;
};

// The staff layout with the same staves and voice counts (names, sounds,
// distances); voice values and tones stay.
class RecogOpVoiceTabXml : public RecogOp
{
public:
    RecogOpVoiceTabXml(RecogDoc *doc, const RecogSel &selBefore, const QString &newXml);
    void apply(bool redo) override;
    int changeMask() const override { return RECOG_CHANGE_VOICES; }
    bool stopSound() const override { return true; }
    int finishKind() const override { return FINISH_NEUTRAL; }

private:
    QString m_old;
    QString m_new;
};

// A layout change dragged in the editor of staves, which has already shown
// the start XML.
class RecogOpVoiceTabXmlDrag : public RecogOp
{
public:
    RecogOpVoiceTabXmlDrag(RecogDoc *doc, const RecogSel &selBefore, const QString &startXml);
    // True while the XML differs from the one at the start of the drag.
    bool update(const QString &xml);
    void apply(bool redo) override;
    int changeMask() const override { return RECOG_CHANGE_VOICES; }
    bool stopSound() const override { return false; }
    int finishKind() const override { return FINISH_NEUTRAL; }

private:
    QString m_old;
    QString m_start;
    QString m_current;
};
