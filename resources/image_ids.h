// Bitmap, icon and cursor identifiers.
#ifndef DEZARIZ_IMAGE_IDS_H
#define DEZARIZ_IMAGE_IDS_H

#endif
