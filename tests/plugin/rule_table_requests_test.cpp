// Requests 1004 and 1005 through OupmFunction: the addresses of the text-field
// rule tables, read in place as the host reads them (24-byte little-endian rows).
#include <cstdint>
#include <cstring>
#include <iterator>

#include <gtest/gtest.h>

#include "tests/support/canary_buffer.h"
#include "tests/support/module_under_test.h"

namespace dezariz::test {
namespace {

// Compares the two rule tables handed out for requests 1004 and 1005 with expected rows written
// out by hand. TableAddress makes the request and returns the pointer it receives; the first test
// then steps through the memory behind it, taking each field with ReadAt at its byte offset. This
// struct holds expected values only and is never laid over the table, whose rows are twice as
// long. The second test wants null for models that have no table.
struct Row {
  std::uint32_t key;
  std::uint16_t word1, word2, least, greatest;
};

const Row kTableA[] = {
    {10206, 0x13, 0x0C, 1, 32}, {10208, 0x03, 0x00, 4, 12}, {11104, 0x13, 0x0C, 1, 8},
    {11106, 0x01, 0x00, 0, 12}, {11110, 0x13, 0x00, 0, 12}, {12603, 0x13, 0x0C, 1, 32},
};
const Row kTableB[] = {
    {8, 0x13, 0x00, 0, 12},
    {7, 0x13, 0x02, 0, 32},
    {1, 0x00, 0x0C, 1, 32},
    {2, 0x00, 0x00, 1, 32},
};

template <typename T>
T ReadAt(const unsigned char* row, std::size_t offset) {
  // A copy into a local works at any address, so the field offsets need not suit the alignment of
  // the type.
  T value;
  std::memcpy(&value, row + offset, sizeof value);  // the targets are little-endian
  return value;
}

const unsigned char* TableAddress(std::int32_t request, std::uint32_t model) {
  CanaryBuffer<16> out;
  Call(request, model, nullptr, out.data());
  EXPECT_TRUE(out.WroteExactly(sizeof(void*))) << request << " model " << model;
  return out.As<const unsigned char*>();
}

TEST(RuleTables, BothModelsShareTablesReadRowByRow) {
  const struct {
    std::int32_t request;
    const Row* rows;
    std::size_t count;
  } tables[] = {{1004, kTableA, std::size(kTableA)}, {1005, kTableB, std::size(kTableB)}};
  for (const auto& t : tables) {
    SCOPED_TRACE(t.request);
    const unsigned char* table = TableAddress(t.request, k7720N);
    ASSERT_NE(table, nullptr);
    // The high 16 bits of the model must not change the answer: 0x10000 combined with a known
    // model gives the same table, while 0x10000 alone is unknown in the other test.
    for (std::uint32_t model : {k7720DN, 0x10000u | k7720N, 0xFFFF0000u | k7720DN})
      EXPECT_EQ(TableAddress(t.request, model), table) << "model " << model;

    const unsigned char* row = table;
    for (std::size_t i = 0; i < t.count; ++i, row += 24) {
      SCOPED_TRACE(::testing::Message() << "row " << i);
      EXPECT_EQ(ReadAt<std::uint32_t>(row, 0), t.rows[i].key);
      EXPECT_EQ(ReadAt<std::uint16_t>(row, 4), t.rows[i].word1);
      EXPECT_EQ(ReadAt<std::uint16_t>(row, 6), t.rows[i].word2);
      EXPECT_EQ(ReadAt<std::uint64_t>(row, 8), 0u);
      EXPECT_EQ(ReadAt<std::uint16_t>(row, 16), t.rows[i].least);
      EXPECT_EQ(ReadAt<std::uint16_t>(row, 18), t.rows[i].greatest);
      EXPECT_EQ(ReadAt<std::uint32_t>(row, 20), 0u);
    }
    // After the loop the row pointer stands just past the last expected row, at byte 144 for six
    // rows, where the closing row begins.
    const unsigned char zeros[24] = {};
    EXPECT_EQ(std::memcmp(row, zeros, sizeof zeros), 0) << "the end row is not all zero";
  }
  // The two requests hand out different tables.
  EXPECT_NE(TableAddress(1004, k7720DN), TableAddress(1005, k7720DN));
}

TEST(RuleTables, NullForAnUnknownModel) {
  for (std::int32_t request : {1004, 1005})
    for (std::uint32_t model : {0u, 1u, 1234u, 8740u, 8743u, 0xFFFFu, 0x10000u})
      EXPECT_EQ(TableAddress(request, model), nullptr) << request << " model " << model;
}

}  // namespace
}  // namespace dezariz::test
