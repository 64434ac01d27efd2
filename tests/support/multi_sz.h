// MultiSz inputs for the tests, in exactly sized heap blocks, so that a
// byte-wise read past the closing NUL shows under AddressSanitizer. The lists'
// aligned block scans are exempt from it; page_end_test guards those with
// no-access pages instead.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

namespace dezariz::test {

class MultiSz {
 public:
  MultiSz(std::initializer_list<std::string> strings) : MultiSz(std::vector<std::string>(strings)) {}
  explicit MultiSz(const std::vector<std::string>& strings) {
    std::string bytes;
    for (const std::string& s : strings) bytes.append(s.c_str(), s.size() + 1);
    bytes.push_back('\0');
    buffer.assign(bytes.begin(), bytes.end());  // allocates exactly the size
  }
  const char* get() const { return buffer.data(); }
  std::size_t size() const { return buffer.size(); }  // closing NUL included

 private:
  std::vector<char> buffer;
};

// A text of n characters (a list holding it alone uses n + 2 bytes).
inline std::string Text(std::size_t n, char c = 'x') { return std::string(n, c); }

}  // namespace dezariz::test
