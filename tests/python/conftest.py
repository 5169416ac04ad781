"""Fixtures of the Python tests: a private card directory per test, cards opened on it, and
kivod serving it on a loopback address of its own.

CTest runs each test file as its own pytest process with PYTHONPATH at the built module and
KIVO_TOOLS_DIR / KIVOD naming the built kivoctl and kivod."""

import os
import socket
import subprocess
import time
import zlib

import pytest

import kivo

KIVOCTL = os.path.join(os.environ.get("KIVO_TOOLS_DIR", ""), "kivoctl")
KIVOD = os.environ.get("KIVOD", "kivod")
# Loopback addresses 127.42.A.C: A is the attempt, C stable per test (another suite running at
# the same time takes the next attempt).
FILE_OCTET = 42


@pytest.fixture(autouse=True)
def sim_dir(tmp_path, monkeypatch):
    """Every test gets its own simulated cards; those enumeration creates are blank."""
    path = tmp_path / "cards"
    path.mkdir()
    monkeypatch.setenv("KIVO_SIM_DIR", str(path))
    monkeypatch.setenv("KIVO_SIM_BLANK", "1")
    return path


@pytest.fixture
def card():
    with kivo.Card(0) as c:
        yield c


def kivoctl(*args, check=True):
    """Runs the built kivoctl on the test's cards; its standard output."""
    result = subprocess.run([KIVOCTL, *args], capture_output=True, text=True, timeout=30)
    if check and result.returncode != 0:
        raise AssertionError(f"kivoctl {' '.join(args)}: {result.stderr}")
    return result


def _case_octet(nodeid):
    return 2 + zlib.crc32(nodeid.encode()) % 250


@pytest.fixture
def kivod(request, sim_dir):
    """kivod serving the test's cards; yields its address."""
    for attempt in range(8):
        address = f"127.{FILE_OCTET}.{attempt}.{_case_octet(request.node.nodeid)}"
        server = subprocess.Popen([KIVOD, "--listen", address], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while server.poll() is None and time.monotonic() < deadline:
            try:
                socket.create_connection((address, 7474), timeout=0.2).close()
                break
            except OSError:
                time.sleep(0.02)
        if server.poll() is None and time.monotonic() < deadline:
            try:
                yield address
            finally:
                server.terminate()
                server.wait(timeout=10)
            return
        if server.poll() is None:
            server.kill()
        server.wait(timeout=10)
    pytest.fail("kivod could not listen on any 127.42.x address")
