// The query command's schema picks each answer's shape by request code: its
// code lists must be the shape table's, or a new record request would be
// validated as a number (and a new number one as nothing).
#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "client/request_shapes.h"

namespace dezariz::test {
namespace {

using client::AnswerKind;
using Codes = std::set<std::int32_t>;

nlohmann::json QuerySchema() {
  std::ifstream file(DEZARIZ_QUERY_SCHEMA);
  return nlohmann::json::parse(file, nullptr, /*allow_exceptions=*/false);
}

std::map<AnswerKind, Codes> CodesByAnswer() {
  std::map<AnswerKind, Codes> codes;
  for (const client::RequestShape& shape : client::kRequestShapes) codes[shape.answer].insert(shape.code);
  return codes;
}

TEST(QuerySchema, EachAnswerShapeNamesTheTablesCodes) {
  const nlohmann::json schema = QuerySchema();
  ASSERT_TRUE(schema.is_object()) << DEZARIZ_QUERY_SCHEMA << " does not parse";
  std::map<AnswerKind, Codes> expected = CodesByAnswer();
  Codes records;  // every code whose answer is not a plain number
  for (const auto& [kind, codes] : expected)
    if (kind != AnswerKind::kNumber) records.insert(codes.begin(), codes.end());

  Codes branched, numbers;
  bool numbersBranch = false;
  for (const nlohmann::json& branch : schema.at("allOf")) {
    const nlohmann::json& request = branch.at("if").at("properties").at("request");
    if (request.contains("not")) {
      numbers = request.at("not").at("enum").get<Codes>();
      numbersBranch = true;
      continue;
    }
    const Codes codes = request.at("enum").get<Codes>();
    const client::RequestShape* first = client::FindRequestShape(*codes.begin());
    ASSERT_NE(first, nullptr) << "the schema branches on request " << *codes.begin() << ", which has no shape row";
    EXPECT_EQ(codes, expected[first->answer]) << "the branch of request " << first->code << " (" << first->name << ")";
    branched.insert(codes.begin(), codes.end());
  }
  EXPECT_EQ(branched, records) << "a request whose answer is a text or record has no branch of its own";
  EXPECT_TRUE(numbersBranch);
  EXPECT_EQ(numbers, records) << "the numbers' branch must exclude exactly the texts and records";
}

}  // namespace
}  // namespace dezariz::test
