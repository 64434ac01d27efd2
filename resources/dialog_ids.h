// Dialog, control and menu identifiers, by dialog group. Each group's dialogs
// and the controls they own are listed under the group's heading.
#ifndef DEZARIZ_DIALOG_IDS_H
#define DEZARIZ_DIALOG_IDS_H

// ---- Property pages: configuration, paper and output, layout, graphics, fax; menus
// Dialogs
#define IDD_CONFIG_PAGE                 10100
#define IDD_CONFIG_PAGE_IT              10101
#define IDD_CONFIG_PAGE_BIDI            10115
#define IDD_PAPER_OUTPUT_PAGE           10900
// Of the paper dialogs, this one and the next three take numbers from the middle of the paper
// controls' run, which steps over them: 10936 is followed by 10939, and 10943 by 10946.
#define IDD_PAPER_OUTPUT_PAGE_ALL       10937
#define IDD_PAPER_OUTPUT_PAGE_BYPASS    10938
#define IDD_PAPER_OUTPUT_PAGE_SAVED     10944
#define IDD_PAPER_OUTPUT_PAGE_IT        10945
#define IDD_LAYOUT_PAGE                 11300
#define IDD_GRAPHICS_PAGE               12200
#define IDD_GRAPHICS_PAGE_IT            12223
// Dialog numbers must stay below 65536, because MAKEINTRESOURCE keeps only the low 16 bits of an
// identifier.
#define IDD_FAX_PAGE                    12500

// Identifiers shared with the secondary dialogs (same role wherever they appear)
#define IDC_DEFAULTS                    10002
// A control identifier has to be unique only within its own dialog, since GetDlgItem searches one
// dialog's children. That is what lets several dialogs reuse this group, but a changed number then
// reaches each of them.
#define IDC_HELP_BUTTON                 10003
#define IDC_SEPARATOR                   10004
#define IDC_SEPARATOR_2                 10007
#define IDC_NOTE_ICON                   10109
#define IDC_USER_ID_OPTIONS_LABEL       10203
#define IDC_USER_ID_OPTIONS             10204
#define IDC_USER_ID_LABEL               10205
// The first row of kRuleTableA in plugin/rule_tables.h repeats this number as a literal and allows
// 1 to 32 characters. The assertions there test only the table's own form, so renumbering here
// alone still builds and leaves the row keyed to the old number.
#define IDC_USER_ID                     10206
#define IDC_PASSCODE_LABEL              10207
// Tied in the same way to the second row of kRuleTableA, whose literal key 10208 allows 4 to 12
// characters.
#define IDC_PASSCODE                    10208
// This label and the next belong to the graphics numbering: 12210 and 12212 are the gaps that
// group leaves around 12211 and 12213, so they are taken there too.
#define IDC_RGB_CORRECTION_LABEL        12210
#define IDC_CMYK_CORRECTION_LABEL       12212

// Configuration pages
#define IDC_ACCOUNT_MODE_LABEL          10102
#define IDC_ACCOUNT_MODE                10103
#define IDC_USER_DETAILS_SETUP          10104
#define IDC_HIGH_SPEED_PRINTING         10107
#define IDC_HIGH_SPEED_GROUP            10108
// The run passes over 10109, which is the shared IDC_NOTE_ICON, and further down over 10115, which
// is IDD_CONFIG_PAGE_BIDI.
#define IDC_HIGH_SPEED_NOTE             10110
#define IDC_NETWORK_ADDRESS_GROUP       10111
#define IDC_NETWORK_ADDRESS             10112
#define IDC_GET_PRINTER_INFO            10113
#define IDC_ACCOUNT_TOOL                10114
#define IDC_BIDI_COMMUNICATION          10116
#define IDC_NETWORK_ADDRESS_LABEL       10117
#define IDC_ENABLE_ACCOUNT              10118
#define IDC_USER_PROMPT_LABEL           10119
#define IDC_USER_PROMPT                 10120
#define IDC_CONFIG_CORNER_PICTURE       10131

// Paper and output pages
#define IDC_JOB_TYPE_LABEL              10901
#define IDC_JOB_TYPE                    10902
#define IDC_JOB_TYPE_SETUP              10903
#define IDC_PAPER_PICTURE               10904
#define IDC_PAPER_CORNER_PICTURE        10905
#define IDC_PAPER_SIZE_LABEL            10906
#define IDC_PAPER_SIZE                  10907
#define IDC_PAPER_SOURCE_LABEL          10908
#define IDC_PAPER_SOURCE                10909
#define IDC_PAPER_TYPE_LABEL            10910
#define IDC_PAPER_TYPE                  10911
#define IDC_TWO_SIDED_LABEL             10912
#define IDC_TWO_SIDED                   10913
#define IDC_STAPLE_LABEL                10914
#define IDC_STAPLE                      10915
#define IDC_HOLE_PUNCH_LABEL            10916
#define IDC_HOLE_PUNCH                  10917
#define IDC_HOLE_PUNCH_SETTINGS_LABEL   10918
#define IDC_HOLE_PUNCH_SETTINGS         10919
#define IDC_FOLDING_LABEL               10920
#define IDC_FOLDING                     10921
#define IDC_OUTPUT_DESTINATION_LABEL    10922
#define IDC_OUTPUT_DESTINATION          10923
#define IDC_MIXED_SIZES                 10924
#define IDC_PAPER_SIZE_EDIT             10925
#define IDC_PRINTER_STATUS              10926
#define IDC_TWO_SIDED_PICTURE           10927
#define IDC_STAPLE_PICTURE              10928
#define IDC_HOLE_PUNCH_PICTURE          10929
#define IDC_FOLDING_PICTURE             10930
#define IDC_OUTPUT_COLOR_PICTURE        10933
#define IDC_OUTPUT_COLOR_LABEL          10934
#define IDC_OUTPUT_COLOR                10935
#define IDC_JOB_TYPE_PICTURE            10936
// Here the control comes before its label, unlike the paper size pair, where 10907 - 1 gives the
// label 10906. The same step from 10939 gives 10938, a dialog's number, so a label must be found
// by its name and not by arithmetic.
#define IDC_ORIENTATION                 10939
#define IDC_ORIENTATION_LABEL           10940
#define IDC_ORIENTATION_PICTURE         10941
#define IDC_PAPER_SMALL_PICTURE         10942
#define IDC_DEFAULT_ALL                 10943
#define IDC_SAVED_SETTINGS_PICTURE      10946
#define IDC_SAVED_SETTINGS_LABEL        10947
#define IDC_LOAD_SETTINGS               10948
#define IDC_SAVE_SETTINGS               10949
#define IDC_PAPER_COLOR_LABEL           10951
#define IDC_PAPER_COLOR                 10952

