"""The module through kivod: a card opened with a host behaves as the card here (identity,
registers, formats, frames, routing), and a missing remote board is an Error."""

import numpy as np
import pytest

import kivo


def test_a_served_card_behaves_as_the_local_one(kivod):
    with kivo.Card(0) as local, kivo.Card(0, host=kivod) as remote:
        assert remote.is_remote and not local.is_remote
        assert remote.host == kivod
        assert remote.device_id == local.device_id and remote.serial == local.serial
        remote.write("RegGlobalControl", 0x3, mask=0x3)
        assert local.read(0, mask=0x3) == 0x3
        assert remote.read_registers([0, 140]) == local.read_registers([0, 140])
        remote.set_video_format("525 59.94")
        remote.set_frame_buffer_format("8BIT_YCBCR")
        assert local.video_format() is kivo.VideoFormat["525 59.94"]
        frame = np.arange(np.prod(remote.frame_layout()["shape"]), dtype=np.uint32)
        frame = frame.astype(np.uint8).reshape(remote.frame_layout()["shape"])
        remote.write_frame(frame, frame=2)
        assert np.array_equal(local.read_frame(frame=2), frame)
        assert np.array_equal(remote.read_frame(frame=2), frame)
        remote.apply(kivo.Router({"SDI Out 1": "FB 1 YUV"}))
        assert local.route().ids == remote.route().ids


def test_a_missing_remote_board_raises(kivod):
    with pytest.raises(kivo.Error, match=f"cannot open board 5 on {kivod}"):
        kivo.Card(5, host=kivod).open()
    with pytest.raises(kivo.Error, match="cannot open board 0 on 127.42.255.254"):
        kivo.Card(0, host="127.42.255.254").open()
