// kivoctl route and crosspoints as a user runs them: setting a connection and reading its
// register, both text forms, a Graphviz drawing, save/clear/apply restoring the selects byte for
// byte, and bad input refused with one line, exit status 2 and nothing written.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "kivo/card/card.h"
#include "kivo/hardware/register_tables.h"
#include "tests/support/kivoctl_run.h"
#include "tests/support/sim_card.h"

namespace {

using Result = kivo::testing::ToolResult;
constexpr auto Kivoctl = kivo::testing::RunKivoctl;

// The tests drive the tool through Kivoctl and then look at the simulated card's registers through
// sim_, so what the tool reports is checked against what it really wrote.
class KivoctlRoute : public kivo::testing::TempestCardTest {
 protected:
  // Every crosspoint select register, whole.
  std::map<uint32_t, uint32_t> Selects() const {
    // Keyed by register number, so two snapshots compare with == and a differing register can be
    // named. Whole registers are kept rather than single fields, so a write that disturbs a
    // neighbouring field shows as well.
    std::map<uint32_t, uint32_t> values;
    for (uint32_t i = 0; i < RegisterTableEntries(kXptSelectGroupRegs); ++i)
      values[kXptSelectGroupRegs[i]] = sim_.Get(kXptSelectGroupRegs[i]);
    return values;
  }
  // Gives a path inside the simulator's directory and writes the file only when there is content.
  // With no content nothing is created, so the same call names an output file for the tool or a
  // file that must be missing.
  std::string File(const std::string& name, const std::string& content = "") const {
    const std::string path = sim_dir_.path() + "/" + name;
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the tool opens it.
    if (!content.empty()) std::ofstream(path) << content;
    return path;
  }
};

TEST_F(KivoctlRoute, SetShowsInTheRegisterAndInBothTextForms) {
  Result r = Kivoctl("route set SDIOut1 FB1");  // short names: input 45, output 8
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "SDI Out 1 <== FB 1 YUV\n");
  // Destination 45 keeps its select in bits 8-15 of register 138. Source 8 is stored there as
  // 0x0800, and the mask and shift bring it back to 8.
  r = Kivoctl("--json read 138 --mask 0xFF00 --shift 8");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"value\":8"), std::string::npos) << r.out;
  // The inner quotes keep the display name, which has spaces, as one argument. This call mixes a
  // full identifier with a display name; the next one uses plain numbers, decimal and hex.
  ASSERT_EQ(Kivoctl("route set KIVO_XptFrameBuffer1Input 'SDI In 3'").status, 0);
  ASSERT_EQ(Kivoctl("route set 17 0x30").status, 0);  // CSC 1 Vid <== SDI In 3 (48)
  // FB 1's select is the low byte of register 137, so the rest is masked off. 48 is SDI In 3, the
  // source that the next route gives as 0x30.
  EXPECT_EQ(sim_.Get(137) & 0xFF, 48u);

  // Entries are not listed in the order they were set: SDI Out 1 was routed first and comes last
  // here.
  const std::string summary =
      "3 routing entries:\n"
      "FB 1 <== SDI In 3\n"
      "CSC 1 Vid <== SDI In 3\n"
      "SDI Out 1 <== FB 1 YUV\n";
  // A bare `route` must print the same as `route show`.
  for (const char* bare : {"route show", "route"}) {
    r = Kivoctl(bare);
    ASSERT_EQ(r.status, 0) << bare << ": " << r.err;
    EXPECT_EQ(r.out, summary) << bare;
  }
  // The source form comes after the summary instead of replacing it, and its Connect calls keep
  // the summary's order.
  r = Kivoctl("route show --source");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, summary +
                       "\n"
                       "//  3 routing entries:\n"
                       "CKIVOCard  device;\n"
                       "device.Connect (KIVO_XptFrameBuffer1Input, KIVO_XptSDIIn3);\n"
                       "device.Connect (KIVO_XptCSC1VidInput, KIVO_XptSDIIn3);\n"
                       "device.Connect (KIVO_XptSDIOut1Input, KIVO_XptFrameBuffer1YUV);\n");
  r = Kivoctl("--json route show");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto shown = nlohmann::json::parse(r.out);
  ASSERT_EQ(shown["connections"].size(), 3u);
  // Index 2 is the last entry of the summary, SDI Out 1, here under its number 45.
  EXPECT_EQ(shown["connections"][2]["destination"], 45);
  EXPECT_EQ(shown["connections"][2]["sourceName"], "KIVO_XptFrameBuffer1YUV");
  EXPECT_EQ(shown["device"], "PellinTempest");
}

