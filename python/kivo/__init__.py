"""kivo: the device library of the kivo video I/O cards, for scripts and notebooks.

    import kivo
    with kivo.Card(0) as card:                      # or kivo.Card(0, host="studio-1")
        card.set_video_format(kivo.VideoFormat["1080i 59.94"])
        frame = card.read_frame(channel=1)          # a numpy array, by DMA

Channels are numbered from 1. Every failure raises kivo.Error with the library's message.
kivo.sim manages the simulated cards that stand in for hardware.
"""

import sys as _sys

from ._kivo import *  # noqa: F401,F403
from ._kivo import ArgumentError, Error, __version__, sim  # noqa: F401

# `import kivo.sim` finds the extension's submodule.
_sys.modules[__name__ + ".sim"] = sim

