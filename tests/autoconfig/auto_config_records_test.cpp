// Requests 605 and 1002, and the requests 1003 that stop before the library is
// touched, through OupmFunction with guard bytes around every record.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "autoconfig/host_records.h"
#include "tests/autoconfig/refused_requests.h"
#include "tests/support/canary_buffer.h"
#include "tests/support/module_under_test.h"

namespace dezariz::test {
namespace {

const std::uint32_t kKnown[] = {k7720N, k7720DN};
// 8740 and 8743 are the neighbours of the two known identifiers, 0 is the identifier of the
// catalogue's end row, and 0xFFFF is the largest value a 16-bit ModelId holds.
const std::uint32_t kUnknown[] = {0, 8740, 8743, 1234, 0xFFFF};

TEST(OptionSourceInterface, FourForBothModelsZeroOtherwise) {
  for (std::uint32_t model : kKnown) {
    // Twice as wide as the answer, so that a store of more than four bytes lands where the check
    // can see it.
    CanaryBuffer<8> out;
    Call(OUPM_REQ_OPTION_SOURCE_INTERFACE, model, nullptr, out.data());
    EXPECT_TRUE(out.WroteExactly(4)) << model;
    EXPECT_EQ(out.As<std::uint32_t>(), 4u) << model;
  }
  for (std::uint32_t model : kUnknown) {
    CanaryBuffer<8> out;
    Call(OUPM_REQ_OPTION_SOURCE_INTERFACE, model, nullptr, out.data());
    EXPECT_TRUE(out.WroteExactly(4)) << model;
    EXPECT_EQ(out.As<std::uint32_t>(), 0u) << model;
  }
  CanaryBuffer<8> out;  // only the low 16 bits name the model
  // 0x10000 + 8742 is 74278, which cut to 16 bits is 8742 again, so the answer must be that of the
  // known model.
  Call(OUPM_REQ_OPTION_SOURCE_INTERFACE, 0x10000 | k7720DN, nullptr, out.data());
  EXPECT_EQ(out.As<std::uint32_t>(), 4u);
}

TEST(OptionLibraryInfo, FillsTheThreePointersAndNothingElse) {
  for (std::uint32_t model : kKnown) {
    CanaryBuffer<sizeof(OptionLibraryInfo)> out;
    const std::uint32_t size = 40;
    // The host states the record's size before the call; the next test shows that any of several
    // other sizes gets no answer.
    std::memcpy(out.data(), &size, sizeof size);
    Call(OUPM_REQ_OPTION_LIBRARY_INFO, model, nullptr, out.data());
    const auto info = out.As<OptionLibraryInfo>();
    ASSERT_NE(info.libraryFileName, nullptr);
    ASSERT_NE(info.objectId, nullptr);
    ASSERT_NE(info.extraText, nullptr);
    EXPECT_STREQ(info.libraryFileName, "qdpscssx.dll");
    EXPECT_STREQ(info.objectId, "1.3.6.1.4.1.32473.8.62.1.19.4.28");
    // The extra text is empty but not null, so a host may read it without a check.
    EXPECT_STREQ(info.extraText, "");
    EXPECT_EQ(info.size, 40u);
    // The size takes bytes 0 to 3 and the three pointers bytes 8 to 31. These twelve are the rest
    // of the 40, and the request must not touch them.
    for (std::size_t i : {4, 5, 6, 7, 32, 33, 34, 35, 36, 37, 38, 39})
      EXPECT_EQ(out.bytes()[i], kCanary) << model << ": byte " << i;
    EXPECT_TRUE(out.GuardsIntact());
  }
}

TEST(OptionLibraryInfo, WrongSizeOrUnknownModelLeavesTheRecordAlone) {
  struct Case {
    std::uint32_t model;
    std::uint32_t size;
  };
  // 39 and 41 lie on either side of the right size, and 32 would just hold the three pointers. The
  // unknown models come with the right size, so only the model can be the cause of their refusal.
  const Case cases[] = {{k7720DN, 39}, {k7720DN, 41}, {k7720N, 0}, {k7720N, 32}, {1234, 40}, {0, 40}, {8743, 40}};
  for (const Case& c : cases) {
    CanaryBuffer<64> out;
    std::memcpy(out.data(), &c.size, sizeof c.size);
    Call(OUPM_REQ_OPTION_LIBRARY_INFO, c.model, nullptr, out.data());
    // The four bytes counted here are those the test itself stored before the call.
    EXPECT_EQ(out.WrittenPrefix(), 4u) << c.model << " size " << c.size << ": only the host's size field";
    EXPECT_EQ(out.As<std::uint32_t>(), c.size);
    EXPECT_TRUE(out.GuardsIntact());
  }
}

// None of these reaches the library, so the path stays unlatched for the
// rest of the program.
TEST(AutoConfiguration, RefusedBeforeTheLibraryWritesOnlyThePairCount) {
  for (const RefusedRequest& c : kRefusedRequests) {
    std::string path;
    AutoConfigRequest request = {};
    request.size = c.size;
    request.libraryPath = c.Path(path);
    OptionPair pairs[4];
    std::memset(pairs, kCanary, sizeof pairs);
    CanaryBuffer<sizeof(AutoConfigResult)> out;
    OptionPair* host = pairs;
    // Only the pointer is stored, at its own offset. Copying in a whole AutoConfigResult would
    // overwrite the canary bytes that the checks below look for.
    std::memcpy(static_cast<std::uint8_t*>(out.data()) + offsetof(AutoConfigResult, pairs), &host, sizeof host);
    Call(OUPM_REQ_AUTO_CONFIGURE, c.model, &request, out.data());
    EXPECT_EQ(out.As<std::int32_t>(), 0) << c.name;
    EXPECT_EQ(out.As<AutoConfigResult>().pairs, pairs) << c.name;
    // Starts at 16 because bytes 8 to 15 hold the pointer stored above, which has its own check.
    for (std::size_t i = 16; i < sizeof(AutoConfigResult); ++i)
      EXPECT_EQ(out.bytes()[i], kCanary) << c.name << ": byte " << i;
    EXPECT_TRUE(out.GuardsIntact()) << c.name;
    // The record leads to this array, so a refused request could still write through the pointer.
    // ASSERT ends the test at the first changed byte instead of reporting one failure per byte.
    for (std::size_t i = 0; i < sizeof pairs; ++i)
      ASSERT_EQ(reinterpret_cast<const std::uint8_t*>(pairs)[i], kCanary) << c.name;
  }
}

// The host promises no alignment for its records either: at odd addresses the
// same fields are read and written, and no others.
TEST(HostRecords, ReadAndWrittenAtAnyAddress) {
  for (std::size_t shift : {1, 3, 5}) {
    // The eight spare bytes leave room for the largest shift: 5 + 40 = 45 of 48 bytes, so the
    // moved record still ends inside the buffer.
    CanaryBuffer<sizeof(OptionLibraryInfo) + 8> info;
    auto* at = static_cast<std::uint8_t*>(info.data()) + shift;
    const std::uint32_t size = sizeof(OptionLibraryInfo);
    std::memcpy(at, &size, sizeof size);
    Call(OUPM_REQ_OPTION_LIBRARY_INFO, k7720N, nullptr, at);
    OptionLibraryInfo read;
    // Copied to an aligned local first, since reading the fields through a misaligned struct
    // pointer would be undefined behaviour.
    std::memcpy(&read, at, sizeof read);
    ASSERT_NE(read.libraryFileName, nullptr) << shift;
    EXPECT_STREQ(read.libraryFileName, "qdpscssx.dll") << shift;
    EXPECT_STREQ(read.extraText, "") << shift;
    for (std::size_t i : {4, 5, 6, 7, 32, 33, 34, 35, 36, 37, 38, 39})
      EXPECT_EQ(at[i], kCanary) << shift << ": byte " << i;
    EXPECT_TRUE(info.GuardsIntact()) << shift;

    // Refused for its size: the request is read and the pair count written.
    CanaryBuffer<sizeof(AutoConfigRequest) + 8> in;
    AutoConfigRequest request = {};
    // The record holds pointers, so its real size is a multiple of 8 and can never be 31. The path
    // is filled in, which leaves the size as the reason for the refusal.
    request.size = 31;
    request.libraryPath = "C:\\qdpscssx.dll";
    auto* requestAt = static_cast<std::uint8_t*>(in.data()) + shift;
    std::memcpy(requestAt, &request, sizeof request);
    CanaryBuffer<sizeof(AutoConfigResult) + 8> out;
    auto* resultAt = static_cast<std::uint8_t*>(out.data()) + shift;
    Call(OUPM_REQ_AUTO_CONFIGURE, k7720DN, requestAt, resultAt);
    std::int32_t count = -1;
    std::memcpy(&count, resultAt, sizeof count);
    EXPECT_EQ(count, 0) << shift;
    // Unlike in the test above, no pairs pointer is stored here, so its bytes must still be canary
    // and the check can begin right after the count.
    for (std::size_t i = sizeof count; i < sizeof(AutoConfigResult); ++i)
      EXPECT_EQ(resultAt[i], kCanary) << shift << ": byte " << i;
    EXPECT_TRUE(out.GuardsIntact()) << shift;
  }
}

}  // namespace
}  // namespace dezariz::test