TEST_F(KivoctlRoute, DotOutputIsDrawnByGraphviz) {
  ASSERT_EQ(Kivoctl("route set SDIOut1 FB1").status, 0);
  ASSERT_EQ(Kivoctl("route set SDIOut2 FB1").status, 0);
  const Result r = Kivoctl("route show --dot");
  ASSERT_EQ(r.status, 0) << r.err;
  // Nodes are named by direction and crosspoint number. One source feeding two outputs must give
  // two edges from out8, to in45 (SDI Out 1) and in47 (SDI Out 2).
  EXPECT_NE(r.out.find("out8 -> in45;"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("out8 -> in47;"), std::string::npos) << r.out;
  // Only route.dot is written here. route.svg is just a name, and the file appears when Graphviz
  // writes it.
  const std::string dot = File("route.dot", r.out), svg = File("route.svg");
  // This needs Graphviz's dot program on the path. If it is absent the shell returns a non-zero
  // status and the test fails rather than being skipped. Its own messages are dropped, so the
  // drawing source is printed instead.
  ASSERT_EQ(std::system(("dot -Tsvg " + dot + " -o " + svg + " 2>/dev/null").c_str()), 0)
      << "dot refused:\n"
      << r.out;
  std::ifstream in(svg);
  // The empty braces make the end-of-stream iterator, so the whole file is read into the string.
  const std::string drawing((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(drawing.find("<svg"), std::string::npos);
  EXPECT_NE(drawing.find("SDI Out 2"), std::string::npos);
  EXPECT_NE(drawing.find("FB 1 YUV"), std::string::npos);
}

TEST_F(KivoctlRoute, SaveClearApplyRestoresTheSelectsByteForByte) {
  // Ten routes to ten different destinations, which is the count that save and apply must report
  // below. They run through frame buffers, a CSC, a LUT, a mixer and a 425 mux, so the selects are
  // spread over several kinds of widget.
  for (const char* args : {"SDIOut1 FB1", "SDIOut2 CSC1", "CSC1 LUT1YUV", "LUT1 SDIIn3",
                           "Mixer1FG FB2", "Mixer1BG SDIIn4", "SDIOut3 Mixer1", "FB5 SDIIn5",
                           "SDIOut8DS FB8RGB", "425Mux1a FB1YUV425"}) {
    ASSERT_EQ(Kivoctl(std::string("route set ") + args).status, 0) << args;
  }
  // Taken after the last route and before the clear; both full applies below are compared with it.
  const auto before = Selects();
  const std::string path = File("preset.json");
  Result r = Kivoctl("route save " + path);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Saved 10 connections to " + path + "\n");
  ASSERT_EQ(Kivoctl("route clear").status, 0);
  // Every select must really be zero at this point, or the comparison after the apply could pass
  // without the apply having done anything.
  for (const auto& [reg, value] : Selects()) EXPECT_EQ(value, 0u) << reg;
  r = Kivoctl("route apply " + path);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Selects(), before);

  // A preset applied over other selects replaces them; --merge keeps them.
  ASSERT_EQ(Kivoctl("route set SDIOut4 FB3").status, 0);
  // SDIOut4 is not in the preset, so its route shows whether the apply cleared what it does not
  // mention.
  ASSERT_EQ(Kivoctl("route apply --merge " + path).status, 0);
  // The shift binds tighter than the mask, so this takes bits 8-15 of register 164, where
  // SDIOut4's select lives; 36 is the source FB3 stands for.
  EXPECT_EQ(sim_.Get(164) >> 8 & 0xFF, 36u);
  // Without --merge the extra SDIOut4 route has to go, which brings the registers back to the
  // first snapshot.
  r = Kivoctl("--json route apply " + path);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(nlohmann::json::parse(r.out)["applied"], 10);
  EXPECT_EQ(Selects(), before);
}

TEST_F(KivoctlRoute, BadInputIsOneLineExitTwoAndWritesNothing) {
  ASSERT_EQ(Kivoctl("route set SDIOut1 FB1").status, 0);
  // A valid preset, applied once before the cases, so that a refused file is refused for its
  // content and not because files cannot be read.
  const std::string good = R"({"connections": [{"destination": "SDIOut2", "source": "FB2"}]})";
  // `args` is the command line and `message` a fragment that must appear in the error. The files
  // are written while this table is built, so they exist before the first case runs, except
  // missing.json. big.json is 2 MiB of spaces followed by {}, which is valid JSON, so only its
  // size can be the reason to refuse it.
  const struct {
    std::string args, message;
  } cases[] = {
      {"route set NoSuchThing FB1", "no crosspoint named 'NoSuchThing'"},
      {"route set SDIOut1 NoSuchThing", "no crosspoint named 'NoSuchThing'"},
      {"route set SDIIn3 FB1", "'SDIIn3' is a source (output crosspoint), not a destination"},
      {"route set SDIOut1 SDIOut2", "'SDIOut2' is a destination (input crosspoint), not a source"},
      {"route set 134 FB1", "no destination crosspoint 134"},
      {"route set SDIOut1 3", "no source crosspoint 3"},
      {"route set 41 FB1", "has no select field"},
      {"route set HDMIOut FB1", "PellinTempest has no HDMI Out (101)"},
      {"route set 131 FB1", "takes only sources 0-1"},
      {"route apply " + File("missing.json"), "cannot read route file"},
      {"route apply " + File("broken.json", "{\"connections\": [}"), "is not valid JSON"},
      {"route apply " + File("list.json", "[1, 2]"), "has no \"connections\" list"},
      {"route apply " + File("big.json", std::string(2 << 20, ' ') + "{}"), "is too large"},
      {"route apply " + File(
                            "many.json", R"({"connections": [)" +
                                             [] {
                                               // Builds 134 entries, one more than the 133
                                               // destinations in the catalogue, with a comma before
                                               // each but the first. They all name destination 45,
                                               // yet the expected error is the count, so the count
                                               // has to be checked before repeated destinations.
                                               std::string many;
                                               for (int i = 0; i < 134; ++i)
                                                 many += std::string(i ? "," : "") +
                                                         R"({"destination": 45, "source": 8})";
                                               return many;
                                             }() +
                                             "]}"),
       "has 134 connections"},
      {"route apply " + File("swapped.json", R"({"connections": [
          {"destination": "SDIOut2", "source": "FB2"},
          {"destination": "FB1", "source": "SDIOut3"}]})"),
       "connection 2: 'SDIOut3' is a destination"},
      {"route apply " + File("twice.json", R"({"connections": [
          {"destination": "SDIOut2", "source": "FB2"},
          {"destination": 47, "source": "FB3"}]})"),
       "connection 2: SDI Out 2 (47) has two sources"},
      {"route apply " +
           File("typed.json", R"({"connections": [{"destination": true, "source": 8}]})"),
       "\"destination\" must be a crosspoint name or number"},
      {"route apply " + File("version.json", R"({"version": 7, "connections": []})"),
       "unknown version 7"},
  };
  ASSERT_EQ(Kivoctl("route apply " + File("good.json", good)).status, 0);  // the files work
  // Moves SDIOut2 off FB2 again. Several bad files begin with a valid SDIOut2 to FB2 entry, so a
  // tool that wrote entries while still checking later ones would change this select and be
  // caught.
  ASSERT_EQ(Kivoctl("route set SDIOut2 Black").status, 0);
  const auto before = Selects();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const Result r = Kivoctl(c.args);
    kivo::testing::ExpectRefusedInOneLine(r);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // Compared after each case, so a stray write is reported under the command that made it.
    EXPECT_EQ(Selects(), before);
  }
}

