// Input signals and status texts of a card served by the real kivod: a signal put on the
// simulated card is named by kivoctl --host status and by a remote status object.

#include <gtest/gtest.h>

#include <string>

#include "kivo/signals/status.h"
#include "tests/remote/remote_test_support.h"
#include "tests/support/sim_dir.h"

namespace kivo::testing {
namespace {

constexpr int kFileOctet = 21;

class RemoteStatusTest : public SimCardTest {};

// The line of `text` that starts with `label`.
std::string LineOf(const std::string& text, const std::string& label) {
  const size_t at = text.find("\n" + label);
  if (at == std::string::npos) return "";
  return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}

TEST_F(RemoteStatusTest, KivoctlHostStatusFollowsTheInputSignal) {
  ASSERT_EQ(RunCommand(Kivoctl("list")).status, 0);
  Kivod server(kFileOctet);
  const std::string host = " --host " + server.address() + " ";

  ASSERT_EQ(RunCommand(Kivoctl("sim input sdi1 '1080i 50.00'")).status, 0);
  CommandResult status = RunCommand(Kivoctl(host + "status"));
  ASSERT_EQ(status.status, 0) << status.out;
  EXPECT_EQ(LineOf(status.out, "SDI In 1:"), "SDI In 1:     1080i 50.00") << status.out;

  CKIVOStatus remote(0, false, 0, server.host());
  ASSERT_TRUE(remote.IsOpen());
  std::string text;
  remote.GetSDIIn1FormatString(text);
  EXPECT_EQ(text, "1080i 50.00");
  remote.GetDeviceString(text);
  EXPECT_EQ(text, "PellinTempest");

  ASSERT_EQ(RunCommand(Kivoctl("sim input sdi1 none")).status, 0);
  status = RunCommand(Kivoctl(host + "status"));
  ASSERT_EQ(status.status, 0) << status.out;
  EXPECT_EQ(LineOf(status.out, "SDI In 1:"), "SDI In 1:     no signal") << status.out;
  text = "stale";
  remote.GetSDIIn1FormatString(text);
  EXPECT_EQ(text, "");

  // Signals are put on the cards of this computer only.
  const CommandResult refused = RunCommand(Kivoctl(host + "sim input sdi1 none 2>/dev/null"));
  EXPECT_EQ(refused.status, 2);
}

}  // namespace
}  // namespace kivo::testing
