#!/usr/bin/env python3
"""Draws every picture of the image table as a small SVG in one consistent style, and
renders the PNG form of each with librsvg (through svg2png.c beside this script).

    python3 assets/images/src/draw_images.py

Icons are 24-unit line drawings in one ink colour (screens tint them); card backgrounds,
empty-state pictures and the logo are flat drawings in the theme's own colours.
"""
import math
import os
import pathlib
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
OUT = HERE.parent
INK = "#3D3D3C"
BLUE = "#14B6F6"
GREY = "#B2B9CD"
PALE = "#EEF3F8"
FONT = "Noto Sans CJK SC"


def svg(body, w=24, h=24, size=None):
    sw, sh = size or (w, h)
    return (f'<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 {w} {h}" width="{sw}" height="{sh}">\n'
            f'{body}\n</svg>\n')


def line(*paths, width=1.8, color=INK):
    inner = "".join(f'<path d="{p}"/>' for p in paths)
    return (f'<g fill="none" stroke="{color}" stroke-width="{width}" stroke-linecap="round" '
            f'stroke-linejoin="round">{inner}</g>')


def icon(*paths, extra="", width=1.8):
    return svg(line(*paths, width=width) + extra)


def filled(d, color=INK):
    return f'<path d="{d}" fill="{color}"/>'


def circle(cx, cy, r, fill="none", stroke=None, width=1.8, opacity=None):
    s = f' stroke="{stroke}" stroke-width="{width}"' if stroke else ""
    o = f' opacity="{opacity}"' if opacity is not None else ""
    return f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{fill}"{s}{o}/>'


def gear(cx=12, cy=12, outer=9.2, inner=7.2, teeth=8):
    pts = []
    for i in range(teeth * 4):
        a = 2 * math.pi * i / (teeth * 4) - math.pi / 2
        r = outer if i % 4 in (1, 2) else inner
        pts.append(f"{cx + r * math.cos(a):.2f} {cy + r * math.sin(a):.2f}")
    return "M" + " L".join(pts) + " Z"


def star(cx, cy, outer, inner, points=5):
    pts = []
    for i in range(points * 2):
        a = math.pi * i / points - math.pi / 2
        r = outer if i % 2 == 0 else inner
        pts.append(f"{cx + r * math.cos(a):.2f} {cy + r * math.sin(a):.2f}")
    return "M" + " L".join(pts) + " Z"


# Shared outlines (24-unit grid).
HOUSE = ("M3.5 11 L12 3.8 L20.5 11", "M5.8 9.3 V20 H10 V14.5 H14 V20 H18.2 V9.3")
HOUSE_FILLED = "M12 2.8 L21.6 11 H19 V21 H14 V15 H10 V21 H5 V11 H2.4 Z"
BELL = ("M6 16.5 V11 a6 6 0 0 1 12 0 V16.5 L19.5 18.5 H4.5 Z", "M10 21 a2.2 2.2 0 0 0 4 0")
BELL_FILLED = "M12 2.6 a1.3 1.3 0 0 1 1.3 1.3 V4.6 A6.4 6.4 0 0 1 18.4 11 V16.2 L20.2 18.6 a0.6 0.6 0 0 1 -0.5 1 H4.3 a0.6 0.6 0 0 1 -0.5 -1 L5.6 16.2 V11 A6.4 6.4 0 0 1 10.7 4.6 V3.9 A1.3 1.3 0 0 1 12 2.6 Z M9.8 20.6 H14.2 a2.2 2.2 0 0 1 -4.4 0 Z"
HOURGLASS = ("M6.5 3 H17.5", "M6.5 21 H17.5", "M8 3 C8 8 16 9 16 12 C16 15 8 16 8 21", "M16 3 C16 8 8 9 8 12 C8 15 16 16 16 21")
HOURGLASS_FILLED = "M6 2 H18 V4 H16.9 C16.6 8.2 13.4 10 12.9 12 C13.4 14 16.6 15.8 16.9 20 H18 V22 H6 V20 H7.1 C7.4 15.8 10.6 14 11.1 12 C10.6 10 7.4 8.2 7.1 4 H6 Z"
CLOUD = "M7.2 18.5 H17.2 a4 4 0 0 0 0.7 -7.94 A5.8 5.8 0 0 0 6.8 9.7 A4.4 4.4 0 0 0 7.2 18.5 Z"
CALENDAR = ("M5.5 5 H18.5 a2 2 0 0 1 2 2 V18.5 a2 2 0 0 1 -2 2 H5.5 a2 2 0 0 1 -2 -2 V7 a2 2 0 0 1 2 -2 Z",
            "M3.5 10 H20.5", "M8 3 V7", "M16 3 V7")
