// Text-field rule tables handed to the host by address (requests 1004, 1005).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "dezariz/oupm.h"

namespace dezariz {

// The row layout is the public header's; the host reads the rows in place.
using TextFieldRule = OupmTextFieldRule;

// Table A is keyed by the dialog control identifiers of the host's text fields.
inline constexpr TextFieldRule kRuleTableA[] = {
    {10206, 0x13, 0x0C, 0, 1, 32, 0},  // user identifier / job owner name
    {10208, 0x03, 0x00, 0, 4, 12, 0},  // pass code, masked
    {11104, 0x13, 0x0C, 0, 1, 8, 0},   // user identifier for secure and sample print
    {11106, 0x01, 0x00, 0, 0, 12, 0},  // secure print password, digits only
    {11110, 0x13, 0x00, 0, 0, 12, 0},  // document name
    {12603, 0x13, 0x0C, 0, 1, 32, 0},  // name of a saved job setting
    {},
};

// Table B is keyed by field numbers that the host defines.
inline constexpr TextFieldRule kRuleTableB[] = {
    {8, 0x13, 0x00, 0, 0, 12, 0},
    {7, 0x13, 0x02, 0, 0, 32, 0},
    {1, 0x00, 0x0C, 0, 1, 32, 0},
    {2, 0x00, 0x00, 0, 1, 32, 0},
    {},
};

constexpr bool RulesAreWellFormed(const TextFieldRule* rows, std::size_t n) {
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (rows[i].key == 0 || rows[i].greatestChars < rows[i].leastChars || rows[i].reserved1 != 0 ||
        rows[i].reserved2 != 0)
      return false;
  }
  const TextFieldRule& end = rows[n - 1];
  return end.key == 0 && end.ruleWord1 == 0 && end.ruleWord2 == 0 && end.leastChars == 0 && end.greatestChars == 0;
}
static_assert(RulesAreWellFormed(kRuleTableA, std::size(kRuleTableA)));
static_assert(RulesAreWellFormed(kRuleTableB, std::size(kRuleTableB)));

}  // namespace dezariz
