"""Playout and capture through auto-circulation as iterators: frames played out of channel 1
are recorded by channel 2 in order, with the playout on another thread (the GIL is released
while transfers and vertical waits block); a counted capture; ring errors."""

import threading

import numpy as np
import pytest

import kivo

FRAMES = 12


def prepare(card):
    card.set_video_format("525 59.94")
    for channel in (1, 2):
        card.set_frame_buffer_format("8BIT_YCBCR", channel=channel)
    card.write(140, 8, mask=0xFF)  # frame buffer 2 takes FB 1 YUV
    return card.frame_layout(1)


def test_capture_records_the_played_frames_in_order(card):
    layout = prepare(card)
    frames = [np.full(layout["shape"], i + 1, np.uint8) for i in range(FRAMES)]
    played = []
    with card.capture(channel=2, ring=16) as capture:
        player = threading.Thread(target=lambda: played.extend(card.playout(frames, ring=8)))
        recorded = []
        for frame in capture:
            recorded.append(frame)
            if len(recorded) == 1:
                player.start()
            if len(recorded) >= FRAMES * 3 or (not player.is_alive() and len(recorded) > FRAMES
                                                and recorded[-1][0, 0, 0] == FRAMES):
                break
        player.join(timeout=30)
        assert capture.stats["frames_processed"] >= len(recorded)
    assert played == list(range(1, FRAMES + 1))
    marks = [int(f[0, 0, 0]) for f in recorded]
    for f in recorded:
        assert (f == f[0, 0, 0]).all(), "a captured frame is whole"
    start = marks.index(1)
    assert marks[start:start + FRAMES] == list(range(1, FRAMES + 1))


def test_capture_of_a_fixed_count_records_what_the_route_brings(card):
    layout = prepare(card)
    card.show_pattern("100% ColorBars")
    shown = card.read_frame(channel=1)
    frames = list(card.capture(channel=2, frames=3))
    assert len(frames) == 3
    assert all(f.shape == layout["shape"] for f in frames)
    assert np.array_equal(frames[-1], shown)


def test_ring_errors(card):
    prepare(card)
    with pytest.raises(kivo.Error, match="bytes; channel 1's frames are"):
        list(card.playout([np.zeros(16, np.uint8)]))
    with card.capture(channel=2, frames=1) as first:
        with pytest.raises(kivo.Error, match="cannot set up a ring"):
            card.capture(channel=2, frames=1)
        first.close()
        assert list(first) == []  # a closed ring yields nothing


def test_a_ring_keeps_the_device_open_after_the_card_closes():
    card = kivo.Card(0).open()
    prepare(card)
    capture = card.capture(channel=2, frames=2)
    card.close()
    with pytest.raises(kivo.Error, match="not open"):
        card.read(0)
    assert len(list(capture)) == 2  # the ring ran on, then closed the device
    with kivo.Card(0) as again:  # and left the channel's ring free
        assert len(list(again.capture(channel=2, frames=1))) == 1
