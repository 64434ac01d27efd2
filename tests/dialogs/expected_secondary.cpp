// Placeholder until the secondary dialogs' table is written: no expectations,
// so the suites check the property pages alone.
#include "tests/dialogs/dialog_inventory.h"

namespace dezariz::test {

std::vector<ExpectedDialog> SecondaryDialogs() { return {}; }

}  // namespace dezariz::test
