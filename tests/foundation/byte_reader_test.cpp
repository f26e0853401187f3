// The reader of a module's notes never reads past the bytes it was given,
// and takes nothing when what is asked for does not fit.
#include "common/byte_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

using modcall::ByteReader;

TEST(ByteReader, TakesWhatFitsAndNothingElse) {
  const std::array<unsigned char, 7> bytes{1, 0, 0, 0, 0xFE, 0xFF, 9};
  ByteReader reader(bytes);
  EXPECT_EQ(reader.read<std::uint32_t>(), 1u);
  // 3 left: a word does not fit and is not taken, two bytes are.
  EXPECT_EQ(reader.read<std::uint32_t>(), std::nullopt);
  EXPECT_EQ(reader.left(), 3u);
  EXPECT_EQ(reader.read<std::int16_t>(), -2);
  EXPECT_EQ(reader.take(2), std::nullopt);
  const auto last = reader.take(1);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->front(), 9);
  EXPECT_EQ(reader.left(), 0u);
  EXPECT_TRUE(reader.take(0));
  EXPECT_EQ(reader.read<char>(), std::nullopt);
}

TEST(ByteReader, ASizeBeyondEveryByteIsRefused) {
  const std::array<unsigned char, 4> bytes{};
  ByteReader reader(bytes);
  EXPECT_EQ(reader.take(SIZE_MAX), std::nullopt);
  EXPECT_EQ(reader.left(), 4u);
}

}  // namespace
