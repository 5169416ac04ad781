// Opening bitfiles: header decoding for several part families, the configuration data, the
// design-name map, and damaged files of every kind refused with a clear error.

#include "kivo/device/bitfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/bitfile_builder.h"
#include "tests/support/sim_dir.h"

namespace {

using kivo::testing::BitfileFields;
using kivo::testing::BuildBitfile;
using kivo::testing::WriteFile;

// Exercises CKIVOBitfile through real files: a test builds a valid image in memory, usually
// patches or cuts it, writes it into the fixture's directory and opens it by path. The patches
// rely on the positions the builder returns: key[k] is the offset of a field's key letter, with
// two length bytes after it and the text at key[k] + 3, and dataOffset is where the configuration
// data starts. Because each damaged copy comes from an image that is otherwise valid, the expected
// error can be tied to the one thing changed. ExpectRefused holds what the exact-message refusals
// share, including that nothing decoded survives.
class BitfileTest : public kivo::testing::SimCardTest {
 protected:
  // Calls that keep the default name share one path, so a test that needs two files at once must
  // pass its own name.
  std::string Write(const std::vector<uint8_t>& bytes, const std::string& name = "test.bit") {
    return WriteFile(sim_dir_.path() + "/" + name, bytes);
  }
  // Opens `bytes` and expects it to fail with `error`, leaving nothing readable.
  void ExpectRefused(const std::vector<uint8_t>& bytes, const std::string& error) {
    CKIVOBitfile bitfile;
    EXPECT_FALSE(bitfile.Open(Write(bytes)));
    EXPECT_EQ(bitfile.GetLastError(), error);
    EXPECT_EQ(bitfile.GetDesignName(), "");
    EXPECT_EQ(bitfile.GetPartName(), "");
    EXPECT_EQ(bitfile.GetFileStreamLength(), -1);
    EXPECT_EQ(bitfile.GetProgramStreamLength(), -1);
    uint8_t byte;
    // With no file open a read returns -1, which keeps it distinct from the 0 that marks the end
    // of an open file.
    EXPECT_EQ(bitfile.GetFileByteStream(&byte, 1), -1);
  }
};

TEST_F(BitfileTest, DecodesHeaderAndDataForEachPartFamily) {
  for (const char* part : {"7k325tffg900", "7a50tcsg324", "6vlx240tff1156", "6slx45tcsg324",
                           "5vlx50tff676", "3s1400afg484", "xc4vlx25"}) {
    SCOPED_TRACE(part);
    BitfileFields fields;
    fields.part = part;
    fields.dataBytes = 3001;
    const auto file = BuildBitfile(fields);
    CKIVOBitfile bitfile;
    ASSERT_TRUE(bitfile.Open(Write(file.bytes))) << bitfile.GetLastError();
    EXPECT_EQ(bitfile.GetDesignName(), "pellin_tempest");  // the text after ';' is dropped
    EXPECT_EQ(bitfile.GetPartName(), part);
    EXPECT_EQ(bitfile.GetDate(), "2026/12/01");
    EXPECT_EQ(bitfile.GetTime(), "10:11:12");
    EXPECT_EQ(bitfile.GetLastError(), "");
    EXPECT_EQ(bitfile.GetProgramStreamLength(), 3001);
    EXPECT_EQ(bitfile.GetFileStreamLength(), static_cast<int32_t>(file.bytes.size()));
    EXPECT_EQ(bitfile.GetProgramStreamOffset(), file.dataOffset);

    // The configuration data read in chunks continues where each chunk ended.
    std::vector<uint8_t> data(3001 + 16, 0);
    uint32_t got = 0;
    // 3001 is 428 * 7 + 5, so the last chunk holds only 5 bytes and the call after it returns 0
    // and ends the loop. That call still asks for 7 bytes at offset 3001, which the 16 spare bytes
    // of the buffer leave room for. An error of -1 would end the loop too, and the count below
    // would then fall short.
    for (int32_t n; (n = bitfile.GetProgramByteStream(data.data() + got, 7)) > 0;) got += n;
    EXPECT_EQ(got, 3001u);
    data.resize(got);
    EXPECT_EQ(data, file.Data());

    std::vector<uint8_t> whole(file.bytes.size());
    // The program reads have just run to their end, yet this read must deliver the file from byte
    // 0.
    EXPECT_EQ(bitfile.GetFileByteStream(whole.data(), whole.size()),
              static_cast<int32_t>(whole.size()));
    EXPECT_EQ(whole, file.bytes);
    EXPECT_EQ(bitfile.GetFileByteStream(whole.data(), 1), 0);  // nothing after the end

    bitfile.Close();
    EXPECT_EQ(bitfile.GetProgramStreamLength(), -1);
    EXPECT_EQ(bitfile.GetFileStreamLength(), -1);
    EXPECT_EQ(bitfile.GetDesignName(), "");
    EXPECT_EQ(bitfile.GetDate(), "");
  }
}

TEST_F(BitfileTest, WrongKeysAndPrefixAreNamed) {
  const auto good = BuildBitfile();
  // A field's length is the distance between two keys less 3, for the key letter and the two
  // length bytes.
  const size_t la = good.key[1] - good.key[0] - 3, lb = good.key[2] - good.key[1] - 3;
  const size_t lc = good.key[3] - good.key[2] - 3, ld = good.key[4] - good.key[3] - 3;
  struct Case {
    size_t at;
    uint8_t value;
    std::string error;
  } cases[] = {
      {13, 'x', "ParseHeader failed at or near byte offset 13, expected 'a', instead got 'x'"},
      {good.key[1], 'q',
       "ParseHeader failed at or near byte offset " + std::to_string(15 + la) +
           ", expected 'b', instead got 'q'"},
      {good.key[2], 'Z',
       "ParseHeader failed at or near byte offset " + std::to_string(17 + la + lb) +
           ", expected 'c', instead got 'Z'"},
      {good.key[3], 'e',
       "ParseHeader failed at or near byte offset " + std::to_string(19 + la + lb + lc) +
           ", expected 'd', instead got 'e'"},
      {good.key[4], 'f',
       "ParseHeader failed at or near byte offset " + std::to_string(21 + la + lb + lc + ld) +
           ", expected 'e', instead got 'f'"},
      {0, 0x01, "ParseHeader failed, byte mismatch in first 13 bytes"},
      {12, 0x02, "ParseHeader failed, byte mismatch in first 13 bytes"},
  };
  // The offsets expected for 'b' to 'e' are not the keys' own positions: each field passed adds
  // its length plus 2, while it takes up its length plus 3. So 'b' is reported at good.key[1] - 1
  // and 'e' at good.key[4] - 4. The two prefix cases change the first and the last of the 13
  // bytes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    auto bytes = good.bytes;
    bytes[c.at] = c.value;
    ExpectRefused(bytes, c.error);
  }
}

