#!/usr/bin/env python3
"""Draws the medians of bench/compare as an SVG bar chart.

Usage: bench/chart.py MEDIANS.csv OUT.svg

One panel per folder and core configuration (photos and PNGs, on one core, two
and all), a bar per tool with its median wall time written beside it; each panel
has its own scale, since one core takes many times as long as all of them. The
processor, the corpus fingerprint and the load average at the start and the end
of the run, which every row of the CSV carries, are named above the panels.
Python's standard library only.
"""

import csv
import sys
from xml.sax.saxutils import escape

COLUMNS = ("tool", "folder", "cores", "cpus", "runs", "wall_s", "cpu_model", "cpus_online",
           "corpus", "load_start", "load_end")
TOOL_ORDER = ("imgb64", "wasm", "baseline", "magick", "vips", "pillow", "sharp", "floor")
TOOL_NAMES = {"magick": "ImageMagick", "vips": "vipsthumbnail", "pillow": "Pillow",
              "sharp": "sharp", "imgb64": "imgb64", "floor": "decode floor",
              "wasm": "imgb64 wasm", "baseline": "baseline"}
FOLDER_NAMES = {"photos": "JPEG photos", "png": "PNGs"}
CORE_ORDER = ("1", "2", "all")
COLOURS = {"imgb64": "#1d4ed8", "floor": "#d4d4d8"}
PEER_COLOUR = "#71717a"

WIDTH = 1000
MARGIN = 24
GAP = 28
LABEL_WIDTH = 96     # the tool names left of the bars
VALUE_WIDTH = 64     # the seconds right of the longest bar
BAR = 18
BAR_STEP = 26
PANEL_TITLE = 26
HEADER = 120


def read_rows(path):
    with open(path, newline="") as source:
        reader = csv.DictReader(source)
        absent = [c for c in COLUMNS if c not in (reader.fieldnames or [])]
        if absent:
            raise ValueError(f"{path}: no column {', '.join(absent)}")
        rows = list(reader)
    if not rows:
        raise ValueError(f"{path}: no medians")
    return rows


def count_cpus(cpus):
    """The number of processors in a taskset list such as 0-14 or 11,12."""
    count = 0
    for part in cpus.split(","):
        first, _, last = part.partition("-")
        count += int(last) - int(first) + 1 if last else 1
    return count


def ordered(values, order):
    known = [v for v in order if v in values]
    return known + sorted(v for v in values if v not in order)


def panel_title(folder, cores, cpus):
    name = FOLDER_NAMES.get(folder, folder)
    if cores == "all":
        return f"{name}, all {count_cpus(cpus)} cores"
    n = count_cpus(cpus)
    return f"{name}, {n} core{'s' if n != 1 else ''} (cpu{'s' if n != 1 else ''} {cpus})"


def text(x, y, content, size=13, anchor="start", weight="normal", fill="#18181b", cls=None):
    attrs = f' class="{cls}"' if cls else ""
    return (f'<text x="{x:.1f}" y="{y:.1f}" font-size="{size}" text-anchor="{anchor}" '
            f'font-weight="{weight}" fill="{fill}"{attrs}>{escape(content)}</text>')


def draw(rows):
    first = rows[0]
    folders = ordered({r["folder"] for r in rows}, tuple(FOLDER_NAMES))
    tools = ordered({r["tool"] for r in rows}, TOOL_ORDER)
    panel_width = (WIDTH - 2 * MARGIN - 2 * GAP) / 3
    bar_room = panel_width - LABEL_WIDTH - VALUE_WIDTH
    panel_height = PANEL_TITLE + BAR_STEP * len(tools)
    height = HEADER + len(folders) * (panel_height + GAP) + 40

    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{WIDTH}" height="{height:.0f}" '
           f'viewBox="0 0 {WIDTH} {height:.0f}" font-family="DejaVu Sans, Verdana, sans-serif">',
           f'<rect width="{WIDTH}" height="{height:.0f}" fill="#ffffff"/>',
           text(MARGIN, 32, "imgb64 beside other tools: wall time for the corpus, "
                "median seconds (shorter is faster)", size=18, weight="bold", cls="title"),
           text(MARGIN, 56, f"Machine: {first['cpu_model']}, {first['cpus_online']} cores; "
                f"load average {first['load_start']} at the start of the run, "
                f"{first['load_end']} at its end (its own processes included)", cls="machine"),
           text(MARGIN, 76, f"Corpus fingerprint {first['corpus']} (bench/make-corpus.sh); "
                f"median of {first['runs']} runs, all tools side by side in one run; "
                "each panel has its own scale", cls="corpus")]
    legend_x = MARGIN
    for colour, name in ((COLOURS["imgb64"], "imgb64"), (PEER_COLOUR, "other tools, same job"),
                         (COLOURS["floor"], "decode floor: decoding alone (djpeg, libspng)")):
        out.append(f'<rect x="{legend_x:.1f}" y="88" width="12" height="12" fill="{colour}"/>')
        out.append(text(legend_x + 18, 99, name, size=12, cls="legend"))
        legend_x += 40 + 7 * len(name)

    for row_index, folder in enumerate(folders):
        top = HEADER + row_index * (panel_height + GAP)
        for column, cores in enumerate(CORE_ORDER):
            cells = {r["tool"]: r for r in rows if r["folder"] == folder and r["cores"] == cores}
            if not cells:
                continue
            left = MARGIN + column * (panel_width + GAP)
            longest = max(float(r["wall_s"]) for r in cells.values()) or 1.0
            cpus = next(iter(cells.values()))["cpus"]
            out.append(text(left, top + 14, panel_title(folder, cores, cpus), size=14,
                            weight="bold", cls="panel"))
            axis = left + LABEL_WIDTH
            out.append(f'<line x1="{axis:.1f}" y1="{top + PANEL_TITLE - 4}" x2="{axis:.1f}" '
                       f'y2="{top + panel_height}" stroke="#a1a1aa"/>')
            for index, tool in enumerate(tools):
                if tool not in cells:
                    continue
                seconds = float(cells[tool]["wall_s"])
                y = top + PANEL_TITLE + index * BAR_STEP
                width = bar_room * seconds / longest
                colour = COLOURS.get(tool, PEER_COLOUR)
                out.append(text(axis - 6, y + 14, TOOL_NAMES.get(tool, tool), anchor="end",
                                weight="bold" if tool == "imgb64" else "normal", cls="tool"))
                out.append(f'<rect class="bar" data-tool="{escape(tool)}" '
                           f'data-folder="{escape(folder)}" data-cores="{escape(cores)}" '
                           f'data-seconds="{seconds:g}" x="{axis:.1f}" y="{y}" '
                           f'width="{width:.1f}" height="{BAR}" fill="{colour}"/>')
                out.append(text(axis + width + 5, y + 14, f"{seconds:.2f} s", size=12,
                                cls="value"))
    out.append(text(MARGIN, height - 16, "Peak memory and CPU time of every bar: the CSV drawn here; "
                    "how each tool is run: bench/compare --help",
                    size=12, fill="#52525b", cls="note"))
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main(argv):
    if len(argv) != 3:
        print("usage: bench/chart.py MEDIANS.csv OUT.svg", file=sys.stderr)
        return 2
    try:
        svg = draw(read_rows(argv[1]))
    except (OSError, ValueError) as error:
        print(f"chart: {error}", file=sys.stderr)
        return 1
    with open(argv[2], "w", encoding="utf-8") as out:
        out.write(svg)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
