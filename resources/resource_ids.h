// Identifiers of the module's resources. The host loads them by number, so the
// values are fixed; the names exist for the scripts and the tests.
#ifndef DEZARIZ_RESOURCE_IDS_H
#define DEZARIZ_RESOURCE_IDS_H

#include "dialog_ids.h"
#include "image_ids.h"
#include "string_ids.h"

#endif
