#pragma once
// The byte records between the program and the sound module, little-endian.
//
// Voice record: 11 header bytes, then a sound record.
//   0 kind (255)   1 program, 7 bit (129 percussion)   2 volume 0..127
//   3 reserved (183)   4 reserved (0)   5 pan, signed -64..63
//   6 channel flags: bit 3 a preferred channel is given, bits 4-7 that channel - 1
//   7..10 int32: 0 from the program (no address travels; the sound record follows
//         at 11); in a record the module hands back, the MIDI channel in use (1..16)
// Sound record: int32 size (the record's whole length), int32 program (0..255, 256
// percussion, -1 empty), int32 bank word (-256; top byte instrument - 128 from 128
// on), int32 0, then three strings (output device, sample, generic sound), each an
// int32 byte count and that many bytes of UTF-8. With three empty strings the
// record is 28 bytes and the voice record 39.
// Note-on record: 12 bytes (NoteOnRecord).
//
// Decoding checks every size and count against the bytes given before it reads.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace VltTune {

constexpr int VOICE_HEADER_SIZE = 11;
constexpr int SOUND_RECORD_MIN_SIZE = 28;
constexpr int VOICE_RECORD_MIN_SIZE = VOICE_HEADER_SIZE + SOUND_RECORD_MIN_SIZE;
// Longest string a record may carry; with it every record fits RECORD_CAPACITY.
constexpr int MAX_STRING_BYTES = 1024;
constexpr int RECORD_CAPACITY = 4096;

constexpr quint8 VOICE_RECORD_KIND = 255;
constexpr int PROGRAM7_PERCUSSION = 129;
constexpr int PROGRAM_PERCUSSION = 256;
constexpr int PROGRAM_EMPTY = -1;
constexpr qint32 BANK_WORD_DEFAULT = -256;
constexpr quint8 VOICE_RESERVED3 = 183;
constexpr int NOTE_ON_STATUS = 144;

struct SoundRecord
{
    qint32 program = PROGRAM_EMPTY;
    qint32 bankWord = BANK_WORD_DEFAULT;
    qint32 reserved = 0;
    QString device;
    QString sample;
    QString genericSound;

    // The record's bytes; strings longer than MAX_STRING_BYTES in UTF-8 are cut
    // (at a character boundary).
    QByteArray encode() const;
    // Reads a record from the size bytes at data. False when the size field is
    // below 28 or beyond size, a string's count is negative, too long or runs past
    // the size field, or the strings do not end exactly at the size field.
    static bool decode(const uchar *data, int size, SoundRecord *out);

    bool operator==(const SoundRecord &o) const;
};

struct VoiceRecord
{
    quint8 kind = VOICE_RECORD_KIND;
    quint8 program7 = 0;
    quint8 volume = 100;
    quint8 reserved3 = VOICE_RESERVED3;
    quint8 reserved4 = 0;
    qint8 pan = 0;
    quint8 channelFlags = 0;
    qint32 moduleChannel = 0;
    SoundRecord sound;

    QByteArray encode() const;
    // False for fewer than 39 bytes, another kind, or a sound record that does not
    // decode within the bytes after the header.
    static bool decode(const uchar *data, int size, VoiceRecord *out);

    // 1..16, or 0 when none is given.
    int preferredChannel() const;
    // 1..16 sets it; anything else clears it.
    void setPreferredChannel(int channel);

    bool operator==(const VoiceRecord &o) const;
};

#pragma pack(push, 1)
struct NoteOnRecord
{
    qint16 voice = -1;
    quint8 pitch = 60;
    quint8 status = NOTE_ON_STATUS;
    qint16 velocity = 80;
    // 1/1000 semitone.
    qint16 tuning = 0;
    // -1 on entry; the module writes the note's handle (or leaves -1).
    qint16 noteHandle = -1;
    quint8 padding[2] = {0, 0};
};
#pragma pack(pop)

static_assert(sizeof(NoteOnRecord) == 12, "note-on record is 12 bytes");
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "records are little-endian in memory");

} // namespace VltTune
