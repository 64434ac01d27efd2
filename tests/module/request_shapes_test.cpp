// The shape table and the routes name the same codes: a routed code without a
// row would go unchecked by every suite that walks the table, and a row
// without a route describes a request the module does not answer.
#include <cstddef>
#include <cstdint>

#include <gtest/gtest.h>

#include "client/request_shapes.h"
#include "module/request_routes.h"

namespace dezariz::test {
namespace {

using client::FindRequestShape;
using client::kRequestShapes;

TEST(RequestShapes, EveryRoutedCodeHasARow) {
  for (std::size_t code = 0; code < kRouteIndex.size(); ++code) {
    if (FindRoute(static_cast<RequestCode>(code)) == nullptr) continue;
    EXPECT_NE(FindRequestShape(static_cast<std::int32_t>(code)), nullptr) << "request " << code << " has no shape row";
  }
}

TEST(RequestShapes, EveryRowIsRouted) {
  for (const client::RequestShape& shape : kRequestShapes)
    EXPECT_NE(FindRoute(shape.code), nullptr)
        << "request " << shape.code << " (" << shape.name << ") is routed nowhere";
}

}  // namespace
}  // namespace dezariz::test
