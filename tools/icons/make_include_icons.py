#!/usr/bin/env python3
"""Writes the SVG sources of the shared code's small icons into include/icons/.

The icons are drawn from a few primitives (staff, note heads, accidentals, clefs)
so that the whole set keeps one stroke weight and one ink colour. The build
renders the SVGs to the PNG set of the ":/include/icons/" resource; the GUI uses
the same SVGs as its scalable "incl-" versions. Run it again after a change and
commit the SVGs it writes.
"""
import os
import sys

INK = "#1a1a1a"
STAFF = "#7a7a7a"
SIZE = 32


def svg(body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n%s</svg>\n'
            % (SIZE, SIZE, SIZE, SIZE, body))


def f(v):
    return ("%.2f" % v).rstrip("0").rstrip(".")


def line(x1, y1, x2, y2, w, colour=INK, cap="butt"):
    return ('<line x1="%s" y1="%s" x2="%s" y2="%s" stroke="%s" stroke-width="%s" stroke-linecap="%s"/>\n'
            % (f(x1), f(y1), f(x2), f(y2), colour, f(w), cap))


def stroke_path(d, w, colour=INK):
    return ('<path d="%s" fill="none" stroke="%s" stroke-width="%s" stroke-linecap="round" '
            'stroke-linejoin="round"/>\n' % (d, colour, f(w)))


def fill_path(d, colour=INK):
    return '<path d="%s" fill="%s" fill-rule="evenodd"/>\n' % (d, colour)


def circle(cx, cy, r, colour=INK):
    return '<circle cx="%s" cy="%s" r="%s" fill="%s"/>\n' % (f(cx), f(cy), f(r), colour)


STAFF_TOP = 8.0
STAFF_GAP = 4.0


def staff():
    # Half a unit down, so that each one-unit line covers one whole pixel row at 32 pixels.
    return "".join(line(2, STAFF_TOP + k * STAFF_GAP + 0.5, 30, STAFF_TOP + k * STAFF_GAP + 0.5, 1, STAFF)
                   for k in range(5))


# Accidentals around a centre (x, y), scale s = 1 for a full-height symbol (about 20 units).
def sharp(x, y, s):
    out = line(x - 2 * s, y - 8 * s, x - 2 * s, y + 9 * s, 1.3 * s)
    out += line(x + 2 * s, y - 9 * s, x + 2 * s, y + 8 * s, 1.3 * s)
    out += line(x - 4.5 * s, y - 2 * s, x + 4.5 * s, y - 4.5 * s, 2.4 * s)
    out += line(x - 4.5 * s, y + 4.5 * s, x + 4.5 * s, y + 2 * s, 2.4 * s)
    return out


def flat(x, y, s):
    # y is the centre of the bowl, which sits on the note's line or space.
    out = line(x - 3 * s, y - 12 * s, x - 3 * s, y + 4 * s, 1.3 * s)
    out += stroke_path("M%s,%s C%s,%s %s,%s %s,%s" % (
        f(x - 3 * s), f(y + 4 * s), f(x + 6 * s), f(y - 1 * s),
        f(x + 4 * s), f(y - 6 * s), f(x - 3 * s), f(y - 2 * s)), 1.8 * s)
    return out


def natural(x, y, s):
    out = line(x - 2.5 * s, y - 9 * s, x - 2.5 * s, y + 4.5 * s, 1.3 * s)
    out += line(x + 2.5 * s, y - 4.5 * s, x + 2.5 * s, y + 9 * s, 1.3 * s)
    out += line(x - 2.5 * s, y - 2.5 * s, x + 2.5 * s, y - 4 * s, 2.4 * s)
    out += line(x - 2.5 * s, y + 4 * s, x + 2.5 * s, y + 2.5 * s, 2.4 * s)
    return out


def double_sharp(x, y, s):
    out = line(x - 5 * s, y - 5 * s, x + 5 * s, y + 5 * s, 2.2 * s, cap="square")
    out += line(x - 5 * s, y + 5 * s, x + 5 * s, y - 5 * s, 2.2 * s, cap="square")
    return out


def note_head(cx, cy, filled, rx=4.6, ry=3.2, angle=-20):
    head = '<ellipse cx="%s" cy="%s" rx="%s" ry="%s" transform="rotate(%d %s %s)" fill="%s"/>\n' % (
        f(cx), f(cy), f(rx), f(ry), angle, f(cx), f(cy), INK)
    if not filled:
        head += '<ellipse cx="%s" cy="%s" rx="%s" ry="%s" transform="rotate(%d %s %s)" fill="#ffffff"/>\n' % (
            f(cx), f(cy), f(rx * 0.72), f(ry * 0.45), angle - 15, f(cx), f(cy))
    return head