// Each text needs a NUL within its field: an empty field, or one whose text fills it, is refused
// with the field named.
TEST_F(BitfileTest, TextsWithoutANulInTheirFieldAreRefused) {
  const auto good = BuildBitfile();
  const char* names[] = {"design name", "part name", "date", "time"};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const size_t key = good.key[k];
    const size_t length = good.key[k + 1] - key - 3;
    // Unlike the wrong-key messages, this one gives the key's exact position. Damaging field k
    // leaves the bytes before it alone, so the offset from the good image still holds.
    const std::string where = "ParseHeader failed at or near byte offset " + std::to_string(key) +
                              ", field '" + char('a' + k) + "' (" + names[k] + ")";
    auto full = good.bytes;
    full[good.key[k + 1] - 1] = 'X';  // the text runs up to the field's end
    ExpectRefused(full, where + " holds no NUL within its " + std::to_string(length) + " bytes");

    auto empty = good.bytes;  // a field of length 0
    // Removing the text and zeroing both length bytes puts the next key right at key + 3. The
    // layout stays consistent, so only the missing NUL can cause the refusal.
    empty.erase(empty.begin() + key + 3, empty.begin() + key + 3 + length);
    empty[key + 1] = empty[key + 2] = 0;
    ExpectRefused(empty, where + " holds no NUL within its 0 bytes");
  }
  // A NUL anywhere within the field will do; the text ends there.
  auto early = good.bytes;
  // Overwrites the third character of the part name. The length bytes are unchanged, so the next
  // key is still found by length, past the leftover characters.
  early[good.key[1] + 3 + 2] = 0;
  CKIVOBitfile bitfile;
  ASSERT_TRUE(bitfile.Open(Write(early))) << bitfile.GetLastError();
  EXPECT_EQ(bitfile.GetPartName(), "7k");
}

TEST_F(BitfileTest, SyncGroupMustEndWithin182Bytes) {
  // A design name that pushes the end of the sync prefix to byte 182, then one byte further.
  BitfileFields fields;
  fields.part = "3s1400a";
  const size_t base = BuildBitfile(fields).dataOffset + 6;  // header bytes with a 32-byte name
  // Each added character moves the data one byte further, so adding 182 - base of them puts the
  // end of the six-byte sync prefix exactly at 182. The subtraction is unsigned: base must not
  // exceed 182, which is why the part name is kept short.
  fields.design = std::string(fields.design.size() + (182 - base), 'd');
  auto at182 = BuildBitfile(fields);
  ASSERT_EQ(at182.dataOffset + 6, 182u);
  CKIVOBitfile bitfile;
  EXPECT_TRUE(bitfile.Open(Write(at182.bytes))) << bitfile.GetLastError();

  fields.design += 'd';
  ExpectRefused(BuildBitfile(fields).bytes, "Couldn't find bit file sync word");

  auto noSync = at182.bytes;
  // The same image opened above, so its position is within the limit and the changed byte alone
  // makes the search fail.
  noSync[at182.dataOffset + 4] = 0xAB;  // AA 99 becomes AB 99
  ExpectRefused(noSync, "Couldn't find bit file sync word");
}

