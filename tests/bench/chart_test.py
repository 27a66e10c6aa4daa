#!/usr/bin/env python3
"""bench/chart.py draws the medians of tests/fixtures/bench/medians.csv: one bar
per row, scaled within its panel, each labelled with its tool and seconds, and
the machine and corpus named above the panels."""

import csv
import pathlib
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

ROOT = pathlib.Path(__file__).resolve().parents[2]
CHART = ROOT / "bench" / "chart.py"
FIXTURE = ROOT / "tests" / "fixtures" / "bench" / "medians.csv"
SVG = "{http://www.w3.org/2000/svg}"


def run_chart(csv_path, svg_path):
    return subprocess.run([sys.executable, str(CHART), str(csv_path), str(svg_path)],
                          capture_output=True, text=True)


class ChartOfTheFixture(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        svg_path = pathlib.Path(cls.scratch.name) / "chart.svg"
        result = run_chart(FIXTURE, svg_path)
        assert result.returncode == 0, result.stderr
        cls.svg = ET.parse(svg_path).getroot()
        cls.bars = cls.svg.findall(f"{SVG}rect[@class='bar']")
        cls.texts = [(t.get("class"), float(t.get("x")), float(t.get("y")), t.text)
                     for t in cls.svg.iter(f"{SVG}text")]
        with open(FIXTURE, newline="") as source:
            cls.rows = list(csv.DictReader(source))

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def texts_of(self, cls):
        return [t[3] for t in self.texts if t[0] == cls]

    def test_one_bar_per_median(self):
        drawn = sorted((b.get("data-tool"), b.get("data-folder"), b.get("data-cores"),
                        float(b.get("data-seconds"))) for b in self.bars)
        wanted = sorted((r["tool"], r["folder"], r["cores"], float(r["wall_s"]))
                        for r in self.rows)
        self.assertEqual(drawn, wanted)

    def test_bars_are_scaled_within_their_panel(self):
        panels = {}
        for bar in self.bars:
            key = (bar.get("data-folder"), bar.get("data-cores"))
            panels.setdefault(key, []).append(
                (float(bar.get("data-seconds")), float(bar.get("width"))))
        longest_widths = set()
        for key, bars in panels.items():
            slowest, full = max(bars)
            longest_widths.add(round(full))
            for seconds, width in bars:
                self.assertAlmostEqual(width, full * seconds / slowest, delta=0.2, msg=key)
        # The slowest tool of every panel spans the same width, whatever its seconds.
        self.assertEqual(len(longest_widths), 1)

    def test_each_bar_is_labelled_with_its_tool_and_seconds(self):
        tool_names = {"imgb64": "imgb64", "magick": "ImageMagick", "floor": "decode floor"}
        for bar in self.bars:
            x, y, width = float(bar.get("x")), float(bar.get("y")), float(bar.get("width"))
            beside = [t[3] for t in self.texts
                      if t[0] == "value" and abs(t[2] - y - 14) < 1 and abs(t[1] - x - width - 5) < 1]
            self.assertEqual(beside, [f"{float(bar.get('data-seconds')):.2f} s"])
            before = [t[3] for t in self.texts
                      if t[0] == "tool" and abs(t[2] - y - 14) < 1 and abs(t[1] - x + 6) < 1]
            self.assertEqual(before, [tool_names[bar.get("data-tool")]])

    def test_panels_name_folder_and_cores(self):
        self.assertEqual(self.texts_of("panel"), [
            "JPEG photos, 1 core (cpu 3)", "JPEG photos, 2 cores (cpus 2,3)",
            "JPEG photos, all 4 cores", "PNGs, 1 core (cpu 3)", "PNGs, 2 cores (cpus 2,3)",
            "PNGs, all 4 cores"])

    def test_header_names_machine_corpus_and_load(self):
        machine = " ".join(self.texts_of("machine"))
        corpus = " ".join(self.texts_of("corpus"))
        self.assertIn("Test CPU 9000, 4 cores", machine)
        self.assertIn("load average 0.52 at the start of the run, 1.75 at its end", machine)
        self.assertIn("Corpus fingerprint 0123456789ab", corpus)
        self.assertIn("median of 5 runs", corpus)


class ChartRefusals(unittest.TestCase):
    def test_a_csv_without_a_column_is_refused(self):
        with tempfile.TemporaryDirectory() as scratch:
            lacking = pathlib.Path(scratch) / "lacking.csv"
            rows = list(csv.reader(open(FIXTURE, newline="")))
            corpus = rows[0].index("corpus")
            with open(lacking, "w", newline="") as out:
                csv.writer(out).writerows([r[:corpus] + r[corpus + 1:] for r in rows])
            svg = pathlib.Path(scratch) / "chart.svg"
            result = run_chart(lacking, svg)
            self.assertEqual(result.returncode, 1)
            self.assertIn("no column corpus", result.stderr)
            self.assertFalse(svg.exists())


if __name__ == "__main__":
    unittest.main()