def note(value):
    if value == 1:
        out = '<ellipse cx="16" cy="16" rx="6.5" ry="4.4" fill="%s"/>\n' % INK
        out += '<ellipse cx="16" cy="16" rx="2.6" ry="3.4" transform="rotate(-40 16 16)" fill="#ffffff"/>\n'
        return svg(out)
    cx, cy = 12.5, 24.0
    stem_x = cx + 4.1
    top = 4.0
    out = note_head(cx, cy, value >= 4)
    out += line(stem_x, cy - 1.2, stem_x, top, 1.3)
    flags = {8: 1, 16: 2, 32: 3}.get(value, 0)
    for k in range(flags):
        y = top + k * 4.5
        out += fill_path("M%s,%s C%s,%s %s,%s %s,%s C%s,%s %s,%s %s,%s Z" % (
            f(stem_x - 0.6), f(y), f(stem_x + 1), f(y + 4), f(stem_x + 8), f(y + 6), f(stem_x + 5), f(y + 13),
            f(stem_x + 6.5), f(y + 7), f(stem_x + 1), f(y + 6.5), f(stem_x - 0.6), f(y + 4)))
    return svg(out)


def rest(value):
    if value == 0:
        # No rests at all: a quarter rest, struck through.
        return svg('<g opacity="0.45">%s</g>' % quarter_rest() + line(6, 26, 26, 6, 2.4, "#c00000", "round"))
    if value == 1:
        return svg(line(6, 12, 26, 12, 1) + fill_path("M11,12 L21,12 L21,16.5 L11,16.5 Z"))
    if value == 2:
        return svg(line(6, 18, 26, 18, 1) + fill_path("M11,13.5 L21,13.5 L21,18 L11,18 Z"))
    if value == 4:
        return svg(quarter_rest())
    hooks = {8: 1, 16: 2, 32: 3}[value]
    out = ""
    top = 8.0
    x_top = 21.0
    slope = 0.3
    bottom = 27.0
    out += line(x_top, top, x_top - slope * (bottom - top), bottom, 1.5, cap="round")
    for k in range(hooks):
        y = top + k * 5.0
        xs = x_top - slope * (y - top)
        out += circle(xs - 7, y + 0.5, 2.2)
        out += stroke_path("M%s,%s Q%s,%s %s,%s" % (f(xs - 8), f(y + 1.5), f(xs - 4), f(y + 4), f(xs), f(y)), 1.3)
    return svg(out)


def quarter_rest():
    return stroke_path("M13,4 L19.5,11.5 L14.5,16.5 L20,23 C16,21 12.5,22.5 16.5,28", 2.6)


def triplet():
    out = stroke_path("M11.5,10 C13,6 20.5,6 20.5,11 C20.5,14 18,15 15.5,15 "
                      "C18.5,15 21.5,16.5 21.5,20.5 C21.5,26 13,26.5 11,22", 2.4)
    out += stroke_path("M3,13 L3,8 L8,8", 1.5)
    out += stroke_path("M24,8 L29,8 L29,13", 1.5)
    return svg(out)


# Key signatures in the treble clef: the staff positions of the accidentals.
# Lines from the top: F5 = 8, D5 = 12, B4 = 16, G4 = 20, E4 = 24; spaces between.
SHARP_Y = [8, 14, 6, 12, 18, 10]        # F C G D A E
FLAT_Y = [16, 10, 18, 12, 20, 14]       # B E A D G C


def key(fifths):
    out = staff()
    for k in range(abs(fifths)):
        x = 5.5 + k * 4.1
        if fifths > 0:
            out += sharp(x, SHARP_Y[k], 0.42)
        else:
            out += flat(x, FLAT_Y[k], 0.42)
    return svg(out)


def alter(kind):
    if kind == "Sh1":
        return svg(sharp(16, 16, 1.1))
    if kind == "Sh2":
        return svg(double_sharp(16, 16, 1.1))
    if kind == "Fl1":
        return svg(flat(15, 19, 1.1))
    if kind == "Fl2":
        return svg(flat(11, 19, 1.0) + flat(20, 19, 1.0))
    return svg(natural(16, 16, 1.1))


def eight(x, y):
    return ('<circle cx="%s" cy="%s" r="1.3" fill="none" stroke="%s" stroke-width="0.9"/>\n'
            '<circle cx="%s" cy="%s" r="1.6" fill="none" stroke="%s" stroke-width="0.9"/>\n'
            % (f(x), f(y - 1.5), INK, f(x), f(y + 1.4), INK))


def g_clef():
    return stroke_path("M17,22 C13,22 12.5,17.5 16,16.5 C20,15.5 22,20 19,23 C16,26 9.5,25 9.5,19.5 "
                       "C9.5,13.5 17.5,11 18.5,5.5 C19.2,1.5 15.5,1 14.5,4.5 C13.5,8.5 15.5,20 16.5,28 "
                       "C16.8,31 12.5,31 12.5,29", 1.6)


