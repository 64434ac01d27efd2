// Rules for a dialog layout that a person would accept, checked on a
// compiled template: every control inside the dialog; no overlaps except
// containment by a group box, frame or note frame and the places that
// controls share on purpose; each label beside or above the control it
// names, just before it in tab order; texts that fit at about 4 dialog units
// per character; the usual heights of buttons, edits and lists.
#pragma once

#include <string>
#include <vector>

#include "tests/dialogs/dialog_template.h"

namespace dezariz::test {

// Every violation found, one readable line each; empty when the layout passes.
std::vector<std::string> CheckDialogLayout(const DialogTemplate& dialog);

}  // namespace dezariz::test
