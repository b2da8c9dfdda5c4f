#!/usr/bin/env python3
"""Writes the SVG sources of the program's own icons into gui/icons/.

Every icon is a plain symbol drawn from a few primitives on a 32-unit grid, so the
whole set keeps one stroke weight. Colour variants are named by suffix: no suffix
is the icon's base colour, "-black", "-green", "-white" and "-gray" the colour of
that name, "Transp" the same at half opacity. Tool-bar icons that come with a
"-black" or "-green" variant sit on the program-coloured bar and are white; all
others are drawn in the program colour. The shared code's "incl-" icons are
written by make_include_icons.py into include/icons/. Run this again after a
change and commit the SVGs it writes, together with gui/icons/guiIcons.qrc.
"""
import os
import sys

PRG = "#004d33"      # program colour
PRG_L1 = "#008757"
PRG_L2 = "#00ad6d"
PRG_L3 = "#9fd2c0"
GRAY0 = "#666666"
GRAY1 = "#909090"
BLACK = "#222524"
WHITE = "#ffffff"
WARN = "#eb4655"
WARN_BACKGR = "#fffa66"
HELP = "#0058b0"

VARIANT = {"": PRG, "-black": BLACK, "-green": PRG_L2, "-white": WHITE, "-gray": GRAY1, "-bar": WHITE}


def f(v):
    return ("%.2f" % v).rstrip("0").rstrip(".")


def svg(body, w=32, h=32, opacity=None):
    if opacity is not None:
        body = '<g opacity="%s">\n%s</g>\n' % (f(opacity), body)
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n%s</svg>\n'
            % (w, h, w, h, body))


def line(x1, y1, x2, y2, c, w=2.5, cap="round"):
    return ('<line x1="%s" y1="%s" x2="%s" y2="%s" stroke="%s" stroke-width="%s" stroke-linecap="%s"/>\n'
            % (f(x1), f(y1), f(x2), f(y2), c, f(w), cap))


def path(d, c, w=2.5):
    return ('<path d="%s" fill="none" stroke="%s" stroke-width="%s" stroke-linecap="round" '
            'stroke-linejoin="round"/>\n' % (d, c, f(w)))


def fill(d, c):
    return '<path d="%s" fill="%s"/>\n' % (d, c)


def rect(x, y, w, h, c, stroke=None, sw=2, rx=0):
    if stroke:
        return ('<rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="%s" stroke="%s" stroke-width="%s"/>\n'
                % (f(x), f(y), f(w), f(h), f(rx), c, stroke, f(sw)))
    return '<rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="%s"/>\n' % (f(x), f(y), f(w), f(h), f(rx), c)


def circle(cx, cy, r, c, stroke=None, sw=2):
    if stroke:
        return '<circle cx="%s" cy="%s" r="%s" fill="%s" stroke="%s" stroke-width="%s"/>\n' % (
            f(cx), f(cy), f(r), c, stroke, f(sw))
    return '<circle cx="%s" cy="%s" r="%s" fill="%s"/>\n' % (f(cx), f(cy), f(r), c)


def text(x, y, size, s, c, weight="bold"):
    # Letters as paths would be nicer, but a generic sans family renders everywhere.
    return ('<text x="%s" y="%s" font-family="sans-serif" font-size="%s" font-weight="%s" '
            'text-anchor="middle" fill="%s">%s</text>\n' % (f(x), f(y), f(size), weight, c, s))


# ---- symbols: each takes the ink colour

def plus(c):
    return line(16, 6, 16, 26, c, 3.5) + line(6, 16, 26, 16, c, 3.5)


def cross(c, w=3):
    return line(8, 8, 24, 24, c, w) + line(24, 8, 8, 24, c, w)


def arrow_right(c):
    return line(6, 16, 24, 16, c, 3) + path("M17,9 L25,16 L17,23", c, 3)


def back(c):
    return line(26, 16, 8, 16, c, 3) + path("M15,9 L7,16 L15,23", c, 3)


def arrow_up(c):
    return line(16, 26, 16, 8, c, 3) + path("M9,15 L16,7 L23,15", c, 3)


def arrow_down(c):
    return line(16, 6, 16, 24, c, 3) + path("M9,17 L16,25 L23,17", c, 3)