def f_clef(line_y):
    out = stroke_path("M9,%s C9.5,%s 19,%s 19,%s C19,%s 13.5,%s 8,%s" % (
        f(line_y), f(line_y - 5), f(line_y - 5), f(line_y + 1), f(line_y + 8), f(line_y + 13), f(line_y + 15)), 2.0)
    out += circle(9.6, line_y + 0.3, 2.1)
    out += circle(22.5, line_y - 2, 1.2) + circle(22.5, line_y + 2, 1.2)
    return out


def c_clef(line_y):
    out = line(8, 7.6, 8, 24.4, 2.6) + line(11.3, 7.6, 11.3, 24.4, 1.0)
    for sign in (-1, 1):
        out += stroke_path("M12,%s C15,%s 15.5,%s 19.5,%s" % (
            f(line_y), f(line_y + sign * 1.5), f(line_y + sign * 7.5), f(line_y + sign * 7.5)), 1.6)
        out += circle(20.5, line_y + sign * 6.2, 2.3)
    return out


def clef(kind):
    out = staff()
    if kind.startswith("G"):
        out += g_clef()
    elif kind == "F":
        out += f_clef(12)
    elif kind.startswith("F"):
        out += f_clef(16 if kind == "F3" else 12)
    elif kind.startswith("C"):
        out += c_clef({"C1": 24, "C2": 20, "C3": 16, "C4": 12}[kind])
    elif kind == "Perc":
        out += line(13, 12, 13, 20, 2.6) + line(19, 12, 19, 20, 2.6)
    if kind.endswith("8va"):
        out += eight(25, 4)
    elif kind.endswith("8vb"):
        out += eight(25, 28)
    return svg(out)


def keyboard(x, y, w, h):
    out = '<rect x="%s" y="%s" width="%s" height="%s" fill="#ffffff" stroke="%s" stroke-width="1.2"/>\n' % (
        f(x), f(y), f(w), f(h), INK)
    keys = 7
    kw = w / keys
    for k in range(1, keys):
        out += line(x + k * kw, y, x + k * kw, y + h, 0.8)
    for k in (1, 2, 4, 5, 6):
        out += '<rect x="%s" y="%s" width="%s" height="%s" fill="%s"/>\n' % (
            f(x + k * kw - kw * 0.3), f(y), f(kw * 0.6), f(h * 0.6), INK)
    return out


def icons():
    out = {}
    out["accept"] = svg(stroke_path("M6,17 L13,24 L26,8", 4, "#2e9d3a"))
    out["sound"] = svg(fill_path("M4,12 L10,12 L17,6 L17,26 L10,20 L4,20 Z")
                       + stroke_path("M21,11.5 Q24,16 21,20.5", 2) + stroke_path("M24.5,7.5 Q30,16 24.5,24.5", 2))
    out["midiInstr"] = svg(keyboard(3, 9, 26, 14))
    out["midiGroup"] = svg(keyboard(8, 3, 21, 11) + keyboard(3, 16, 21, 11))
    for v in (1, 2, 4, 8, 16, 32):
        out["musicNote%d" % v] = note(v)
    for v in (0, 1, 2, 4, 8, 16, 32):
        out["musicRest%d" % v] = rest(v)
    out["musicTriplet"] = triplet()
    out["musicKey0"] = key(0)
    for n in range(1, 7):
        out["musicKeySh%d" % n] = key(n)
        out["musicKeyFl%d" % n] = key(-n)
    # Accidentals in the key icons' pattern: Sh / Fl with the number of steps, 0 natural.
    out["musicAlter0"] = alter("0")
    for kind in ("Sh1", "Sh2", "Fl1", "Fl2"):
        out["musicAlter" + kind] = alter(kind)
    for kind in ("G", "G8va", "G8vb", "F", "F8va", "F8vb", "F3", "C1", "C2", "C3", "C4", "Perc"):
        out["musicClef" + kind] = clef(kind)
    return out


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "include", "icons")
    os.makedirs(folder, exist_ok=True)
    all_icons = icons()
    for name, text in sorted(all_icons.items()):
        with open(os.path.join(folder, name + ".svg"), "w") as fh:
            fh.write(text)
    print("%d icons written to %s" % (len(all_icons), folder))
    # The GUI's icon folder serves the same drawings as its scalable "incl-" icons.
    qrc = os.path.join(os.path.dirname(__file__), "..", "..", "gui", "icons", "inclIcons.qrc")
    with open(qrc, "w") as fh:
        fh.write('<RCC>\n  <qresource prefix="/gui/icons">\n')
        for name in sorted(all_icons):
            fh.write('    <file alias="incl-%s.svg">../../include/icons/%s.svg</file>\n' % (name, name))
        fh.write("  </qresource>\n</RCC>\n")


if __name__ == "__main__":
    main()
