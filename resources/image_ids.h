// Bitmap, icon and cursor identifiers. The host loads these by number, so the
// values are fixed. Families of pictures are given by their first and last
// identifier; the script lists each member.
#ifndef DEZARIZ_IMAGE_IDS_H
#define DEZARIZ_IMAGE_IDS_H

// Bitmaps.
#define IDB_SAVED_SETTINGS_FOLDER 10950
#define IDB_BRAND_MARK 11000
#define IDB_PRINTER 11002              // without the optional tray module
#define IDB_PRINTER_TRAY_MODULE 11003  // with one tray module
#define IDB_MIXED_SIZES 11223
#define IDB_LAYOUT_FIRST 11400  // layout previews, stored in US English
#define IDB_LAYOUT_BOOKLET_FIRST 11422
#define IDB_LAYOUT_LAST 11457
#define IDB_BRAND_MARK_AGAIN 12000
#define IDB_PRODUCT 12002
#define IDB_DUPLEX_FIRST 12100
#define IDB_DUPLEX_LAST 12105
#define IDB_FOLD_NONE 12106
#define IDB_FOLD_FIRST 12107
#define IDB_FOLD_LAST 12115
#define IDB_PUNCH_NONE 12116
#define IDB_PUNCH_FIRST 12117
#define IDB_PUNCH_LAST 12143
#define IDB_PUNCH_NONE_AGAIN 12144
#define IDB_STAPLE_FIRST 12145
#define IDB_STAPLE_BOOKLET 12151
#define IDB_STAPLE_LAST 12163
#define IDB_COLOUR_OUTPUT 12164
#define IDB_MONO_OUTPUT 12165
#define IDB_JOB_NORMAL 12166
#define IDB_JOB_SECURE 12167
#define IDB_JOB_SAMPLE 12168
#define IDB_JOB_DELAYED 12169
#define IDB_JOB_FAX 12170
#define IDB_FEED_SHORT_EDGE 12171
#define IDB_FEED_LONG_EDGE 12172
#define IDB_INFORMATION 12173
#define IDB_STAPLE_MORE_FIRST 12174
#define IDB_STAPLE_MORE_LAST 12177
#define IDB_JOB_MAILBOX 12178
#define IDB_PRINT_MODE_FIRST 12218
#define IDB_PRINT_MODE_LAST 12221
#define IDB_BRIGHTNESS_SCALE 12222
#define IDB_RGB_HANDLING 12313
#define IDB_CMYK_HANDLING 12314
#define IDB_BLACK_OVERPRINT 12319

// Icon groups and their images.
#define IDI_INFO_MARK 10005
#define IDI_INFO_MARK_IMAGE 2
#define IDI_WARNING_SIGN 10006
#define IDI_WARNING_SIGN_IMAGE 3
#define IDI_COMPUTER_PRINTER 12001
#define IDI_COMPUTER_PRINTER_IMAGE 4

// Cursor group and its image.
#define IDC_POINTING_HAND 11001
#define IDC_POINTING_HAND_IMAGE 1

// Resource type numbers for the raw icon and cursor data: the script writes
// images and groups itself so that every image keeps its identifier.
#define RAW_TYPE_CURSOR 1
#define RAW_TYPE_ICON 3
#define RAW_TYPE_GROUP_CURSOR 12
#define RAW_TYPE_GROUP_ICON 14

#endif
