// Pins the virtual-slot order of CKIVOCard: programs built against one release call the card's
// operations through vtable slots, so the declarations card.h generates from the families' row
// lists must keep every operation in its slot. The vtable is read from a real card object and
// each slot named by the function it points to; card_slots.txt is the expected list, one
// demangled signature per slot. After a deliberate change (a new field in a row list), rewrite
// it with KIVO_UPDATE_CARD_SLOTS=1 and review the diff: only the new operations may appear.

#include <cxxabi.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "kivo/card/card.h"
#include "tests/support/sim_dir.h"

namespace {

std::string Demangled(const char* name) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                              std::free);
  return status == 0 && text ? text.get() : name;
}

// The functions in the vtable of `card`, one demangled name per slot (slot 0 first).
std::vector<std::string> SlotNames(const CKIVOCard& card) {
  void* const* slots = *reinterpret_cast<void* const* const*>(&card);
  Dl_info table{};
  ElfW(Sym)* symbol = nullptr;
  if (dladdr1(slots, &table, reinterpret_cast<void**>(&symbol), RTLD_DL_SYMENT) == 0 || !symbol ||
      !table.dli_sname)
    return {};
  // The symbol spans the offset-to-top and type-info words before the first slot.
  const auto* start = static_cast<void* const*>(table.dli_saddr);
  const size_t count = symbol->st_size / sizeof(void*) - static_cast<size_t>(slots - start);
  std::vector<std::string> names;
  for (size_t i = 0; i < count; ++i) {
    Dl_info function{};
    names.push_back(
        dladdr(slots[i], &function) && function.dli_sname ? Demangled(function.dli_sname) : "?");
  }
  return names;
}

std::vector<std::string> GoldenNames() {
  std::ifstream in(KIVO_CARD_SLOTS_FILE);
  std::vector<std::string> names;
  for (std::string line; std::getline(in, line);) names.push_back(line);
  return names;
}

TEST(CardSlotOrder, EveryVirtualOperationKeepsItsSlot) {
  kivo::testing::SimDir dir;
  CKIVOCard card;
  const std::vector<std::string> actual = SlotNames(card);
  ASSERT_GT(actual.size(), 1000u) << "the card's vtable was not found";

  if (std::getenv("KIVO_UPDATE_CARD_SLOTS")) {
    std::ofstream out(KIVO_CARD_SLOTS_FILE);
    for (const std::string& name : actual) out << name << '\n';
  }
  const std::vector<std::string> golden = GoldenNames();
  ASSERT_FALSE(golden.empty()) << KIVO_CARD_SLOTS_FILE << " is missing";
  for (size_t i = 0; i < std::min(actual.size(), golden.size()); ++i)
    ASSERT_EQ(actual[i], golden[i]) << "slot " << i << " moved";
  EXPECT_EQ(actual.size(), golden.size()) << "operations were added or removed";
}

}  // namespace
