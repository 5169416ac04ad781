#!/usr/bin/env python3
"""Checks that a route took: applies the wanted connections, reads the card's routing back and
reports each destination that is not fed as asked. Exits 1 when any is missing.

    python3 route_check.py "SDI Out 1=FB 1 YUV" "SDI Out 2=FB 2 YUV" [--board N] [--host H]
"""

import argparse
import sys

import kivo


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("connections", nargs="+", help='"DESTINATION=SOURCE" by crosspoint names')
    parser.add_argument("--board", type=int, default=0)
    parser.add_argument("--host", default=None)
    args = parser.parse_args()

    wanted = kivo.Router(dict(c.split("=", 1) for c in args.connections))
    with kivo.Card(args.board, host=args.host) as card:
        card.apply(wanted, replace=False)
        present = card.route()
    missing = [d for d, s in wanted.connections.items() if (d, s) not in present]
    print(present.summary())
    for destination in missing:
        print(f"NOT ROUTED: {destination} <== {wanted.connections[destination]}")
    return 1 if missing else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (kivo.Error, ValueError) as error:
        sys.exit(f"route_check: {error}")
