// The linked way: the header's prototype, resolved through the import library.
#include <cstdint>
#include <cstdio>

#include <dezariz/oupm.h>

int main() {
  std::uint16_t model = 0;
  OupmFunction(OUPM_REQ_MODEL_BY_NAME, 0, reinterpret_cast<std::intptr_t>("Veltra 7720DN"), &model);
  unsigned char text[OUPM_ANSWER_SIZE_TEXT] = {};
  OupmFunction(OUPM_REQ_FEATURE_TEXT, model, 0, text);
  std::printf("linked: model %u, feature 1 %s, header %s, package %s\n", model, reinterpret_cast<char*>(text),
              DEZARIZ_VERSION_STRING, PACKAGE_VERSION);
  return 0;
}
