/*
 * Checks how bytes become record ids, from the alphabet and the mapping of single bytes to the
 * lengths newId accepts, and then draws 2000 ids to look for repeats and for characters that turn
 * up too rarely or too often.
 */
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <set>
#include <vector>

#include "app/records/new_id.h"

namespace velmora::store {
namespace {

TEST(RecordsIdTest, AlphabetIsSixtyFourDistinctUrlSafeCharacters) {
  ASSERT_EQ(kIdAlphabet.size(), 64u);
  std::set<char> distinct(kIdAlphabet.begin(), kIdAlphabet.end());
  EXPECT_EQ(distinct.size(), 64u);
  for (char c : kIdAlphabet) {
    EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-') << c;
  }
}

TEST(RecordsIdTest, LowSixBitsOfEachByteIndexTheAlphabet) {
  // Only the value modulo 64 counts: 0, 64 and 128 all give index 0, "u"; 1 and 65 give index 1,
  // "s"; 63, 127, 191 and 255 give index 63, "t". Since 256 is a multiple of 64, uniform bytes
  // favour no character.
  const std::vector<uint8_t> bytes = {0, 1, 63, 64, 65, 127, 128, 191, 255};
  EXPECT_EQ(idFromBytes(bytes), "ustustutt");
  EXPECT_EQ(idFromBytes({}), "");
}

TEST(RecordsIdTest, NewIdsHaveTheRequestedLengthAndAlphabet) {
  for (size_t length : {size_t{21}, size_t{1}, size_t{8}, size_t{64}}) {
    std::string id = newId(length);
    EXPECT_EQ(id.size(), length);
    EXPECT_EQ(id.find_first_not_of(kIdAlphabet), std::string::npos) << id;
  }
  EXPECT_EQ(newId().size(), 21u);
  EXPECT_EQ(newId(0), "");
}

// A mapping that lost bits (or a constant source) would leave characters
// unused or repeat ids.
TEST(RecordsIdTest, IdsAreUniqueAndUseTheWholeAlphabet) {
  std::set<std::string> ids;
  std::array<int, 64> counts{};
  constexpr int kIds = 2000;
  for (int i = 0; i < kIds; ++i) {
    std::string id = newId();
    ids.insert(id);
    for (char c : id) ++counts[kIdAlphabet.find(c)];
  }
  EXPECT_EQ(ids.size(), static_cast<size_t>(kIds));
  // 42000 characters: about 656 each; a fair source stays far inside these bounds.
  for (size_t i = 0; i < counts.size(); ++i) {
    EXPECT_GT(counts[i], 450) << "character " << kIdAlphabet[i];
    EXPECT_LT(counts[i], 880) << "character " << kIdAlphabet[i];
  }
}

}  // namespace
}  // namespace velmora::store
