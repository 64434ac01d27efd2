// The linked way: the header's prototype, resolved through the import library.
// Written with iostream, as a C++ host is: the C++ run-time library it needs is
// linked in statically by the project.
#include <cstdint>
#include <iostream>

#include <dezariz/oupm.h>

int main() {
  std::uint16_t model = 0;
  OupmFunction(OUPM_REQ_MODEL_BY_NAME, 0, reinterpret_cast<std::intptr_t>("Veltra 7720DN"), &model);
  unsigned char text[OUPM_ANSWER_SIZE_TEXT] = {};
  OupmFunction(OUPM_REQ_FEATURE_TEXT, model, 0, text);
  std::cout << "linked: model " << model << ", feature 1 " << reinterpret_cast<char*>(text) << ", header "
            << DEZARIZ_VERSION_STRING << ", package " << PACKAGE_VERSION << "\n";
  return 0;
}
