/*
 * Converts voice and sound records to and from packed little-endian bytes. A voice record is a
 * fixed header followed by a nested sound record, which holds four integers and three
 * length-prefixed strings. Encoding appends the fields in the order decoding reads them, so both
 * sides must change together. Decoding checks sizes before it reads and fills a local record
 * first, so a failure leaves the caller's record unchanged.
 */
#include "VltTuneRecords.h"

#include <QtEndian>

namespace VltTune {

namespace {

// Four 32-bit fields: size, program, bank word and reserved. The first string's length starts at
// this offset.
constexpr int SOUND_NUMERIC_SIZE = 16;

void putInt32(QByteArray &out, qint32 v)
{
    uchar b[4];
    qToLittleEndian<qint32>(v, b);
    out.append(reinterpret_cast<const char *>(b), 4);
}

// Reads from any address, aligned or not, as the voice record's integer at offset 7 requires. The
// caller makes sure that four bytes are there.
qint32 getInt32(const uchar *p)
{
    return qFromLittleEndian<qint32>(p);
}

QByteArray utf8Limited(const QString &s)
{
    QByteArray b = s.toUtf8();
    if (b.size() <= MAX_STRING_BYTES)
        return b;
    // b[n] is the first byte to be dropped. If a two-byte character straddles the limit, b[n] is
    // its second byte; n steps back once to the lead byte, and the whole character goes.
    int n = MAX_STRING_BYTES;
    // Step back over continuation bytes so the cut leaves whole characters.
    while (n > 0 && (uchar(b[n]) & 0xc0) == 0x80)
        --n;
    return b.left(n);
}

// The length counts UTF-8 bytes, not characters, and no terminator follows: "ü" is written as 2
// and two bytes.
void putString(QByteArray &out, const QString &s)
{
    const QByteArray b = utf8Limited(s);
    putInt32(out, b.size());
    out.append(b);
}

// Reads one string at pos within end; false when it does not fit.
bool getString(const uchar *data, int &pos, int end, QString *out)
{
    if (end - pos < 4)
        return false;
    const qint32 n = getInt32(data + pos);
    pos += 4;
    // Comparing n with the remaining space, not pos + n with end, cannot overflow on a huge
    // length.
    if (n < 0 || n > MAX_STRING_BYTES || n > end - pos)
        return false;
    *out = QString::fromUtf8(reinterpret_cast<const char *>(data + pos), n);
    pos += n;
    return true;
}

} // namespace

QByteArray SoundRecord::encode() const
{
    QByteArray out;
    putInt32(out, 0); // size, patched below
    putInt32(out, program);
    putInt32(out, bankWord);
    putInt32(out, reserved);
    putString(out, device);
    putString(out, sample);
    putString(out, genericSound);
    // The size includes its own four bytes: with three empty strings it is 16 + 3 * 4 = 28.
    qToLittleEndian<qint32>(out.size(), reinterpret_cast<uchar *>(out.data()));
    return out;
}

bool SoundRecord::decode(const uchar *data, int size, SoundRecord *out)
{
    if (!data || size < SOUND_RECORD_MIN_SIZE)
        return false;
    const qint32 recSize = getInt32(data);
    // The buffer may be longer than the record, but from here on recSize is the limit for the
    // strings, which must fill it exactly.
    if (recSize < SOUND_RECORD_MIN_SIZE || recSize > size)
        return false;
    SoundRecord r;
    r.program = getInt32(data + 4);
    r.bankWord = getInt32(data + 8);
    r.reserved = getInt32(data + 12);
    int pos = SOUND_NUMERIC_SIZE;
    if (!getString(data, pos, recSize, &r.device) || !getString(data, pos, recSize, &r.sample)
        || !getString(data, pos, recSize, &r.genericSound) || pos != recSize)
        return false;
    if (out)
        *out = r;
    return true;
}

bool SoundRecord::operator==(const SoundRecord &o) const
{
    return program == o.program && bankWord == o.bankWord && reserved == o.reserved && device == o.device
        && sample == o.sample && genericSound == o.genericSound;
}

QByteArray VoiceRecord::encode() const
{
    QByteArray out;
    out.append(char(kind));
    out.append(char(program7));
    out.append(char(volume));
    out.append(char(reserved3));
    out.append(char(reserved4));
    out.append(char(pan));
    out.append(char(channelFlags));
    putInt32(out, moduleChannel);
    out.append(sound.encode());
    return out;
}

bool VoiceRecord::decode(const uchar *data, int size, VoiceRecord *out)
{
    if (!data || size < VOICE_RECORD_MIN_SIZE || data[0] != VOICE_RECORD_KIND)
        return false;
    VoiceRecord r;
    r.kind = data[0];
    r.program7 = data[1];
    r.volume = data[2];
    r.reserved3 = data[3];
    r.reserved4 = data[4];
    // The cast restores the sign: byte 0xC0 is -64, not 192.
    r.pan = qint8(data[5]);
    r.channelFlags = data[6];
    r.moduleChannel = getInt32(data + 7);
    if (!SoundRecord::decode(data + VOICE_HEADER_SIZE, size - VOICE_HEADER_SIZE, &r.sound))
        return false;
    if (out)
        *out = r;
    return true;
}

// Bit 3 says whether a channel is preferred, the top four bits hold it less one: 0x98 gives 9 + 1
// = 10. 0 means no preference.
int VoiceRecord::preferredChannel() const
{
    return (channelFlags & 0x08) ? (channelFlags >> 4) + 1 : 0;
}

void VoiceRecord::setPreferredChannel(int channel)
{
    // Keeps the low three bits and drops the old preference, so a channel outside 1..16 clears it.
    channelFlags &= 0x07;
    if (channel >= 1 && channel <= 16)
        channelFlags |= quint8(0x08 | ((channel - 1) << 4));
}

bool VoiceRecord::operator==(const VoiceRecord &o) const
{
    return kind == o.kind && program7 == o.program7 && volume == o.volume && reserved3 == o.reserved3
        && reserved4 == o.reserved4 && pan == o.pan && channelFlags == o.channelFlags && moduleChannel == o.moduleChannel
        && sound == o.sound;
}

} // namespace VltTune
