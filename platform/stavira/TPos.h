#pragma once
// A position in a score document: a system, a staff, a voice of that staff and
// the note object in that voice, counted from 0 at the start of the system (the
// signs of the first system are note objects too). The time within the system is
// kept beside the index, so a position made from a time gives that time back.
// The head mask says which note heads of a chord are meant (bit n for head n,
// -1 all, 0 none).
//
// A negative system stands for the objects on the page (texts placed on the
// page, DrawObjs) or for "before the score".
#include <QMetaType>

class StaviraDoc;

class TPos
{
public:
    TPos() = default;
    TPos(int system, int staff, int voice, int noteObj, int sysTime, int item, int context)
        : m_system(system), m_staff(staff), m_voice(voice), m_noteObj(noteObj), m_sysTime(sysTime), m_item(item),
          m_context(context)
    {
    }

    // The anchor of the page objects: system -1, every other field 0.
    static const TPos DrawObjs;

    int system() const { return m_system; }
    int staff() const { return m_staff; }
    int voice() const { return m_voice; }
    int noteObj() const { return m_noteObj; }
    // The time within the system, in ticks (1/1536 whole note).
    int sysTime() const { return m_sysTime; }
    // An item at the position, such as a draw object anchored there (0 for none).
    int item() const { return m_item; }
    // What the user pointed at when the library made the position (0: nothing special).
    int context() const { return m_context; }
    int headMask() const { return m_headMask; }

    void setSystem(int v) { m_system = v; }
    void setStaff(int v) { m_staff = v; }
    void setVoice(int v) { m_voice = v; }
    void setNoteObj(int v) { m_noteObj = v; }
    void setSysTime(int v) { m_sysTime = v; }
    void setItem(int v) { m_item = v; }
    void setContext(int v) { m_context = v; }
    void setHeadMask(int v) { m_headMask = v; }

    // Sets system, staff, voice and time, and points at the note object of that
    // voice which sounds at the time (the next one in a gap, the end after the
    // content). A staff or voice of -1 means no particular voice: the index is 0.
    void SetFromSysTime(const StaviraDoc *doc, int system, int sysTime, int staff, int voice);
    // The kept time within the system.
    int GetSysTime() const { return m_sysTime; }
    // Brings the position into the document: system and index into range, and
    // the time to the start of the note object pointed at (behind the last one:
    // the end of the voice's content in the system). Without a particular voice
    // (or with one the score does not have) the time becomes the latest start of
    // a note object of any voice at or before it. A negative system is left as
    // it is.
    void MakeValid(const StaviraDoc *doc);

    bool isPageObjectPos() const { return m_system < 0; }
    bool isEqualWithoutHeadMask(const TPos &o) const;
    bool operator==(const TPos &o) const { return isEqualWithoutHeadMask(o) && m_headMask == o.m_headMask; }
    bool operator!=(const TPos &o) const { return !(*this == o); }
    // Score order: system, staff, voice, note object, then the further fields and
    // last the head mask.
    bool operator<(const TPos &o) const;
    static bool lessWithoutHeadMask(const TPos &a, const TPos &b);

private:
    int m_system = 0;
    int m_staff = 0;
    int m_voice = 0;
    int m_noteObj = 0;
    int m_sysTime = 0;
    int m_item = 0;
    int m_context = 0;
    int m_headMask = 0;
};

Q_DECLARE_METATYPE(TPos)
