#!/usr/bin/env python3
"""Exit 0 when every test ctest last recorded as failed failed only because LeakSanitizer's own
stop-the-world tracer crashed at exit (its "Tracer caught signal" line, then "LeakSanitizer has
encountered a fatal error"), with nothing else wrong in its output. That crash is a known fault of
the sanitizer runtime when a driver's threads (Mesa's llvmpipe here) are still about as the process
ends; it is no leak and no fault of ours, so scripts/test --asan runs such tests once more.
Any other failure, or none recorded, exits 1.

    lsan_tracer_only.py BUILD_DIR
"""
import pathlib
import re
import sys

SIGNATURE = "LeakSanitizer has encountered a fatal error"
# What a real failure prints: a failed expectation, a sanitizer report, a leak report.
OTHER_FAULTS = ("[  FAILED  ]", "ERROR: AddressSanitizer", "runtime error:",
                "ERROR: LeakSanitizer: detected", "FAIL")


def failed_names(temporary):
    path = temporary / "LastTestsFailed.log"
    if not path.exists():
        return []
    names = []
    for line in path.read_text(errors="replace").splitlines():
        number, _, name = line.partition(":")
        if number.strip().isdigit() and name:
            names.append(name.strip())
    return names


def outputs_by_test(temporary):
    """The output ctest kept for each test, keyed by the test's name."""
    text = (temporary / "LastTest.log").read_text(errors="replace")
    blocks = {}
    current, lines = None, []
    for line in text.splitlines():
        started = re.match(r"^\d+/\d+ Testing: (.+)$", line)
        if started:
            current, lines = started.group(1).strip(), []
            continue
        if current is not None:
            if line.startswith(f'"{current}" end time:'):
                blocks[current] = "\n".join(lines)
                current = None
            else:
                lines.append(line)
    return blocks


def main():
    temporary = pathlib.Path(sys.argv[1]) / "Testing" / "Temporary"
    names = failed_names(temporary)
    if not names:
        return 1
    outputs = outputs_by_test(temporary)
    for name in names:
        output = outputs.get(name, "")
        if SIGNATURE not in output or any(mark in output for mark in OTHER_FAULTS):
            print(f"lsan_tracer_only: {name} failed for another reason")
            return 1
    print("lsan_tracer_only: only the sanitizer's tracer crashed, in: " + ", ".join(names))
    return 0


if __name__ == "__main__":
    sys.exit(main())
