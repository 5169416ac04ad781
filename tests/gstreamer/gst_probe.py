#!/usr/bin/env python3
"""Drives the kivo elements from a GStreamer program through gi, as an application would, and
prints what it saw as one JSON object.

  gst_probe.py follow KIVOCTL INPUT FORMAT...
      Captures from INPUT (sdi1...) with kivosrc and, each time 10 buffers have arrived (or the
      source reports no signal), puts the next FORMAT ("none" takes the signal away) on the
      simulated input with KIVOCTL; ends 10 buffers after the last. Prints the element
      messages and each run of buffers with the same caps, in order.
  gst_probe.py latency PIPELINE
      Plays PIPELINE and prints the pipeline's latency query answer, and the clock it ran on
      with the rate its calibration gives it at the end.
  gst_probe.py first PIPELINE [LATE]
      Plays PIPELINE (and the bin LATE, added 300 ms after it started) and prints, for each of
      its sinks by name, the timestamp and duration of the first buffer it received and the
      timestamps of the first 100, and the clock it ran on.
  gst_probe.py stamp CAPS FRAMES PIPELINE
      Plays FRAMES frames of CAPS (raw video, 25 frames a second) from an appsrc into PIPELINE
      (which follows "appsrc ! "), each with a timecode meta counting from 10:00:00:00.
"""

import json
import subprocess
import sys

import gi

gi.require_version("Gst", "1.0")
gi.require_version("GstVideo", "1.0")
from gi.repository import GLib, Gst, GstVideo  # noqa: E402


def run(pipeline, on_bus, seconds, at_end=None):
    """Plays `pipeline` until EOS, an error or `seconds`; `on_bus` sees every message, and
    `at_end` the pipeline before it stops."""
    loop = GLib.MainLoop()
    errors = []

    def bus_call(_bus, message):
        if message.type == Gst.MessageType.ERROR:
            errors.append(message.parse_error()[0].message)
            loop.quit()
        elif message.type == Gst.MessageType.EOS:
            loop.quit()
        on_bus(message)
        return True

    bus = pipeline.get_bus()
    bus.add_signal_watch()
    bus.connect("message", bus_call)
    GLib.timeout_add(int(seconds * 1000), loop.quit)
    pipeline.set_state(Gst.State.PLAYING)
    loop.run()
    if at_end:
        at_end(pipeline)
    pipeline.set_state(Gst.State.NULL)
    return errors


def follow(kivoctl, source, formats):
    pipeline = Gst.parse_launch(
        f"kivosrc name=src input={source} signal-timeout=5000 ! fakesink name=sink sync=false")
    events = []
    pending = list(formats)
    count = [0, 0]  # buffers, buffers since the last change

    def change():
        subprocess.run([kivoctl, "sim", "input", source, pending.pop(0)], check=True,
                       stdout=subprocess.DEVNULL)
        count[1] = 0

    def on_buffer(pad, info):
        caps = pad.get_current_caps().to_string()
        if not events or events[-1].get("caps") != caps:
            events.append({"caps": caps, "buffers": 0})
        events[-1]["buffers"] += 1
        # GST_VIDEO_BUFFER_FLAG_INTERLACED and GST_VIDEO_BUFFER_FLAG_TFF
        flags = info.get_buffer().get_flags()
        events[-1]["interlaced"] = bool(flags & (1 << 20))
        events[-1]["tff"] = bool(flags & (1 << 21))
        count[0] += 1
        count[1] += 1
        if count[1] == 10 and pending:
            change()
        elif count[1] == 10:
            GLib.idle_add(lambda: pipeline.send_event(Gst.Event.new_eos()) and False)
        return Gst.PadProbeReturn.OK

    pipeline.get_by_name("sink").get_static_pad("sink").add_probe(
        Gst.PadProbeType.BUFFER, on_buffer)

    def on_bus(message):
        if message.type != Gst.MessageType.ELEMENT:
            return
        s = message.get_structure()
        events.append({"message": s.get_name(), "text": s.to_string()})
        # Without a signal no buffer comes: the next change comes at once.
        if s.get_name() == "no-signal" and pending:
            change()

    errors = run(pipeline, on_bus, 20)
    print(json.dumps({"events": events, "errors": errors, "buffers": count[0]}))


def latency(description):
    pipeline = Gst.parse_launch(description)
    answers = {}

    def on_bus(message):
        if message.type == Gst.MessageType.ASYNC_DONE and not answers:
            query = Gst.Query.new_latency()
            if pipeline.query(query):
                live, minimum, maximum = query.parse_latency()
                answers.update(live=live, min=minimum, max=maximum)

    clock = {}

    def at_end(p):
        c = p.get_pipeline_clock()
        _internal, _external, num, denom = c.get_calibration()
        clock.update(name=c.get_name(), rate=num / denom)

    errors = run(pipeline, on_bus, 20, at_end)
    print(json.dumps({"latency": answers, "clock": clock, "errors": errors}))


def first(description, late=None):
    pipeline = Gst.parse_launch(description)
    firsts = {}

    def on_buffer(pad, info, name):
        buffer = info.get_buffer()
        firsts.setdefault(name, {"pts": buffer.pts, "duration": buffer.duration, "all": []})
        if len(firsts[name]["all"]) < 100:
            firsts[name]["all"].append(buffer.pts)
        return Gst.PadProbeReturn.OK

    def watch_sinks(bin_):
        iterator = bin_.iterate_sinks()
        while True:
            result, sink = iterator.next()
            if result != Gst.IteratorResult.OK:
                break
            sink.get_static_pad("sink").add_probe(Gst.PadProbeType.BUFFER, on_buffer,
                                                  sink.get_name())

    watch_sinks(pipeline)

    def add_late():
        part = Gst.parse_bin_from_description(late, False)
        watch_sinks(part)
        pipeline.add(part)
        part.sync_state_with_parent()
        return False

    if late:
        GLib.timeout_add(300, add_late)
    clock = {}

    def at_end(p):
        clock.update(name=p.get_pipeline_clock().get_name())

    errors = run(pipeline, lambda message: None, 20, at_end)
    print(json.dumps({"first": firsts, "clock": clock, "errors": errors}))


def stamp(caps_text, frames, description):
    pipeline = Gst.parse_launch(f"appsrc name=src format=time ! {description}")
    caps = Gst.Caps.from_string(caps_text)
    info = GstVideo.VideoInfo.new_from_caps(caps)
    src = pipeline.get_by_name("src")
    src.set_property("caps", caps)
    period = Gst.SECOND // 25
    for n in range(frames):
        buffer = Gst.Buffer.new_wrapped(bytes(info.size))
        buffer.pts = n * period
        buffer.duration = period
        tc = GstVideo.VideoTimeCode.new(25, 1, GLib.DateTime.new_now_utc(),
                                        GstVideo.VideoTimeCodeFlags.NONE,
                                        10, 0, 0, 0, 0)
        tc.add_frames(n)
        GstVideo.buffer_add_video_time_code_meta(buffer, tc)
        src.emit("push-buffer", buffer)
    src.emit("end-of-stream")
    errors = run(pipeline, lambda message: None, 20)
    print(json.dumps({"errors": errors}))


def main():
    Gst.init(None)
    if sys.argv[1] == "follow":
        follow(sys.argv[2], sys.argv[3], sys.argv[4:])
    elif sys.argv[1] == "latency":
        latency(sys.argv[2])
    elif sys.argv[1] == "first":
        first(sys.argv[2], sys.argv[3] if len(sys.argv) > 3 else None)
    else:
        stamp(sys.argv[2], int(sys.argv[3]), sys.argv[4])


if __name__ == "__main__":
    main()
