#!/usr/bin/env python3
"""Renders the program's example recordings from note lists of our own.

Each piece is written as a Standard MIDI File, rendered with FluidSynth and the
FluidR3 General MIDI sound font (reverb and chorus off) and encoded with lame.
The MP3 files are committed (other library versions give other bytes, and the
program recognises an example by its checksum); run this only to make them
anew, then put the new MD5 sums into kernel/DocManager.cpp.

    python3 tools/examples/make-examples.py OUTDIR
"""
import os
import struct
import subprocess
import sys
import tempfile

SOUND_FONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
TICKS = 480  # per quarter, at 120 quarters per minute

NOTE = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def pitch(name):
    """'C4' -> 60, 'F#3' -> 54, 'Bb4' -> 70."""
    p = NOTE[name[0]]
    rest = name[1:]
    while rest and rest[0] in "#b":
        p += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    return 12 * (int(rest) + 1) + p


def line(text, start=0.0, channel=0, velocity=90):
    """'C4:1 D4:0.5 r:1' (durations in quarters) -> notes from start quarters."""
    notes, t = [], start
    for item in text.split():
        name, dur = item.split(":")
        dur = float(dur)
        if name != "r":
            for n in name.split("+"):
                notes.append((t, dur * 0.92, pitch(n), channel, velocity))
        t += dur
    return notes


def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, (n & 0x7F) | 0x80)
        n >>= 7
    return bytes(out)


def midi(notes, channels):
    """A format-0 file: tempo, per channel program and pan, then the notes."""
    events = []
    for ch, (program, pan, volume) in channels.items():
        events.append((0, 0, bytes([0xC0 | ch, program])))
        events.append((0, 0, bytes([0xB0 | ch, 10, pan])))
        events.append((0, 0, bytes([0xB0 | ch, 7, volume])))
    for start, dur, p, ch, vel in notes:
        on = round(start * TICKS)
        off = max(on + 1, round((start + dur) * TICKS))
        events.append((on, 2, bytes([0x90 | ch, p, vel])))
        events.append((off, 1, bytes([0x80 | ch, p, 0])))
    events.sort(key=lambda e: (e[0], e[1]))
    track = vlq(0) + b"\xff\x51\x03" + (500000).to_bytes(3, "big")
    now = 0
    for tick, _, data in events:
        track += vlq(tick - now) + data
        now = tick
    track += vlq(TICKS * 2) + b"\xff\x2f\x00"
    return b"MThd" + struct.pack(">IHHH", 6, 0, 1, TICKS) + b"MTrk" + struct.pack(">I", len(track)) + track


def spring():
    """A spring tune in E major for strings over a plucked bass."""
    melody = ("E5:1 G#5:1 G#5:1 G#5:1 F#5:0.5 E5:0.5 B5:3 B5:0.5 A5:0.5 "
              "G#5:1 G#5:1 G#5:1 F#5:0.5 E5:0.5 B5:3 B5:0.5 A5:0.5 "
              "G#5:1 A5:0.5 B5:0.5 A5:1 G#5:1 F#5:2 r:2 "
              "E5:1 G#5:1 G#5:1 G#5:1 F#5:0.5 E5:0.5 B5:3 r:1")
    bass = " ".join(["E3:1 B3:1 E3:1 B3:1"] * 4 + ["A2:1 E3:1 B2:1 F#3:1", "E3:4", "E3:1 B3:1 E3:1 B3:1", "E3:4"])
    notes = line(melody, channel=0, velocity=92) + line(bass, channel=1, velocity=70)
    return notes, {0: (48, 64, 110), 1: (45, 64, 100)}


def entertainer():
    """A ragtime opening on the piano: the pick-up run, then the tune over a stride left hand."""
    right = ("D5:0.5 D#5:0.5 E5:0.5 C6:1 E5:0.5 C6:1 E5:0.5 C6:2.5 r:0.5 "
             "C6:0.5 D6:0.5 D#6:0.5 E6:0.5 C6:0.5 D6:0.5 E6:1 B5:0.5 D6:1 C6:2 r:1 "
             "D5:0.5 D#5:0.5 E5:0.5 C6:1 E5:0.5 C6:1 E5:0.5 C6:2.5 r:0.5 "
             "A5:0.5 G5:0.5 F#5:0.5 A5:0.5 C6:0.5 E6:1 D6:0.5 C6:0.5 A5:0.5 D6:3")
    left = " ".join(["r:1.5", "C3:1 E3+G3+C4:1 G2:1 E3+G3+C4:1", "C3:1 E3+G3+C4:1 G2:1 E3+G3+C4:1",
                     "F2:1 A3+C4+F4:1 C3:1 A3+C4+F4:1", "C3:1 E3+G3+C4:1 G2:1 E3+G3+C4:1",
                     "C3:1 E3+G3+C4:1 G2:1 E3+G3+C4:1", "C3:1 E3+G3+C4:1 G2:1 E3+G3+C4:1",
                     "D3:1 F#3+A3+C4:1 A2:1 F#3+A3+C4:1", "G2:1 F3+G3+B3:1 D3:1 F3+G3+B3:1"])
    notes = line(right, channel=0, velocity=96) + line(left, channel=0, velocity=72)
    return notes, {0: (0, 64, 110)}


def song():
    """'Abendlied am See': a sung line (GM voice) in the stereo centre, guitar left, bass right."""
    voice = ("r:2 G4:1 A4:1 B4:2 G4:1 E4:1 D4:2 E4:1 G4:1 A4:3 r:1 "
             "B4:1 D5:1 D5:1.5 C5:0.5 B4:2 A4:1 G4:1 A4:2 B4:1 A4:1 G4:3 r:1")
    guitar = " ".join(["G3+B3+D4:1 r:1"] * 2 + ["G3+B3+D4:2 E3+G3+B3:2 D3+F#3+A3:2 C3+E3+G3:2 D3+F#3+A3:4",
                                                 "G3+B3+D4:2 B2+D3+G3:2 C3+E3+G3:2 D3+F#3+A3:2 G3+B3+D4:4"])
    bass = "G2:2 " + " ".join(["G2:2 E2:2 D2:2 C2:2 D2:4", "G2:2 B1:2 C2:2 D2:2 G1:4"])
    notes = (line(voice, channel=0, velocity=100) + line(guitar, channel=1, velocity=64)
             + line(bass, channel=2, velocity=80))
    return notes, {0: (53, 64, 120), 1: (24, 16, 90), 2: (33, 112, 100)}


PIECES = [("spring.mp3", spring), ("entertainer.mp3", entertainer), ("song.mp3", song)]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        for name, piece in PIECES:
            notes, channels = piece()
            mid = os.path.join(tmp, name + ".mid")
            wav = os.path.join(tmp, name + ".wav")
            with open(mid, "wb") as f:
                f.write(midi(notes, channels))
            subprocess.run(["fluidsynth", "-ni", "-q", "-R", "0", "-C", "0", "-g", "0.5", "-r", "44100",
                            "-F", wav, SOUND_FONT, mid], check=True, stdout=subprocess.DEVNULL)
            subprocess.run(["lame", "--quiet", "-b", "128", wav, os.path.join(out, name)], check=True)
            print(name)


if __name__ == "__main__":
    main()
