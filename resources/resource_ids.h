// Identifiers of the module's resources, by group. The host loads these by
// number, so the values are fixed; the names exist for the scripts and tests.
#ifndef DEZARIZ_RESOURCE_IDS_H
#define DEZARIZ_RESOURCE_IDS_H

#define IDS_REGISTRY_KEY 1

#endif
