// Lists the video formats a card supports.
//
//   kivo_list_formats [BOARD [HOST]]
//
// Opens board BOARD (default 0) on this computer, or on HOST through its kivod, and prints
// every video format the card can run with its number, name and active picture size.

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include <kivo/card/card.h>
#include <kivo/video/video_format_table.h>
#include <kivo/video/video_names.h>

int main(int argc, char** argv) {
  const uint16_t board = argc > 1 ? static_cast<uint16_t>(std::atoi(argv[1])) : 0;
  const char* host = argc > 2 ? argv[2] : nullptr;

  CKIVOCard card(board, false, 0, host);
  if (!card.IsOpen()) {
    std::fprintf(stderr, "cannot open board %u\n", board);
    return 1;
  }
  std::set<KIVOVideoFormat> formats;
  if (!card.GetSupportedVideoFormats(formats)) {
    std::fprintf(stderr, "cannot list the formats of board %u\n", board);
    return 1;
  }
  std::string label;
  card.GetDeviceLabel(label);
  std::printf("%s supports %zu video formats:\n", label.c_str(), formats.size());
  for (KIVOVideoFormat format : formats) {
    const std::string name(GetVideoFormatName(format));
    const KIVORaster picture = GetStandardActiveRaster(GetStandardForFormat(format));
    std::printf("%4d  %-22s %ux%u\n", static_cast<int>(format), name.c_str(), picture.width,
                picture.lines);
  }
  return 0;
}