REPEAT = ("M4.5 11 V9.5 a3 3 0 0 1 3 -3 H18.5", "M15.5 3.5 L18.5 6.5 L15.5 9.5",
          "M19.5 13 V14.5 a3 3 0 0 1 -3 3 H5.5", "M8.5 20.5 L5.5 17.5 L8.5 14.5")
CLOCK = ("M12 3.5 a8.5 8.5 0 1 0 0.01 0 Z", "M12 7.5 V12 L15 14")
PERSON = ("M12 4 a4 4 0 1 0 0.01 0 Z", "M4.5 20.5 c0 -4 3.4 -6.5 7.5 -6.5 s7.5 2.5 7.5 6.5")
CHAT = ("M9.5 4.5 c-3.9 0 -7 2.6 -7 5.8 c0 1.8 1 3.4 2.6 4.5 L4.6 17.5 L7.6 16 c0.6 0.1 1.2 0.2 1.9 0.2",
        "M15.5 9.5 c-3.3 0 -6 2.2 -6 4.9 s2.7 4.9 6 4.9 c0.6 0 1.2 -0.1 1.7 -0.2 L19.8 20.5 L19.4 17.9 c1.3 -0.9 2.1 -2.2 2.1 -3.6 c0 -2.7 -2.7 -4.8 -6 -4.8 Z",
        "M16.3 8 c-0.7 -2 -3.4 -3.5 -6.8 -3.5")
PALETTE = "M12 3.5 a8.5 8.5 0 0 0 0 17 c1.2 0 1.8 -0.8 1.8 -1.7 c0 -1.3 -1.3 -1.6 -1.3 -2.8 c0 -1 0.8 -1.7 1.8 -1.7 H16.5 a4 4 0 0 0 4 -4 c0 -3.8 -3.8 -6.8 -8.5 -6.8 Z"


def text_badge(char, color):
    return svg(f'<rect x="1" y="1" width="22" height="22" rx="5" fill="{color}"/>'
               f'<text x="12" y="17.6" font-family="{FONT}" font-size="16" font-weight="bold" '
               f'fill="#FFFFFF" text-anchor="middle">{char}</text>')


def device(*paths, extra=""):
    return icon(*paths, extra=extra)


def card_background(bg, accent, motif, dark=False, w=150, h=150):
    """A countdown card: a soft colour field, two quiet circles and the kind's motif."""
    if dark:
        top, bottom = bg
        fill = ('<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1">'
                f'<stop offset="0" stop-color="{top}"/><stop offset="1" stop-color="{bottom}"/>'
                '</linearGradient></defs><rect width="150" height="150" fill="url(#g)"/>')
        ink, alpha = "#FFFFFF", 0.28
    else:
        fill = f'<rect width="150" height="150" fill="{bg}"/>'
        ink, alpha = accent, 0.22
    deco = (circle(132, 18, 34, fill=ink, opacity=alpha * 0.45) +
            circle(20, 140, 22, fill=ink, opacity=alpha * 0.35))
    return svg(fill + deco + f'<g opacity="{alpha}" fill="{ink}">{motif}</g>', 150, 150)


MOTIF = {
    "custom": f'<path d="{star(112, 112, 30, 13)}"/>',
    "birthday": ('<rect x="86" y="104" width="52" height="30" rx="4"/><rect x="92" y="88" width="40" height="18" rx="3"/>'
                 '<rect x="110" y="74" width="4" height="14"/><path d="M112 64 c4 5 4 8 0 10 c-4 -2 -4 -5 0 -10 Z"/>'),
    "memorial": '<path d="M112 136 C78 112 82 84 100 84 C107 84 111 89 112 93 C113 89 117 84 124 84 C142 84 146 112 112 136 Z"/>',
    "festival": ('<rect x="109" y="68" width="6" height="10"/><ellipse cx="112" cy="104" rx="24" ry="27"/>'
                 '<rect x="101" y="129" width="22" height="6" rx="2"/><rect x="110" y="135" width="4" height="10"/>'),
    "exam": ('<path d="M84 86 H108 a6 6 0 0 1 6 6 V136 a5 5 0 0 0 -5 -5 H84 Z"/>'
             '<path d="M140 86 H118 a4 4 0 0 0 -2 1 V136 a5 5 0 0 1 5 -5 H140 Z"/>'),
}


