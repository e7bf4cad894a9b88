#!/usr/bin/env python3
"""Prints each target's ratio, per round, from the JSON files scripts/bench-figures.sh wrote."""
import glob
import json
import os
import sys

# target: (file kind, benchmark, reference, counter or None for real time, what the ratio says)
TARGETS = [
    ("Branch check", "scale", "BranchCheck", "BranchRawPrepared", None),
    ("Picker window shown, answering keys", "window", "PickerWindowFirstScreen/0", "ClientScanFirst50", None),
    ("Picker's first 50 rows visible", "window", "PickerWindowFirstScreen/1", "ClientTextFirst50", None),
    ("Picker's first 50 rows, against the text bound", "window", "PickerWindowFirstScreen/1", "ClientTextBoundFirst50",
     None),
    ("Picker memory / values", "window", "PickerWindowMemory", None, "held_x_values"),
    ("Picker memory after a filter / values", "window", "PickerWindowMemory", None, "held_after_filter_x_values"),
    ("Twelve-month report to PDF", "scale", "ReportPdfTwelveMonths", "PlainPdfTwelveMonths", None),
    ("Report with 100,000 client codes", "scale", "ReportClientList/100000", "ReportClientList/0", None),
    ("Server reports/s at 16 clients", "load", "Server/16", "Embedded/16", "reports_per_s"),
    ("Longest stall: picker, mark all", "window", "WindowStallPickerMarkAll", None, "longest_stall_ms"),
    ("Longest stall: preview", "window", "WindowStallPreview", None, "longest_stall_ms"),
    ("Longest stall: save as PDF", "window", "WindowStallSavePdf", None, "longest_stall_ms"),
]


def find(runs, name):
    for run in runs:
        if run["name"].startswith(name) and run.get("run_type", "iteration") == "iteration":
            if run.get("error_occurred"):
                raise SystemExit(f"{name}: {run.get('error_message')}")
            return run
    raise SystemExit(f"{name}: not in the results")


def main():
    folder = sys.argv[1]
    for label in ("quiet", "load"):
        files = sorted(glob.glob(os.path.join(folder, f"{label}-*-*.json")))
        if not files:
            continue
        rounds = {}
        loads = []
        for f in files:
            kind, round_ = os.path.basename(f)[len(label) + 1:-5].split("-")
            data = json.load(open(f))
            loads.append(data["context"].get("load_avg", [0])[0])
            rounds.setdefault(round_, {})[kind] = data["benchmarks"]
        print(f"## {label}: load average {min(loads):.1f} to {max(loads):.1f}")
        for title, kind, name, reference, counter in TARGETS:
            figures = []
            for round_ in sorted(rounds):
                runs = rounds[round_].get(kind)
                if runs is None:
                    continue
                run = find(runs, name)
                if reference:
                    ref = find(runs, reference)
                    value = run[counter] / ref[counter] if counter else run["real_time"] / ref["real_time"]
                    figures.append(f"{value:.2f}x")
                else:
                    figures.append(f"{run[counter]:.2f}")
            print(f"| {title} | {' / '.join(figures)} |")


if __name__ == "__main__":
    main()