// Layout page
#define IDC_LAYOUT_CORNER_PICTURE       10331
// The page's own run starts here and ends at 11322. The corner picture above, 10331, lies outside
// it, so a test for the range 11301 to 11322 would miss that control.
#define IDC_PAGES_PER_SHEET_LABEL       11301
#define IDC_PAGES_PER_SHEET             11302
#define IDC_PAGE_BORDERS                11303
#define IDC_BOOKLET_LABEL               11304
#define IDC_BOOKLET                     11305
#define IDC_BOOKLET_SIZE_LABEL          11306
#define IDC_BOOKLET_SIZE                11307
#define IDC_DIVIDE_OUTPUT_LABEL         11308
#define IDC_DIVIDE_OUTPUT               11309
#define IDC_EDGE_ERASE                  11310
#define IDC_EDGE_MARGIN_LABEL           11311
#define IDC_EDGE_MARGIN                 11312
#define IDC_EDGE_MARGIN_SPIN            11313
#define IDC_IMAGE_SHIFT                 11314
#define IDC_LAYOUT_PREVIEW              11315
#define IDC_EDGE_MARGIN_UNIT            11316
#define IDC_FIT_TO_PAPER_LABEL          11317
#define IDC_FIT_TO_PAPER                11318
#define IDC_EDGE_AUTO_FIT               11319
#define IDC_UNITS_GROUP                 11320
#define IDC_UNITS_MM                    11321
#define IDC_UNITS_INCHES                11322

// Graphics pages
#define IDC_PRINT_MODE_PICTURE          12201
#define IDC_PRINT_MODE_LABEL            12202
#define IDC_PRINT_MODE                  12203
#define IDC_BRIGHTNESS_LABEL            12204
#define IDC_BRIGHTNESS                  12205
#define IDC_COLOR_BASIC                 12206
#define IDC_COLOR_ADVANCED              12207
#define IDC_COLOR_CORRECTION_LABEL      12208
#define IDC_COLOR_CORRECTION            12209
#define IDC_RGB_CORRECTION              12211
#define IDC_CMYK_CORRECTION             12213
#define IDC_SCREEN_LABEL                12214
#define IDC_SCREEN                      12215
#define IDC_IMAGE_ADJUSTMENT            12216
#define IDC_COLOR_BALANCE               12217
// The brightness controls are split: the label and IDC_BRIGHTNESS are 12204 and 12205, while the
// rest resume here, just after 12223, the number of IDD_GRAPHICS_PAGE_IT.
#define IDC_BRIGHTNESS_VALUE            12224
#define IDC_BRIGHTNESS_SPIN             12225
#define IDC_BRIGHTNESS_SLIDER           12226
#define IDC_BRIGHTNESS_MIN              12227
#define IDC_BRIGHTNESS_MAX              12228
#define IDC_BRIGHTNESS_MID              12229
#define IDC_BRIGHTNESS_SCALE            12230
#define IDC_GRAPHICS_SPARE_BUTTON       12231
#define IDC_GRAPHICS_CORNER_PICTURE     12241

// Fax page
#define IDC_FAX_RESOLUTION_GROUP        12501
// The four resolution choices run from 12502 to 12505 without a gap. CheckRadioButton works on a
// range from a first to a last identifier, so a further choice numbered elsewhere could not join
// such a range.
#define IDC_FAX_RES_NORMAL              12502
#define IDC_FAX_RES_FINE                12503
#define IDC_FAX_RES_SUPERFINE_400       12504
#define IDC_FAX_RES_SUPERFINE_600       12505
#define IDC_FAX_REPORT_GROUP            12506
// The report choices likewise fill 12507 to 12509, and the group box at 12506 keeps the two ranges
// apart.
#define IDC_FAX_REPORT_ALWAYS           12507
#define IDC_FAX_REPORT_ON_ERROR         12508
#define IDC_FAX_REPORT_NONE             12509
#define IDC_FAX_SEND_HEADER             12510
#define IDC_FAX_PHONE_BOOK              12511

// Pop-up menu commands (the menus themselves are named POPUPMENU_HELP and POPUPMENU_ADVANCED)
#define IDM_QUICK_HELP                  10008
// WM_COMMAND carries a menu command in the same 16-bit field as a control's identifier, and a
// button click has the notification code 0 that a menu choice also has. Menu numbers therefore
// stay distinct from the control numbers, as 10008 and 10009 do here.
#define IDM_ABOUT                       10009

// ---- end of property pages


// ---- Secondary dialogs: job types, user details, settings, information and installation

// ---- end of secondary dialogs

#endif
