/* Resource identifiers: dialog templates, their controls, the icon and the stub payload. */
#ifndef TK_DIALOG_H
#define TK_DIALOG_H

#define IDI_SETUP 1

/* Install-folder dialog */
#define IDD_INSTALLTO 100
#define ID_DESTPATH 101
#define ID_INFOTEXT 106
#define ID_PROMPTTEXT 107
#define ID_BROWSE 108

/* Progress dialog */
#define IDD_PROGRESS 300
#define ID_METER 100
#define ID_INSTALLING 103
#define ID_FILENAME 104

#endif