TEST_F(KivoctlRoute, CrosspointsListsTheCatalogueWithWhatTheDeviceHas) {
  // --device asks about a named model instead of the simulated board, which is a PellinTempest.
  Result r = Kivoctl("crosspoints --inputs --device TarsaLite");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Device: TarsaLite"), std::string::npos);
  EXPECT_EQ(r.out.find("Sources"), std::string::npos);
  // TarsaLite has widget 0 (FB 1) but not widget 1 (FB 2); FB 1 B's register 508 is beyond it.
  EXPECT_NE(r.out.find("KIVO_XptFrameBuffer1Input        FB 1                   FB1          "
                       "137 bits 0-7    0       yes"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("KIVO_XptFrameBuffer2Input        FB 2                   FB2          "
                       "140 bits 0-7    1       no"),
            std::string::npos)
      << r.out;
  // With no --device the catalogue is that of the board itself, and both lists are present.
  r = Kivoctl("--json crosspoints");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto all = nlohmann::json::parse(r.out);
  EXPECT_EQ(all["device"], "PellinTempest");
  ASSERT_EQ(all["inputs"].size(), 133u);
  ASSERT_EQ(all["outputs"].size(), 161u);
  // List positions are one below the crosspoint numbers: entry 44 is destination 45, SDI Out 1.
  // Entry 130 below is destination 131, whose select is a single bit, which is why `route set`
  // lets it take only sources 0-1.
  EXPECT_EQ(all["inputs"][44]["widgets"], nlohmann::json::array({16, 20}));
  EXPECT_EQ(all["inputs"][130]["selectField"], "142 bit 29");
  EXPECT_EQ(all["outputs"][0]["identifier"], "KIVO_XptBlack");
  // The two filters exclude each other; asking for both is an error and does not give the full
  // list.
  EXPECT_EQ(Kivoctl("crosspoints --inputs --outputs").status, 2);
  EXPECT_EQ(Kivoctl("crosspoints --device Nonesuch").status, 2);
  for (const char* sub : {"route", "route show", "route set", "route apply", "crosspoints"}) {
    const Result help = Kivoctl(std::string(sub) + " --help");
    EXPECT_EQ(help.status, 0) << sub;
    EXPECT_NE(help.out.find("Usage"), std::string::npos) << sub;
  }
}

}  // namespace
