// Dialog, control and menu identifiers, by dialog group. Each group's dialogs
// and the controls they own are listed under the group's heading.
#ifndef DEZARIZ_DIALOG_IDS_H
#define DEZARIZ_DIALOG_IDS_H

// ---- Property pages: configuration, paper and output, layout, graphics, fax; menus

// ---- end of property pages


// ---- Secondary dialogs: job types, user details, settings, information and installation

// ---- end of secondary dialogs

#endif
