"""Channels, status and input detection, test patterns and the signal reads (LUT, CSC, audio,
timecode, VPID)."""

import numpy as np
import pytest

import kivo
from conftest import kivoctl


def test_channel_format_mode_and_frame_numbers(card):
    card.set_video_format(kivo.VideoFormat["720p 59.94"])
    assert card.video_format() is kivo.VideoFormat["720p 59.94"]
    assert "720p 59.94" in kivoctl("format", "get").stdout
    card.set_frame_buffer_format("argb", channel=3)  # names in any case
    assert card.frame_buffer_format(3) is kivo.FrameBufferFormat.ARGB
    card.set_mode(kivo.Mode.CAPTURE, channel=3)
    assert card.mode(3) is kivo.Mode.CAPTURE
    card.set_output_frame(5, channel=3)
    card.set_input_frame(6, channel=3)
    card.set_access_frame(7, channel=3)
    assert (card.output_frame(3), card.input_frame(3), card.access_frame(3)) == (5, 6, 7)
    out = kivoctl("channel", "-c", "3").stdout
    assert "capture" in out and "output frame 5, input frame 6, access frame 7" in out
    card.flip(3)
    assert card.output_frame(3) == 7


def test_status_and_input_detection_follow_the_simulated_signals(card):
    assert card.input_format("sdi1") is None
    kivo.sim.set_input(0, "sdi1", "1080i 50.00")
    kivo.sim.set_input(0, "reference", kivo.VideoFormat["525 59.94"])
    assert card.input_format("SDI1") is kivo.VideoFormat["1080i 50.00"]
    inputs = card.inputs()
    assert inputs["sdi1"] == kivo.VideoFormat["1080i 50.00"] and inputs["sdi2"] is None
    assert inputs["reference"] == kivo.VideoFormat["525 59.94"]
    status = card.status()
    assert status["device"] == "PellinTempest"
    assert status["inputs"]["sdi1"] == "1080i 50.00" and status["inputs"]["sdi2"] == ""
    assert kivo.sim.list()[0]["inputs"] == {"sdi1": kivo.VideoFormat["1080i 50.00"],
                                            "reference": kivo.VideoFormat["525 59.94"]}
    kivo.sim.set_input(0, "sdi1", None)
    assert card.input_format("sdi1") is None
    with pytest.raises(kivo.Error, match="no input 'sdi0'"):
        kivo.sim.set_input(0, "sdi0", "1080i 50.00")


def test_patterns_by_name_and_number_change_the_frame(card):
    card.set_video_format("525 59.94")
    card.set_frame_buffer_format("8BIT_YCBCR")
    names = card.pattern_names
    assert names[0] == "100% ColorBars" and "Zone Plate" in names
    card.show_pattern("black")
    black = card.read_frame()
    card.show_pattern(0)
    bars = card.read_frame()
    assert not np.array_equal(black, bars)
    assert len(np.unique(bars[200, :, 1])) >= 7  # the bars' luma levels


def test_lut_csc_audio_timecode_and_vpid_reads(card):
    kivoctl("lut", "load", "identity", "--lut", "2", "--bank", "1")
    lut = card.lut(2, bank=1)
    assert lut.shape == (3, 1024) and lut.dtype == np.uint16
    assert np.array_equal(lut[1], np.arange(1024)) or lut[1, 1023] > lut[1, 0]
    assert not np.array_equal(card.lut(2, bank=0), lut)
    csc = card.csc(1)
    assert set(csc) == {"mode", "sd_matrix", "video_range", "coefficients"}
    assert len(csc["coefficients"]) == 10
    assert card.audio(1)["channels"] in (6, 8, 16)
    with pytest.raises(kivo.Error, match="no audio system 99"):
        card.audio(99)
    kivo.sim.set_input(0, "sdi1", "1080i 50.00")
    assert card.vpid(1) != (0, 0)
    timecode = card.timecode(1)
    assert timecode["timecode"].count(":") + timecode["timecode"].count(";") == 3
