"""kivo.Card: opening and closing, identity, registers by number and name, batches, the
vocabulary enums, and kivo.Error for every kind of bad request."""

import json
import re

import pytest

import kivo
from conftest import kivoctl


def test_version_is_the_project_version():
    assert re.fullmatch(r"\d+\.\d+\.\d+", kivo.__version__)


def test_card_opens_on_entry_and_closes_on_exit():
    card = kivo.Card(0)
    assert not card.is_open
    with pytest.raises(kivo.Error, match="not open"):
        card.device_id
    with card as opened:
        assert opened is card and card.is_open
        assert card.device_id == 0x10538200
    assert not card.is_open
    card.close()  # twice is harmless
    assert kivo.Card(0).open().short_name == "PellinTempest"


def test_identity_matches_kivoctl_info(card):
    info = json.loads(kivoctl("info", "--json").stdout)
    assert info["serialNumber"] == card.serial and info["name"] == card.name
    assert int(info["deviceId"], 16) == card.device_id
    assert card.label == "PellinTempest - 0"
    assert card.channels == list(range(1, 9))
    caps = card.capabilities
    assert caps["video_processors"] == 4 and "sdi1" in caps["inputs"]
    assert kivo.VideoFormat["1080i 59.94"] in card.supported_formats
    assert card.frame_count > 0 and card.frame_bytes > 0


def test_registers_by_number_and_name_with_mask_and_shift(card):
    card.write(140, 0x12345678)
    assert card.read(140) == 0x12345678
    assert card.read("RegGlobalControl") == card.read(0)
    card.write(140, 0xA, mask=0xF0, shift=4)
    assert card.read(140) == 0x123456A8
    assert card.read(140, mask=0xFF00, shift=8) == 0x56
    assert kivoctl("read", "140", "--json").stdout.count(str(0x123456A8)) == 1
    assert kivo.register_name(0) == "RegGlobalControl"
    assert kivo.register_number("RegGlobalControl") == 0


def test_register_batches(card):
    card.write_registers([(140, 7), (141, 0x5, 0xF0, 4), ("RegGlobalControl", 0)])
    values = card.read_registers([140, 141, "RegGlobalControl"])
    assert values[140] == 7 and (values[141] & 0xF0) == 0x50 and values[0] == 0


def test_vocabulary_enums_carry_the_library_names():
    f = kivo.VideoFormat["1080i 59.94"]
    assert f == 2 and str(f) == "1080i 59.94" and kivo.VideoFormat(2) is f
    assert kivo.FrameBufferFormat["ARGB"] == 2
    assert kivo.FrameRate["59.94"] == 2
    assert kivo.Standard["720p"] == 1
    assert kivo.Mode.CAPTURE == 1
    assert len(kivo.VideoFormat) > 60


@pytest.mark.parametrize(
    "call, error, message",
    [
        (lambda c: c.read("NoSuchRegister"), kivo.Error, "no register named"),
        (lambda c: c.read(2**32), kivo.Error, "32 bits"),
        (lambda c: c.read(-1), kivo.Error, "32 bits"),
        (lambda c: c.read(1.5), kivo.ArgumentError, "register is a number or a register name"),
        (lambda c: c.read(2**70), kivo.Error, "out of range"),
        (lambda c: c.read(0, mask="x"), kivo.ArgumentError, "must be an int, not str"),
        (lambda c: c.video_format(channel="1"), kivo.ArgumentError, "channel must be an int"),
        (lambda c: c.lut(1.0), kivo.ArgumentError, "must be an int, not float"),
        (lambda c: c.input_format(3), kivo.ArgumentError, "must be a str, not int"),
        (lambda c: kivo.Card("0"), kivo.ArgumentError, "must be an int, not str"),
        (lambda c: kivo.Card(0, host=5), kivo.ArgumentError, "must be a str, not int"),
        (lambda c: kivo.sim.set_latency(0, "x"), kivo.ArgumentError, "must be an int"),
        (lambda c: c.read(0, shift=32), kivo.Error, "shift"),
        (lambda c: c.write(140, "x"), kivo.ArgumentError, "value must be an int"),
        (lambda c: c.write_registers([(140,)]), kivo.ArgumentError, "register write"),
        (lambda c: c.write_registers([140]), kivo.ArgumentError, "register write"),
        (lambda c: c.set_video_format("1080x 12"), kivo.Error, "no video format '1080x 12'"),
        (lambda c: c.set_video_format(31), kivo.Error, "no video format 31"),
        (lambda c: c.set_video_format(2.0), kivo.ArgumentError, "video format must be"),
        (lambda c: c.set_frame_buffer_format("NOPE"), kivo.Error, "no frame-buffer format"),
        (lambda c: c.video_format(channel=9), kivo.Error, "channel must be 1-8"),
        (lambda c: c.video_format(channel=0), kivo.Error, "channel must be 1-8"),
        (lambda c: c.input_format("sdi9"), kivo.Error, "no input 'sdi9'"),
        (lambda c: c.show_pattern("Plaid"), kivo.Error, "no test pattern 'Plaid'"),
        (lambda c: c.lut(9), kivo.Error, "no LUT 9"),
        (lambda c: c.capture(channel=2, ring=1), kivo.Error, "2-255"),
    ],
)
def test_bad_arguments_raise_clear_errors(card, call, error, message):
    with pytest.raises(error, match=message):
        call(card)
    # Every one is a kivo.Error; the wrong types are TypeErrors as well.
    assert issubclass(error, kivo.Error)
    assert issubclass(kivo.ArgumentError, TypeError)


def test_missing_unplugged_and_failing_cards_raise_errors():
    with pytest.raises(kivo.Error, match=r"no board 3 \(1 present\)"):
        kivo.Card(3).open()
    with pytest.raises(kivo.Error, match="0-65535"):
        kivo.Card(70000)
    with kivo.Card(0) as card:
        kivo.sim.fail_read(0, 140)
        kivo.sim.fail_write(0, "RegGlobalControl")
        with pytest.raises(kivo.Error, match="cannot read register 140"):
            card.read(140)
        with pytest.raises(kivo.Error, match="cannot write register 0"):
            card.write(0, 1)
        assert kivo.sim.list()[0]["fail_reads"] == [140]
        kivo.sim.clear_faults(0)
        assert card.read(140) == 0
    kivo.sim.unplug(0)
    with pytest.raises(kivo.Error, match="cannot open board 0"):
        kivo.Card(0).open()
    kivo.sim.plug(0)
    kivo.Card(0).open().close()


def test_sim_creates_lists_resets_and_removes_cards(sim_dir):
    assert kivo.sim.directory() == str(sim_dir)
    assert kivo.sim.list()[0]["short_name"] == "PellinTempest"
    board = kivo.sim.create("PellinTempest", slot="DB02")
    assert board == 1 and kivo.boards() == 2
    kivo.sim.set_device_id(1, 0x10518400)
    assert kivo.sim.list()[1]["device_id"] == 0x10518400
    kivo.sim.set_latency(1, 100)
    assert kivo.sim.list()[1]["latency_us"] == 100
    with pytest.raises(kivo.Error, match="0-1000000"):
        kivo.sim.set_latency(1, 2000000)
    with kivo.Card(1) as card:
        card.write(140, 9)
    kivo.sim.reset(1)
    with kivo.Card(1) as card:
        assert card.read(140) == 0
    kivo.sim.remove(1)
    assert kivo.boards() == 1
    with pytest.raises(kivo.Error, match="no simulated board 4"):
        kivo.sim.remove(4)
    with pytest.raises(kivo.Error, match="unknown device 'Toaster'"):
        kivo.sim.create("Toaster")
