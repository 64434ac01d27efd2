// String identifiers, by topic.
#ifndef DEZARIZ_STRING_IDS_H
#define DEZARIZ_STRING_IDS_H

#define IDS_REGISTRY_KEY 1

#endif
