"""The Python examples run against a simulated card and say what they should."""

import os
import subprocess
import sys

EXAMPLES = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "python")


def run(name, *args):
    return subprocess.run([sys.executable, os.path.join(EXAMPLES, name), *args],
                          capture_output=True, text=True, timeout=60)


def test_format_sweep_captures_a_frame_per_format():
    result = run("format_sweep.py", "525 59.94", "1080i 50.00")
    assert result.returncode == 0, result.stderr
    lines = result.stdout.splitlines()
    assert lines[0].startswith("525 59.94") and "(486, 720, 2)" in lines[0]
    assert lines[1].startswith("1080i 50.00") and "(1080, 1920, 2)" in lines[1]
    assert all(float(line.split()[-1]) > 16 for line in lines)  # bars, not black


def test_route_check_reports_the_route_and_refusals():
    result = run("route_check.py", "SDI Out 1=FB 1 YUV")
    assert result.returncode == 0, result.stderr
    assert "SDI Out 1 <== FB 1 YUV" in result.stdout
    result = run("route_check.py", "Nowhere=Black")
    assert result.returncode == 1 and "no crosspoint named 'Nowhere'" in result.stderr