def beat(c):
    return (circle(16, 22, 5, c) + line(21, 22, 21, 5, c, 2) + line(4, 28, 28, 28, c, 1.5)
            + line(8, 4, 8, 12, c, 2) + line(26, 4, 26, 12, c, 2))


def beat_marker(c, bar):
    out = fill("M9,4 L23,4 L16,13 Z", c) + line(16, 12, 16, 28, c, 3 if bar else 1.5)
    if bar:
        out += line(10, 28, 22, 28, c, 2)
    return out


def program_mark(main, accent):
    # Two note heads joined by a beam over a rounded square: the program's own mark.
    out = rect(1, 1, 30, 30, main, rx=7)
    out += fill("M11,8 L25,5 L25,9 L11,12 Z", WHITE)
    out += line(12, 10, 12, 22, WHITE, 2) + line(24, 7, 24, 19, WHITE, 2)
    out += '<ellipse cx="9" cy="23" rx="4" ry="3" fill="%s"/>\n' % accent
    out += '<ellipse cx="21" cy="20" rx="4" ry="3" fill="%s"/>\n' % accent
    return out


def maker_mark(c):
    # A "v" in a circle: the maker's simple mark.
    return circle(16, 16, 14, c) + path("M9,10 L16,23 L23,10", WHITE, 3.5)


def close_mark(c, hover):
    out = ""
    if hover:
        out += circle(16, 16, 13, WARN)
        c = WHITE
    return out + line(10, 10, 22, 22, c, 3) + line(22, 10, 10, 22, c, 3)


def gear(c):
    out = circle(16, 16, 8, "none", c, 4)
    for k in range(8):
        import math
        a = k * math.pi / 4
        out += line(16 + 9 * math.cos(a), 16 + 9 * math.sin(a), 16 + 13 * math.cos(a), 16 + 13 * math.sin(a), c, 4,
                    "butt")
    return out


def cursor_tone(c):
    # A vertical caret with a notch pointing at the tone row (hot spot on the left middle).
    return line(2, 2, 2, 18, c, 2.5, "butt") + fill("M2,6 L12,10 L2,14 Z", c)


def cursor_tracking(c, copy):
    # 36 x 50: a hand-drawn pitch line with the pointer at (0, 30).
    out = fill("M0,30 L14,22 L14,38 Z", c)
    out += path("M14,30 C20,18 26,42 34,26", c, 3)
    if copy:
        out += rect(20, 36, 14, 12, WHITE, c, 1.5) + line(27, 38, 27, 46, c, 2) + line(23, 42, 31, 42, c, 2)
    return out


def trash(c):
    return (line(7, 8, 25, 8, c, 2.5) + path("M13,8 L13,5 L19,5 L19,8", c, 2)
            + path("M9,8 L10.5,27 L21.5,27 L23,8", c, 2.5) + line(14, 12, 14, 23, c, 1.5) + line(18, 12, 18, 23, c, 1.5))


def direction(c, horizontal):
    if horizontal:
        return line(5, 16, 27, 16, c, 2.5) + path("M10,11 L5,16 L10,21", c, 2.5) + path("M22,11 L27,16 L22,21", c, 2.5)
    return line(16, 5, 16, 27, c, 2.5) + path("M11,10 L16,5 L21,10", c, 2.5) + path("M11,22 L16,27 L21,22", c, 2.5)


def folder(c):
    return fill("M3,9 L3,26 L27,26 L29,13 L10,13 L8,9 Z", "none") + path(
        "M3,26 L3,7 L11,7 L13,10 L26,10 L26,13 M3,26 L7,14 L30,14 L26,26 Z", c, 2.2)


def disk(c):
    return path("M5,5 L23,5 L27,9 L27,27 L5,27 Z", c, 2.2) + rect(10, 5, 11, 7, c) + rect(9, 17, 14, 10, "none", c, 2)


def help_field(c):
    return circle(16, 16, 13, c) + text(16, 22.5, 18, "?", WHITE)


def intensity(c):
    return "".join(rect(4 + k * 6.5, 24 - k * 5.5, 4.5, 4 + k * 5.5, c) for k in range(4))