def empty_picture(body):
    """An empty-state picture: a pale disc with a grey object and a blue accent."""
    return svg(circle(50, 52, 40, fill=PALE) + body + circle(80, 22, 4, fill=BLUE, opacity=0.6) +
               circle(18, 78, 3, fill=BLUE, opacity=0.4), 100, 100)


def empty_line(*paths, color=GREY, width=4):
    return line(*paths, width=width, color=color)


IMAGES = {
    "app_logo": (svg(
        '<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#3CC8FA"/>'
        '<stop offset="1" stop-color="#0C9BE0"/></linearGradient></defs>'
        '<rect x="2" y="2" width="60" height="60" rx="14" fill="url(#g)"/>'
        '<rect x="13" y="16" width="38" height="34" rx="6" fill="#FFFFFF"/>'
        '<rect x="13" y="16" width="38" height="9" rx="4" fill="#DDF3FD"/>'
        '<rect x="20" y="11" width="4" height="9" rx="2" fill="#FFFFFF"/><rect x="40" y="11" width="4" height="9" rx="2" fill="#FFFFFF"/>'
        + line("M22.5 36.5 L29.5 43 L42 30", width=4, color=BLUE), 64, 64), 256),
    "tab_home": icon(*HOUSE),
    "tab_home_act": svg(filled(HOUSE_FILLED)),
    "tab_note": icon("M7 3 H17 a2 2 0 0 1 2 2 V19 a2 2 0 0 1 -2 2 H7 a2 2 0 0 1 -2 -2 V5 a2 2 0 0 1 2 -2 Z",
                     "M8.5 8 H15.5", "M8.5 12 H15.5", "M8.5 16 H12.5"),
    "tab_note_act": svg(filled("M7 2.5 H17 a2.5 2.5 0 0 1 2.5 2.5 V19 a2.5 2.5 0 0 1 -2.5 2.5 H7 a2.5 2.5 0 0 1 -2.5 -2.5 V5 a2.5 2.5 0 0 1 2.5 -2.5 Z")
                        + line("M8.5 8 H15.5", "M8.5 12 H15.5", "M8.5 16 H12.5", color="#FFFFFF")),
    "tab_reminder": icon(*BELL),
    "tab_reminder_act": svg(filled(BELL_FILLED)),
    "tab_countdown": icon(*HOURGLASS),
    "tab_countdown_act": svg(filled(HOURGLASS_FILLED)),
    "tab_phone": icon("M9 2.5 H15 a2.5 2.5 0 0 1 2.5 2.5 V19 a2.5 2.5 0 0 1 -2.5 2.5 H9 a2.5 2.5 0 0 1 -2.5 -2.5 V5 a2.5 2.5 0 0 1 2.5 -2.5 Z",
                      "M11 18.5 H13"),
    "tab_setting": icon(gear(), "M12 9 a3 3 0 1 0 0.01 0 Z"),
    "default_header": svg('<clipPath id="c"><circle cx="12" cy="12" r="12"/></clipPath><g clip-path="url(#c)">'
                          '<rect width="24" height="24" fill="#E4E9F0"/>' + circle(12, 9.6, 4.4, fill=GREY) +
                          filled("M3 24 C3 17.5 7 14.8 12 14.8 C17 14.8 21 17.5 21 24 Z", GREY) + '</g>'),
    "loading_empty": (empty_picture(
        filled("M24 44 L50 34 L76 44 L76 72 L50 82 L24 72 Z", "#DCE3EC") +
        empty_line("M24 44 L50 54 L76 44", "M50 54 V82", "M24 44 L50 34 L76 44 V72 L50 82 L24 72 Z") +
        empty_line("M24 44 L14 36 L40 26 L50 34", "M76 44 L86 36 L60 26 L50 34", width=3)), 200),
    "loading_empty_countdown": (empty_picture(
        filled("M36 30 H64 C64 44 54 46 53 52 C54 58 64 60 64 74 H36 C36 60 46 58 47 52 C46 46 36 44 36 30 Z", "#DCE3EC") +
        empty_line("M32 26 H68", "M32 78 H68", "M36 26 C36 44 64 46 64 52 C64 58 36 60 36 78", "M64 26 C64 44 36 46 36 52 C36 58 64 60 64 78") +
        filled("M42 74 C44 66 56 66 58 74 Z", BLUE)), 200),
    "loading_empty_notify": (empty_picture(
        filled("M30 66 V48 a20 20 0 0 1 40 0 V66 L75 72 H25 Z", "#DCE3EC") +
        empty_line("M30 66 V48 a20 20 0 0 1 40 0 V66 L75 72 H25 Z", "M44 80 a6.5 6.5 0 0 0 12 0", "M50 22 V28") +
        line("M78 34 a14 14 0 0 0 -6 -10", width=3, color=BLUE)), 200),
    "loading_empty_search": (empty_picture(
        circle(45, 46, 19, fill="#DCE3EC", stroke=GREY, width=4) +
        empty_line("M59 60 L75 76", width=6) + line("M37 42 a9 9 0 0 1 9 -7", width=3, color=BLUE)), 200),
    "loading_empty_note": (empty_picture(
        filled("M30 22 H62 L72 32 V80 H30 Z", "#DCE3EC") +
        empty_line("M30 22 H62 L72 32 V80 H30 Z", "M62 22 V32 H72", "M39 44 H63", "M39 54 H63", "M39 64 H54") +
        line("M66 60 L80 46", width=4, color=BLUE)), 200),
    "arrow_right_h": (svg(line("M3 3 L16 56.5 L3 110", width=2.4), 19, 113), 38),
    "float_add": svg(circle(12, 12, 11, fill=BLUE) + line("M12 7 V17", "M7 12 H17", width=2.2, color="#FFFFFF")),
    "calendar_ban": text_badge("班", "#8797AB"),
    "calendar_xiu": text_badge("休", "#F46363"),
    "icon_close": icon("M6 6 L18 18", "M18 6 L6 18"),
    "icon_google": svg(circle(12, 12, 10.8, fill="#FFFFFF", stroke="#D6DCE4", width=1.2) +
                       f'<text x="12" y="17" font-family="{FONT}" font-size="14" font-weight="bold" fill="#4A7BE0" '
                       'text-anchor="middle">G</text>'),
    "icon_wechat": svg(filled("M9.5 3.5 c-4.4 0 -8 2.9 -8 6.5 c0 2 1.1 3.8 2.9 5 L3.6 18 L7.2 16.2 c0.7 0.2 1.5 0.3 2.3 0.3 c0.3 0 0.6 0 0.9 0 c-0.2 -0.6 -0.3 -1.2 -0.3 -1.8 c0 -3.6 3.4 -6.4 7.6 -6.4 h0.5 c-0.8 -2.9 -4.2 -4.8 -8.4 -4.8 Z", "#2DB84D") +
                       filled("M17.7 9.5 c-3.6 0 -6.5 2.4 -6.5 5.3 s2.9 5.3 6.5 5.3 c0.7 0 1.3 -0.1 1.9 -0.2 L22.4 21.3 L21.8 18.6 c1.3 -1 2 -2.3 2 -3.8 c0 -2.9 -2.9 -5.3 -6.5 -5.3 Z", "#2DB84D") +
                       circle(6.8, 8.6, 1, fill="#FFFFFF") + circle(12, 8.6, 1, fill="#FFFFFF") +
                       circle(15.5, 13.6, 0.85, fill="#FFFFFF") + circle(19.8, 13.6, 0.85, fill="#FFFFFF")),
    "icon_color": svg(line(PALETTE) + circle(8, 10, 1.5, fill="#F46363") + circle(11.5, 7, 1.5, fill="#F4A136") +
                      circle(15.5, 8, 1.5, fill="#2FD388") + circle(7.8, 14.2, 1.5, fill=BLUE)),
    "icon_color_square": svg('<clipPath id="c"><rect x="2" y="2" width="20" height="20" rx="4"/></clipPath>'
                             '<g clip-path="url(#c)"><rect x="2" y="2" width="10" height="10" fill="#F46363"/>'
                             '<rect x="12" y="2" width="10" height="10" fill="#FFBC00"/>'
                             '<rect x="2" y="12" width="10" height="10" fill="#14B6F6"/>'
                             '<rect x="12" y="12" width="10" height="10" fill="#2FD388"/></g>'
                             + line("M12 8.5 V15.5", "M8.5 12 H15.5", width=2, color="#FFFFFF")),
    "icon_ban": svg(circle(12, 12, 8.5, stroke="#B0B0B0", width=1.8) + line("M6 18 L18 6", color="#F46363")),
    "icon_star": svg(filled(star(12, 12.6, 10, 4.2))),
    "iconu_account": icon(*PERSON),
    "iconu_theme": svg(line(PALETTE) + circle(8, 10, 1.4, fill=INK) + circle(11.5, 7, 1.4, fill=INK) +
                       circle(15.5, 8, 1.4, fill=INK)),
    "iconu_calendar": icon(*CALENDAR),
    "iconu_cell": icon("M5.5 3.5 H18.5 a2 2 0 0 1 2 2 V18.5 a2 2 0 0 1 -2 2 H5.5 a2 2 0 0 1 -2 -2 V5.5 a2 2 0 0 1 2 -2 Z",
                       "M12 3.5 V20.5", "M3.5 12 H20.5"),
    "iconu_other_setting": icon("M4 7 H20", "M4 17 H20", extra=circle(9, 7, 2.2, fill="#FFFFFF", stroke=INK) +
                                circle(15, 17, 2.2, fill="#FFFFFF", stroke=INK)),
    "iconu_multi": icon("M4 4 H15 a1.5 1.5 0 0 1 1.5 1.5 V12.5 a1.5 1.5 0 0 1 -1.5 1.5 H4 a1.5 1.5 0 0 1 -1.5 -1.5 V5.5 a1.5 1.5 0 0 1 1.5 -1.5 Z",
                        "M7 18.5 H12", "M9.5 14 V18.5",
                        "M17.5 9 H20.5 a1 1 0 0 1 1 1 V19.5 a1 1 0 0 1 -1 1 H17.5 a1 1 0 0 1 -1 -1 V10 a1 1 0 0 1 1 -1 Z"),
    "iconu_about": icon("M12 3.5 a8.5 8.5 0 1 0 0.01 0 Z", "M12 11 V16.5", extra=circle(12, 7.8, 1.1, fill=INK)),
    "iconv_setting": icon(gear(), "M12 9 a3 3 0 1 0 0.01 0 Z"),
    "iconv_delete": icon("M4.5 6.5 H19.5", "M9.5 6.5 V4.5 H14.5 V6.5", "M6.5 6.5 L7.5 20 H16.5 L17.5 6.5",
                         "M10 10 V16.5", "M14 10 V16.5"),
    "iconv_month_select": svg(filled("M6.5 9.5 H17.5 L12 15.5 Z")),
    "iconv_sort_up": icon("M12 5 V19", "M6.5 10.5 L12 5 L17.5 10.5"),
    "iconv_sort_down": icon("M12 5 V19", "M6.5 13.5 L12 19 L17.5 13.5"),
    "iconv_cloud": icon(CLOUD, "M12 16 V11", "M9.8 13 L12 10.8 L14.2 13"),
    "iconv_cloud_border": icon(CLOUD),
    "iconv_cloudq": icon(CLOUD, "M12 11 V13.5", extra=circle(12, 16, 1, fill=INK)),
    "iconv_cloud_sync": icon(CLOUD, "M9.5 14 a2.6 2.6 0 0 1 4.6 -1.4", "M14.5 11.5 V12.8 H13.2",
                             "M14.5 14.6 a2.6 2.6 0 0 1 -4.6 1.4", "M9.5 17.1 V15.8 H10.8", width=1.6),
    "iconv_home": icon(*HOUSE),
    "iconv_list": icon("M4 6.5 H20", "M4 12 H20", "M4 17.5 H20"),
    "iconv_list2": icon("M9 6.5 H20", "M9 12 H20", "M9 17.5 H20",
                        extra=circle(5, 6.5, 1.3, fill=INK) + circle(5, 12, 1.3, fill=INK) + circle(5, 17.5, 1.3, fill=INK)),
    "iconv_arrow_back": icon("M15 5 L8 12 L15 19"),
    "iconv_arrow_forward": icon("M9 5 L16 12 L9 19"),
    "iconv_calendar": icon(*CALENDAR, extra=circle(8, 14, 1.1, fill=INK) + circle(12, 14, 1.1, fill=INK) +
                           circle(16, 14, 1.1, fill=INK) + circle(8, 17.5, 1.1, fill=INK)),
    "iconv_search": icon("M11 4.5 a6.5 6.5 0 1 0 0.01 0 Z", "M16 16 L20.5 20.5"),
    "iconv_menu_setting": icon("M6 4 V20", "M12 4 V20", "M18 4 V20",
                               extra=circle(6, 9, 2, fill="#FFFFFF", stroke=INK) + circle(12, 15, 2, fill="#FFFFFF", stroke=INK) +
                               circle(18, 8, 2, fill="#FFFFFF", stroke=INK)),
    "iconv_subaccount": icon("M9 5.3 a3.2 3.2 0 1 0 0.01 0 Z", "M3 19.5 c0 -3.3 2.7 -5.5 6 -5.5 s6 2.2 6 5.5",
                             "M16.5 4.9 a2.6 2.6 0 1 1 0 5.2", "M17 13.2 c2.6 0.3 4.5 2 4.5 4.8"),
    "iconv_subaccount_add": icon("M10 4.5 a3.5 3.5 0 1 0 0.01 0 Z", "M3.5 20 c0 -3.6 2.9 -6 6.5 -6 c1.4 0 2.7 0.3 3.7 1",
                                 "M18 13.5 V20.5", "M14.5 17 H21.5"),
    "iconv_theme_check": svg(line("M5 12.5 L10 17.5 L19.5 7", width=2.8, color="#FFFFFF")),
    "iconv_repeat": icon(*REPEAT),
    "iconv_notify": icon(*BELL),
    "iconv_countdown": icon(*HOURGLASS),
    "iconv_subs": icon("M5 11.5 a7.5 7.5 0 0 1 7.5 7.5", "M5 5 a14 14 0 0 1 14 14", extra=circle(6, 18, 1.6, fill=INK)),
    "iconv_select": icon("M7 4 H17 a3 3 0 0 1 3 3 V17 a3 3 0 0 1 -3 3 H7 a3 3 0 0 1 -3 -3 V7 a3 3 0 0 1 3 -3 Z",
                         "M8 12.5 L11 15.5 L16.5 9"),
    "iconv_color": icon("M6.5 16.5 L12 4 L17.5 16.5", "M8.6 12 H15.4", extra=line("M4.5 20.5 H19.5", width=2.6)),
    "iconv_cloth": icon("M8.5 3.5 L4 6 L2.5 10.5 L6 12 V20.5 H18 V12 L21.5 10.5 L20 6 L15.5 3.5 C15 5.2 13.7 6 12 6 C10.3 6 9 5.2 8.5 3.5 Z"),
    "iconv_history": icon("M4.5 12 a7.5 7.5 0 1 0 2.2 -5.3", "M4 4.5 V8.5 H8", "M12 8 V12 L14.5 14.5"),
    "icone_repeat": icon(*REPEAT),
    "icone_clock": icon(*CLOCK),
    "icone_set": icon("M12 5 a7.5 7.5 0 1 0 0.01 0 Z", "M12 9 V12.5 L14.5 14", "M4 5.5 L6.5 3.5", "M20 5.5 L17.5 3.5",
                      "M6.5 19.5 L5 21", "M17.5 19.5 L19 21"),
    "icone_wechat": icon(*CHAT),
    "icone_label": icon("M3.5 12.5 V4.5 a1 1 0 0 1 1 -1 H12.5 L20.5 11.5 L12.5 19.5 Z", extra=circle(8, 8, 1.4, fill=INK)),
    "bgcd_custom": (card_background("#F1FBFF", "#0FA2DC", MOTIF["custom"]), 300),
    "bgcd_birthday": (card_background("#FFFAEB", "#F4A136", MOTIF["birthday"]), 300),
    "bgcd_memorial": (card_background("#FFF2F7", "#DF5399", MOTIF["memorial"]), 300),
    "bgcd_festival": (card_background("#FFF7F7", "#F2554E", MOTIF["festival"]), 300),
    "bgcd_exam": (card_background("#F3F7FF", "#1C5AD1", MOTIF["exam"]), 300),
    "bgcdw_custom": (card_background("#E6F7FF", "#0FA2DC", MOTIF["custom"]), 300),
    "bgcdw_birthday": (card_background("#FFF1CF", "#F4A136", MOTIF["birthday"]), 300),
    "bgcdw_memorial": (card_background(("#EC7DB4", "#B63C7B"), None, MOTIF["memorial"], dark=True), 300),
    "bgcdw_festival": (card_background(("#F67B6F", "#C8352E"), None, MOTIF["festival"], dark=True), 300),
    "bgcdw_exam": (card_background(("#4A86EC", "#1C4FB0"), None, MOTIF["exam"], dark=True), 300),
    "sync_mac": device("M5.5 5 H18.5 a1.2 1.2 0 0 1 1.2 1.2 V15.5 H4.3 V6.2 a1.2 1.2 0 0 1 1.2 -1.2 Z",
                       "M2.5 15.5 H21.5 L20.5 18.5 H3.5 Z"),
    "sync_iphone": device("M9 2.5 H15 a2.5 2.5 0 0 1 2.5 2.5 V19 a2.5 2.5 0 0 1 -2.5 2.5 H9 a2.5 2.5 0 0 1 -2.5 -2.5 V5 a2.5 2.5 0 0 1 2.5 -2.5 Z",
                          "M10.5 4.8 H13.5"),
    "sync_ipad": device("M6.5 2.5 H17.5 a2 2 0 0 1 2 2 V19.5 a2 2 0 0 1 -2 2 H6.5 a2 2 0 0 1 -2 -2 V4.5 a2 2 0 0 1 2 -2 Z",
                        extra=circle(12, 18.8, 0.9, fill=INK)),
    "sync_windows": device("M4 3.5 H20 a1.5 1.5 0 0 1 1.5 1.5 V15 a1.5 1.5 0 0 1 -1.5 1.5 H4 a1.5 1.5 0 0 1 -1.5 -1.5 V5 a1.5 1.5 0 0 1 1.5 -1.5 Z",
                           "M2.5 7 H21.5", "M8.5 20.5 H15.5", "M12 16.5 V20.5"),
    "sync_android": device("M8.5 2.5 H15.5 a2.5 2.5 0 0 1 2.5 2.5 V19 a2.5 2.5 0 0 1 -2.5 2.5 H8.5 a2.5 2.5 0 0 1 -2.5 -2.5 V5 a2.5 2.5 0 0 1 2.5 -2.5 Z",
                           "M9.5 18.5 H14.5"),
    "sync_pad": device("M4.5 5 H19.5 a2 2 0 0 1 2 2 V17 a2 2 0 0 1 -2 2 H4.5 a2 2 0 0 1 -2 -2 V7 a2 2 0 0 1 2 -2 Z",
                       extra=circle(19, 12, 0.9, fill=INK)),
    "sync_linux": device("M4 3.5 H20 a1.5 1.5 0 0 1 1.5 1.5 V15 a1.5 1.5 0 0 1 -1.5 1.5 H4 a1.5 1.5 0 0 1 -1.5 -1.5 V5 a1.5 1.5 0 0 1 1.5 -1.5 Z",
                         "M6.5 8 L9.5 10 L6.5 12", "M11 12.5 H15", "M8.5 20.5 H15.5", "M12 16.5 V20.5"),
}


def main():
    renderer = pathlib.Path(tempfile.mkdtemp()) / "svg2png"
    flags = subprocess.check_output(["pkg-config", "--cflags", "--libs", "librsvg-2.0", "cairo"], text=True).split()
    subprocess.check_call(["cc", "-O2", "-o", str(renderer), str(HERE / "svg2png.c"), *flags, "-lm"])
    for name, value in IMAGES.items():
        text, width = value if isinstance(value, tuple) else (value, 96)
        (OUT / f"{name}.svg").write_text(text, encoding="utf-8")
        subprocess.check_call([str(renderer), str(OUT / f"{name}.svg"), str(OUT / f"{name}.png"), str(width)])
    os.remove(renderer)
    print(f"drew {len(IMAGES)} pictures into {OUT}")


if __name__ == "__main__":
    sys.exit(main())
