#!/usr/bin/env python3
"""Sweeps a channel through video formats and captures a frame of each.

For every format the card supports (or those named on the command line), programs it on
channel 1, shows colour bars there, routes frame buffer 1 into frame buffer 2 and captures a
frame on channel 2, then prints the frame's shape and its mean luma.

    python3 format_sweep.py                    # every supported format of board 0
    python3 format_sweep.py "1080i 50.00" "720p 59.94" --host studio-1
"""

import argparse

import kivo


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("formats", nargs="*", help='video formats, e.g. "1080i 50.00"')
    parser.add_argument("--board", type=int, default=0)
    parser.add_argument("--host", default=None, help="a kivod host (default: this computer)")
    args = parser.parse_args()

    with kivo.Card(args.board, host=args.host) as card:
        formats = [kivo.VideoFormat[f] for f in args.formats] or card.supported_formats
        for channel in (1, 2):
            card.set_frame_buffer_format("8BIT_YCBCR", channel=channel)
        card.connect("FB 2", "FB 1 YUV")
        for video_format in formats:
            card.set_video_format(video_format)
            try:
                card.show_pattern("75% ColorBars")
                (frame,) = card.capture(channel=2, frames=1)
            except kivo.Error as error:
                print(f"{video_format}: {error}")
                continue
            luma = frame[..., 1]  # Cb Y Cr Y: the second byte of each pixel is luma
            print(f"{str(video_format):16} {frame.shape}  mean luma {luma.mean():6.1f}")


if __name__ == "__main__":
    try:
        main()
    except kivo.Error as error:
        raise SystemExit(f"format_sweep: {error}")