def logo_text_mark(c):
    # A wide mark: the maker's circle and a bar standing for the name.
    return maker_mark(c).replace(WHITE, PRG) if c == WHITE else maker_mark(c)


def popup_arrow(c, small=False):
    if small:
        return fill("M10,13 L22,13 L16,20 Z", c)
    return fill("M7,11 L25,11 L16,22 Z", c)


def qt_mark(c):
    return rect(3, 5, 26, 22, "#41cd52", rx=5) + circle(15, 16, 6, "none", WHITE, 2.5) + line(18, 19, 23, 24, WHITE,
                                                                                                 2.5)


def undo_redo(c, redo):
    d = "M9,13 L23,13 C29,13 29,25 23,25 L14,25"
    out = path(d, c, 3) + path("M14,7 L8,13 L14,19", c, 3)
    if redo:
        return '<g transform="matrix(-1 0 0 1 32 0)">\n%s</g>\n' % out
    return out


def reset(c):
    return path("M24,10 A10,10 0 1 0 26,18", c, 3) + fill("M19,4 L28,5 L26,13 Z", c)


def midi_notes(c, quant):
    out = ""
    for k, (x, y, w) in enumerate([(3, 7, 10), (13, 14, 8), (20, 21, 9)]):
        out += rect(x, y, w, 4.5, c, rx=1)
    if quant:
        for x in (3, 13, 21):
            out += line(x, 3, x, 29, c, 1)
    else:
        out += line(3, 29, 29, 29, c, 1.5)
    return out


def mouse(c):
    return (rect(9, 4, 14, 24, "none", c, 2.2, rx=7) + line(16, 4, 16, 12, c, 2) + line(9, 12, 23, 12, c, 2))


def play(c):
    return fill("M9,5 L26,16 L9,27 Z", c)


def stop(c):
    return rect(7, 7, 18, 18, c, rx=2)


def record_beats(c):
    return circle(12, 16, 7, "#d02020") + line(22, 7, 22, 25, c, 2.5) + line(28, 7, 28, 25, c, 2.5)


def rewind(c, last_play):
    out = rect(5, 7, 3.5, 18, c) + fill("M26,7 L26,25 L10,16 Z", c)
    if last_play:
        out = fill("M17,7 L17,25 L4,16 Z", c) + fill("M29,7 L29,25 L16,16 Z", c)
    return out


def sound_test(c):
    return play(c).replace("M9,5 L26,16 L9,27 Z", "M5,9 L17,16 L5,23 Z") + path("M21,10 Q26,16 21,22", c, 2.5) + path(
        "M25,6 Q33,16 25,26", c, 2.5)


def volume(c):
    return fill("M4,12 L10,12 L17,6 L17,26 L10,20 L4,20 Z", c) + path("M21,11.5 Q24,16 21,20.5", c, 2) + path(
        "M24.5,7.5 Q30,16 24.5,24.5", c, 2)


def wave(c):
    d = "M2,16"
    heights = [3, 8, 12, 6, 10, 4, 11, 7, 9, 3, 5]
    out = ""
    for k, h in enumerate(heights):
        x = 3 + k * 2.6
        out += line(x, 16 - h, x, 16 + h, c, 1.6)
    return out


def spec_carpet(c):
    out = rect(3, 3, 26, 26, "none", c, 1.5)
    for k, (y, x0, x1) in enumerate([(9, 6, 16), (14, 10, 26), (19, 5, 20), (24, 12, 25)]):
        out += line(x0, y, x1, y, c, 3, "butt")
    return out


def staff_lines(c, y0):
    return "".join(line(3, y0 + k * 3.5, 29, y0 + k * 3.5, c, 1.2, "butt") for k in range(5))


def staff_insert(c, above):
    if above:
        return plus_small(c, 16, 7) + staff_lines(c, 15)
    return staff_lines(c, 3) + plus_small(c, 16, 25)


def plus_small(c, x, y):
    return line(x - 5, y, x + 5, y, c, 2.5) + line(x, y - 5, x, y + 5, c, 2.5)


