// The configuration flash of a card served by kivod: programmed through the remote register
// path, then reported by a remote open and by a local one.

#include <gtest/gtest.h>

#include <string>

#include "kivo/card/card.h"
#include "kivo/sim/sim_flash.h"
#include "tests/remote/remote_test_support.h"
#include "tests/support/bitfile_builder.h"
#include "tests/support/sim_card.h"

namespace {

// A small generated bitfile is programmed into a simulated card through a server, then looked up
// by three readers: the remote card object that wrote it, the command-line tool's verify through
// the same server, and a card object opened without a host. The simulated card and the file exist
// before the server starts, and the server outlives the readers.
constexpr int kFileOctet = 21;

class FlashRemoteTest : public kivo::testing::SimCardTest {};

TEST_F(FlashRemoteTest, ProgramOverTheServerThenEveryOpenReportsIt) {
  kivo::testing::SimCard sim(0x10244800);  // the 4 MB flash layout
  kivo::sim::StoreWord(kivo::sim::FlashState(sim.view()).sectorEraseUs, 20);
  kivo::testing::BitfileFields fields;
  fields.design = "pellinbreezepcie";
  fields.date = "2026/07/08";
  fields.time = "01:02:03";
  fields.dataBytes = 3000;
  const std::string path = kivo::testing::WriteFile(sim_dir_.path() + "/remote.bit",
                                                    kivo::testing::BuildBitfile(fields).bytes);
  kivo::testing::Kivod server(kFileOctet);
  {
    // The inner scope destroys this remote card before the verify, so the later checks cannot draw
    // on what the object remembers.
    CKIVOCard card(0, false, 0, server.host());
    ASSERT_TRUE(card.IsOpen());
    ASSERT_TRUE(card.IsRemote());
    ASSERT_TRUE(card.ProgramFlash(path.c_str())) << card.GetFlashError();
    std::string text;
    EXPECT_TRUE(card.GetBitfileDateString(text, 0));
    EXPECT_EQ(text, "2026/07/08 at 01:02:03");
  }
  const auto r = kivo::testing::RunCommand(
      kivo::testing::Kivoctl("--host " + server.address() + " flash verify " + path + " 2>&1"));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Installed after:  pellinbreezepcie, 2026/07/08 at 01:02:03"),
            std::string::npos)
      << r.out;
  CKIVOCard local;
  uint32_t length = 0;
  std::string date, time;
  ASSERT_TRUE(local.GetInstalledBitfileInfo(length, date, time));
  // The length is that of the design data, the 3000 set in dataBytes, not of the whole file.
  EXPECT_EQ(length, 3000u);
  EXPECT_EQ(date, "2026/07/08");
}

}  // namespace