TEST_F(BitfileTest, EveryTruncationIsRefused) {
  const auto file = BuildBitfile();
  // Stops one byte short of the full file, so cuts inside the configuration data are covered as
  // well as those in the header. The message depends on where the cut falls, hence only a
  // non-empty one is required.
  for (size_t size = 0; size < file.bytes.size(); ++size) {
    SCOPED_TRACE(size);
    CKIVOBitfile bitfile;
    EXPECT_FALSE(bitfile.Open(Write({file.bytes.begin(), file.bytes.begin() + size})));
    EXPECT_NE(bitfile.GetLastError(), "");
    EXPECT_EQ(bitfile.GetFileStreamLength(), -1);
  }
}

TEST_F(BitfileTest, LengthsBeyondTheHeaderOrFileAreRefused) {
  const auto good = BuildBitfile();
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    auto bytes = good.bytes;
    // Both length bytes at 0xFF claim a text of 65535 bytes.
    bytes[good.key[k] + 1] = 0xFF;
    bytes[good.key[k] + 2] = 0xFF;
    ExpectRefused(bytes, "ParseHeader failed at or near byte offset " +
                             std::to_string(good.key[k]) + ", field '" + char('a' + k) +
                             "' runs past the end of the header");
  }
  auto longData = good.bytes;
  // Sets the top byte of the four-byte big-endian data length, which then claims at least
  // 0x7F000000 bytes but stays positive as a signed 32-bit value.
  longData[good.key[4] + 1] = 0x7F;
  CKIVOBitfile bitfile;
  EXPECT_FALSE(bitfile.Open(Write(longData)));
  EXPECT_NE(bitfile.GetLastError().find("Bitfile shorter than its header says"), std::string::npos)
      << bitfile.GetLastError();
}

TEST_F(BitfileTest, FailedOpenClearsWhatAnEarlierOpenDecoded) {
  CKIVOBitfile bitfile;
  ASSERT_TRUE(bitfile.Open(Write(BuildBitfile().bytes, "good.bit")));
  // Reuses the object without Close, so Open itself has to drop the earlier file's name and
  // lengths even when it cannot open the new path.
  EXPECT_FALSE(bitfile.Open(sim_dir_.path() + "/missing.bit"));
  EXPECT_EQ(bitfile.GetLastError(), "Unable to open bitfile");
  EXPECT_EQ(bitfile.GetDesignName(), "");
  EXPECT_EQ(bitfile.GetProgramStreamLength(), -1);
  EXPECT_FALSE(bitfile.Open(sim_dir_.path()));  // a directory
  EXPECT_EQ(bitfile.GetLastError(), "Unable to open bitfile");
  EXPECT_FALSE(bitfile.Open(static_cast<const char*>(nullptr)));
}

TEST_F(BitfileTest, DesignNamesMatchDevices) {
  // Pins the number of entries; adding or removing a design name means changing this count too.
  EXPECT_EQ(DesignNameMapSize(), 20u);
  EXPECT_EQ(DesignNameToDeviceID("MGale_tetra_p2p"), 0x10322950);
  EXPECT_EQ(DesignNameToDeviceID("PELLINTEMPEST"), 0x10538200);
  EXPECT_EQ(DesignNameToDeviceID("pellin_tempesT"), -1);

  BitfileFields fields;
  fields.design = "TARSA_PEAK";
  CKIVOBitfile bitfile;
  ASSERT_TRUE(bitfile.Open(Write(BuildBitfile(fields).bytes)));
  // One design may suit several devices: both IDs are accepted here, while GetDesignDeviceID below
  // answers just one of them, so CanFlashDevice cannot be replaced by comparing with that ID.
  EXPECT_TRUE(bitfile.CanFlashDevice(0x10478350));
  EXPECT_TRUE(bitfile.CanFlashDevice(0x10478300));
  EXPECT_FALSE(bitfile.CanFlashDevice(0x10244800));
  EXPECT_EQ(bitfile.GetDesignDeviceID(), 0x10478300);

  fields.design = "unknown_design";
  ASSERT_TRUE(bitfile.Open(Write(BuildBitfile(fields).bytes)));
  EXPECT_EQ(bitfile.GetDesignDeviceID(), -1);

  // An empty design name matches no device, not even one without a design name.
  fields.design = ";no name";
  // The field itself holds text and a NUL, so the header is accepted; the name becomes empty only
  // because everything from ';' on is dropped.
  ASSERT_TRUE(bitfile.Open(Write(BuildBitfile(fields).bytes)));
  EXPECT_EQ(bitfile.GetDesignName(), "");
  EXPECT_FALSE(bitfile.CanFlashDevice(0x10196500));
}

}  // namespace