def start_info(c, kind):
    # The start side bar lies on the window's programme colour: its icons are
    # light (c) with programme-coloured details.
    if kind == "Help":
        return circle(16, 16, 13, c) + text(16, 22.5, 18, "?", PRG)
    if kind == "HelpPdf":
        return path("M7,3 L20,3 L26,9 L26,29 L7,29 Z", c, 2) + text(16.5, 23, 9, "PDF", c)
    if kind == "MyVlt":
        return circle(16, 11, 6, c) + fill("M5,29 C5,18 27,18 27,29 Z", c)
    if kind == "Prg":
        return program_mark(c, PRG_L3)
    return rect(3, 7, 26, 18, "none", c, 2, rx=3) + fill("M13,11 L21,16 L13,21 Z", c)


def tempo(c):
    return path("M10,28 L14,4 L18,4 L22,28 Z", c, 2) + line(16, 22, 23, 8, c, 2) + line(8, 28, 24, 28, c, 2)


def tempo_step(c, up):
    return tempo(c).replace("stroke-width=\"2\"", "stroke-width=\"1.6\"") + (
        fill("M23,3 L29,10 L17,10 Z", c) if up else fill("M23,12 L29,5 L17,5 Z", c))


def tones(c):
    return "".join(rect(4 + k * 5, 24 - k * 4, 6, 3.5, c, rx=1) for k in range(5))


def transpose(c, d):
    out = '<ellipse cx="12" cy="21" rx="5" ry="3.8" transform="rotate(-20 12 21)" fill="%s"/>\n' % c
    out += line(16.5, 20, 16.5, 5, c, 2)
    if d >= 0:
        out += fill("M22,12 L27,5 L32,12 Z", c) if d > 0 else ""
    if d <= 0:
        out += fill("M22,20 L27,27 L32,20 Z", c) if d < 0 else ""
    if d == 0:
        out += fill("M22,12 L27,5 L32,12 Z", c) + fill("M22,20 L27,27 L32,20 Z", c)
    return out


def two_voices(c):
    out = '<ellipse cx="9" cy="22" rx="4.5" ry="3.4" transform="rotate(-20 9 22)" fill="%s"/>\n' % c
    out += line(13, 21, 13, 6, c, 2)
    out += '<ellipse cx="22" cy="12" rx="4.5" ry="3.4" transform="rotate(-20 22 12)" fill="%s"/>\n' % GRAY1
    out += line(18, 13, 18, 28, GRAY1, 2)
    return out


def warn_field(c):
    return fill("M16,3 L30,28 L2,28 Z", WARN_BACKGR) + path("M16,3 L30,28 L2,28 Z", WARN, 2) + line(
        16, 11, 16, 20, BLACK, 3) + circle(16, 24.5, 1.8, BLACK)


def window_split(c, horizontal):
    out = rect(3, 5, 26, 22, "none", c, 2, rx=2)
    if horizontal:
        return out + line(16, 5, 16, 27, c, 2)
    return out + line(3, 16, 29, 16, c, 2)


def zoom(c, zoom_in):
    out = circle(13, 13, 9, "none", c, 3) + line(20, 20, 28, 28, c, 4)
    out += line(9, 13, 17, 13, c, 2.5)
    if zoom_in:
        out += line(13, 9, 13, 17, c, 2.5)
    return out


