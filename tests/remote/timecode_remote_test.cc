// Payload identifiers and timecode of a card served by the real kivod: kivoctl --host reads
// what the simulated card's receivers report for the signal put on an input.

#include <gtest/gtest.h>

#include <string>

#include "tests/remote/remote_test_support.h"
#include "tests/support/sim_dir.h"

namespace kivo::testing {
namespace {

constexpr int kFileOctet = 24;

class RemoteTimecodeTest : public SimCardTest {};

TEST_F(RemoteTimecodeTest, KivoctlHostDecodesTheVpidAndTimecodeOfTheInput) {
  ASSERT_EQ(RunCommand(Kivoctl("list")).status, 0);
  ASSERT_EQ(RunCommand(Kivoctl("sim input sdi2 '1080p 25.00'")).status, 0);
  Kivod server(kFileOctet);
  const std::string host = " --host " + server.address() + " ";

  CommandResult r = RunCommand(Kivoctl(host + "vpid --input 2"));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out,
            "SDI In 2    85C50001  1080-line 1.5 Gb/s, 25.00, progressive, 1920 wide, 4:2:2 "
            "YCbCr, 10-bit, link 1\n");

  ASSERT_EQ(RunCommand(Kivoctl(host + "timecode --channel 2 --source sdi2")).status, 0);
  r = RunCommand(Kivoctl(host + "timecode --channel 2"));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.rfind("Channel 2  input  from SDI In 2 ", 0), 0u) << r.out;
  EXPECT_EQ(r.out.find("00:00:00:00"), std::string::npos) << "the timecode runs: " << r.out;
}

}  // namespace
}  // namespace kivo::testing
