// The dialog inventory: each dialog the module carries and the number of
// controls its table lists.
#include "tests/dialogs/dialog_inventory.h"

namespace dezariz::test {

const std::vector<InventoryEntry>& Inventory() {
  static const std::vector<InventoryEntry> inventory = {
      {10100, 17, true},   // printer configuration page
      {10101, 19, true},   // printer configuration page
      {10115, 18, true},   // printer configuration page
      {10200, 22, false},  // user details for accounting
      {10300, 16, false},  // user details asked when a job is sent
      {10400, 15, false},  // custom paper size
      {10500, 6, false},   // e-mail address for the completion notice
      {10600, 7, false},   // about box
      {10700, 3, false},   // file details
      {10900, 36, true},   // paper and output page
      {10937, 39, true},   // paper and output page
      {10938, 27, true},   // paper and output page
      {10944, 41, true},   // paper and output page
      {10945, 32, true},   // paper and output page
      {11100, 16, false},  // secure print job settings
      {11101, 14, false},  // sample print job settings
      {11102, 14, false},  // delayed print job settings
      {11113, 16, false},  // mailbox job settings
      {11200, 26, false},  // finishing for two paper sizes
      {11300, 26, true},   // layout page
      {11500, 14, false},  // image shift
      {11600, 8, false},   // agreement at installation
      {11800, 6, false},   // notice after the agreement was declined
      {11900, 8, false},   // conflicting settings notice
      {12200, 19, true},   // graphics page
      {12223, 27, true},   // graphics page
      {12300, 22, false},  // image adjustment
      {12315, 13, false},  // image adjustment, RGB part only
      {12316, 6, false},   // image adjustment, gamma only
      {12400, 45, false},  // colour balance
      {12500, 12, true},   // fax page
      {12600, 6, false},   // load a saved job setting
      {12601, 6, false},   // save the job setting under a name
      {12700, 8, false},   // tab margin shift
      {12800, 8, false},   // separator page locations
  };
  return inventory;
}

}  // namespace dezariz::test