def icons():
    out = {}
    out["empty"] = svg("")
    out["add"] = svg(plus(PRG))
    out["arrowRight"] = svg(arrow_right(PRG))
    out["back"] = svg(back(PRG))
    out["beat"] = svg(beat(PRG))
    out["beatMarkerBar"] = svg(beat_marker("#0058b0", True))
    out["beatMarkerBeat"] = svg(beat_marker("#0058b0", False))
    out["vltTrellune-full"] = svg(program_mark(PRG_L1, PRG_L3))
    out["vltTrellune-light"] = svg(program_mark(PRG, PRG_L2))
    out["veltrano"] = svg(maker_mark(PRG))
    out["logoVeltranoSoftware-white"] = svg(circle(12, 16, 10, WHITE) + path("M7,11 L12,21 L17,11", PRG, 3)
                                            + rect(25, 12, 36, 8, WHITE, rx=2), 64, 32)
    out["qt"] = svg(qt_mark(PRG))
    out["close"] = svg(close_mark(GRAY0, False))
    out["closeHover"] = svg(close_mark(GRAY0, True))
    out["config"] = svg(gear(PRG))
    out["cursorToneCursor"] = svg(cursor_tone(BLACK), 20, 20)
    out["cursorToneTracking"] = svg(cursor_tracking(BLACK, False), 36, 50)
    out["cursorToneTrackingCopy"] = svg(cursor_tracking(BLACK, True), 36, 50)
    out["delete"] = svg(trash(PRG))
    out["directionH"] = svg(direction(PRG, True))
    out["directionV"] = svg(direction(PRG, False))
    out["helpField"] = svg(help_field(HELP))
    out["moveDown"] = svg(arrow_down(PRG))
    out["moveUp"] = svg(arrow_up(PRG))
    out["redo"] = svg(undo_redo(PRG, True))
    out["undo"] = svg(undo_redo(PRG, False))
    out["reset"] = svg(reset(PRG))
    # Tool-bar families: white on the bar, a "-black" and/or "-green" variant beside.
    bar = {
        "fileOpen": (folder, ["-black"]),
        "fileSave": (disk, ["-black"]),
        "intensity": (intensity, ["-black"]),
        "soundMidiNotQuant": (lambda c: midi_notes(c, False), ["-black"]),
        "soundMidiQuant": (lambda c: midi_notes(c, True), ["-black", "-green"]),
        "soundPlay": (play, ["-green"]),
        "soundRewind": (lambda c: rewind(c, False), ["-green"]),
        "soundRewindLastPlay": (lambda c: rewind(c, True), ["-green"]),
        "soundVolume": (volume, ["-green"]),
        "soundWave": (wave, ["-green"]),
        "tempo": (tempo, ["-green"]),
    }
    for name, (draw, variants) in bar.items():
        out[name] = svg(draw(WHITE))
        for v in variants:
            out[name + v] = svg(draw(VARIANT[v]))
    for v in ("-gray", "-green", "-white"):
        out["popupArrow" + v] = svg(popup_arrow(VARIANT[v]))
        out["popupArrow" + v + "Transp"] = svg(popup_arrow(VARIANT[v]), opacity=0.5)
    out["popupArrowSmall-green"] = svg(popup_arrow(VARIANT["-green"], True))
    out["soundMouse"] = svg(mouse(PRG))
    out["soundRecordBeats"] = svg(record_beats(PRG))
    out["soundStop"] = svg(stop(PRG))
    out["soundTest"] = svg(sound_test(PRG))
    out["specCarpet"] = svg(spec_carpet(PRG))
    out["staffInsertAbove"] = svg(staff_insert(PRG, True))
    out["staffInsertBelow"] = svg(staff_insert(PRG, False))
    for kind in ("Help", "HelpPdf", "MyVlt", "Prg", "Videos"):
        out["startInfo" + kind] = svg(start_info(WHITE, kind))
    out["tempoDown"] = svg(tempo_step(PRG, False))
    out["tempoUp"] = svg(tempo_step(PRG, True))
    out["tones"] = svg(tones(PRG))
    out["transpose"] = svg(transpose(PRG, 0))
    out["transposeDown"] = svg(transpose(PRG, -1))
    out["transposeUp"] = svg(transpose(PRG, 1))
    out["twoVoices"] = svg(two_voices(PRG))
    out["warnField"] = svg(warn_field(PRG))
    out["windowSplitH"] = svg(window_split(PRG, True))
    out["windowSplitV"] = svg(window_split(PRG, False))
    out["zoomIn"] = svg(zoom(PRG, True))
    out["zoomOut"] = svg(zoom(PRG, False))
    return out


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "gui", "icons")
    os.makedirs(folder, exist_ok=True)
    all_icons = icons()
    for name, body in sorted(all_icons.items()):
        with open(os.path.join(folder, name + ".svg"), "w") as fh:
            fh.write(body)
    with open(os.path.join(folder, "guiIcons.qrc"), "w") as fh:
        fh.write('<RCC>\n  <qresource prefix="/gui/icons">\n')
        for name in sorted(all_icons):
            fh.write('    <file>%s.svg</file>\n' % name)
        fh.write("  </qresource>\n</RCC>\n")
    print("%d icons written to %s" % (len(all_icons), folder))


if __name__ == "__main__":
    main()
