#!/usr/bin/python3
# Makes tests/glyphsheet/data/fixture.ttf, the small font of the glyphsheet tests (needs
# python3-fonttools). 1000 units per em, ascent 800, descent 200: at 20 pixels 16 and 4.
#   .notdef  a hollow box (the font's missing-glyph box)
#   square   a filled square 100..700 x 0..600: U+4E00, U+56FD (国), U+3002 (。), U+FF0C (，)
#   wave     a triangle: U+FF5E (～); the font has no U+301C
#   fakebox  the outline of .notdef again: U+0041 ("A" renders like the missing box)
#   space    empty: U+0020, U+3000
import sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen


def rect(pen, x0, y0, x1, y1, clockwise=True):
    pts = [(x0, y0), (x0, y1), (x1, y1), (x1, y0)] if clockwise else [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]
    pen.moveTo(pts[0])
    for p in pts[1:]:
        pen.lineTo(p)
    pen.closePath()


def box():
    pen = TTGlyphPen(None)
    rect(pen, 100, 0, 600, 700)
    rect(pen, 150, 50, 550, 650, clockwise=False)
    return pen.glyph()


def square():
    pen = TTGlyphPen(None)
    rect(pen, 100, 0, 700, 600)
    return pen.glyph()


def wave():
    pen = TTGlyphPen(None)
    pen.moveTo((100, 200))
    pen.lineTo((400, 500))
    pen.lineTo((700, 200))
    pen.closePath()
    return pen.glyph()


def empty():
    return TTGlyphPen(None).glyph()


order = [".notdef", "space", "square", "wave", "fakebox"]
fb = FontBuilder(1000, isTTF=True)
fb.setupGlyphOrder(order)
fb.setupCharacterMap({0x20: "space", 0x3000: "space", 0x4E00: "square", 0x56FD: "square", 0x3002: "square",
                      0xFF0C: "square", 0xFF5E: "wave", 0x41: "fakebox"})
fb.setupGlyf({".notdef": box(), "space": empty(), "square": square(), "wave": wave(), "fakebox": box()})
fb.setupHorizontalMetrics({".notdef": (700, 100), "space": (500, 0), "square": (800, 100), "wave": (800, 100),
                           "fakebox": (700, 100)})
fb.setupHorizontalHeader(ascent=800, descent=-200)
fb.setupNameTable({"familyName": {"en": "Glyph Fixture", "zh": "字形样例"}, "styleName": "Regular",
                  "fullName": "Glyph Fixture Regular"})
fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
fb.setupPost()
fb.save(sys.argv[1] if len(sys.argv) > 1 else "fixture.ttf")
