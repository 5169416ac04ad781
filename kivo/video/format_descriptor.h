#pragma once
// The raster descriptor of a frame buffer: how many lines, pixels and 32-bit words per line a
// frame of a standard and pixel format has, with or without the vertical ancillary lines.

#include "kivo/video/video_types.h"

// The descriptor of `format` frames in `standard`. With `vanc` the lines grow by the VANC lines
// (the taller VANC area with `tallerVanc`) and firstActiveLine counts them; with `wide2048` the
// line is 2048 pixels wide. Any combination without a raster answers the all-zero descriptor.
KIVOFormatDescriptor GetFormatDescriptor(KIVOStandard standard, KIVOFrameBufferFormat format,
                                         bool vanc, bool wide2048, bool tallerVanc);

// The descriptor of one whole picture of video format `format` in `fbFormat`, without VANC: the
// raster of the format's standard, 2048 pixels wide for the 2048-wide geometries, and twice the
// lines and twice the line for the quad geometries (one picture in four quadrants). All zero
// when the combination has no raster.
KIVOFormatDescriptor GetPictureDescriptor(KIVOVideoFormat format, KIVOFrameBufferFormat fbFormat);
