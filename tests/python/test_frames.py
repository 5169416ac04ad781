"""Frames into and out of numpy arrays by DMA: the shape and dtype of each pixel format, the
round trip, reading into a caller's array, and equality with what `kivoctl frame save` writes."""

import subprocess

import numpy as np
import pytest

import kivo
from conftest import kivoctl


@pytest.mark.parametrize(
    "format, shape, dtype",
    [
        ("10BIT_YCBCR", (1080, 1280), "<u4"),
        ("8BIT_YCBCR", (1080, 1920, 2), "u1"),
        ("ARGB", (1080, 1920, 4), "u1"),
        ("24BIT_RGB", (1080, 1920, 3), "u1"),
        ("10BIT_RGB", (1080, 1920), "<u4"),
        ("10BIT_DPX", (1080, 1920), ">u4"),
        ("48BIT_RGB", (1080, 1920, 3), "<u2"),
    ],
)
def test_frame_layout_per_pixel_format(card, format, shape, dtype):
    card.set_video_format("1080i 59.94")
    card.set_frame_buffer_format(format)
    layout = card.frame_layout()
    assert layout["shape"] == shape and layout["dtype"] == np.dtype(dtype)
    frame = card.read_frame()
    assert frame.shape == shape and frame.dtype == np.dtype(dtype)
    assert kivo.frame_layout(format, "1080i 59.94")["shape"] == shape


def test_write_then_read_round_trip_and_read_into_out(card):
    card.set_video_format("525 59.94")
    card.set_frame_buffer_format("8BIT_YCBCR")
    layout = card.frame_layout()
    rng = np.random.default_rng(7)
    frame = rng.integers(0, 256, size=layout["shape"], dtype=np.uint8)
    card.write_frame(frame, frame=3)
    assert np.array_equal(card.read_frame(frame=3), frame)
    out = np.zeros(layout["shape"], np.uint8)
    assert card.read_frame(frame=3, out=out) is out  # no copy: the DMA went into `out`
    assert np.array_equal(out, frame)
    # Any buffer of the frame's bytes is taken, an unaligned one too.
    raw = bytearray(frame.tobytes())
    card.write_frame(memoryview(raw), frame=4)
    unaligned = np.frombuffer(bytes(1) + frame.tobytes(), np.uint8)[1:]
    card.write_frame(unaligned, frame=5)
    assert np.array_equal(card.read_frame(frame=4), card.read_frame(frame=5))


def test_frame_errors(card):
    card.set_video_format("525 59.94")
    card.set_frame_buffer_format("8BIT_YCBCR")
    shape = card.frame_layout()["shape"]
    with pytest.raises(kivo.Error, match="no frame 100000"):
        card.read_frame(frame=100000)
    with pytest.raises(kivo.Error, match="bytes, not"):
        card.write_frame(np.zeros(10, np.uint8))
    with pytest.raises(kivo.Error, match="C-contiguous"):
        card.write_frame(np.zeros((shape[1], shape[0], 2), np.uint8).transpose(1, 0, 2))
    with pytest.raises(kivo.Error, match="out must be"):
        card.read_frame(out=np.zeros(4, np.uint8))
    kivo.sim.unplug(0)
    with pytest.raises(kivo.Error):
        card.read_frame()
    kivo.sim.plug(0)


def read_png_rgb(path):
    """The PNG's pixels as RGB bytes, through ImageMagick."""
    raw = subprocess.run(["convert", str(path), "-depth", "8", "rgb:-"], capture_output=True,
                         check=True, timeout=30).stdout
    return np.frombuffer(raw, np.uint8)


@pytest.mark.parametrize("format", ["10BIT_YCBCR", "ARGB"])
def test_frame_equals_what_kivoctl_frame_save_writes(card, tmp_path, format):
    card.set_video_format("1080i 50.00")
    card.set_frame_buffer_format(format)
    card.show_pattern("Multi Pattern", format=format)
    frame = card.read_frame()
    png = tmp_path / "frame.png"
    kivoctl("frame", "save", str(png))
    rgb = kivo.to_rgb8(frame, format, card.frame_layout()["width"])
    assert rgb.shape == (1080, 1920, 3)
    assert np.array_equal(rgb.ravel(), read_png_rgb(png))
    assert rgb.std() > 10  # a picture, not a blank frame


def test_in_per_channel_format_mode_each_channel_has_its_own_raster(card, tmp_path):
    card.write(267, 1, mask=1 << 16, shift=16)  # per-channel-format mode
    card.set_video_format("1080i 50.00", channel=1)
    card.set_video_format("525 59.94", channel=2)
    for channel in (1, 2):
        card.set_frame_buffer_format("8BIT_YCBCR", channel=channel)
    assert card.frame_layout(1)["shape"] == (1080, 1920, 2) and not card.frame_layout(1)["sd"]
    layout = card.frame_layout(2)
    assert layout["shape"] == (486, 720, 2) and layout["sd"]
    card.show_pattern("100% ColorBars", channel=2)
    frame = card.read_frame(channel=2)
    png = tmp_path / "channel2.png"
    kivoctl("frame", "save", str(png), "--channel", "2")
    rgb = kivo.to_rgb8(frame, layout["format"], layout["width"], sd=layout["sd"])
    assert np.array_equal(rgb.ravel(), read_png_rgb(png))
