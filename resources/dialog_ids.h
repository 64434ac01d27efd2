// Dialog, control and menu identifiers, by dialog group.
#ifndef DEZARIZ_DIALOG_IDS_H
#define DEZARIZ_DIALOG_IDS_H

#endif
