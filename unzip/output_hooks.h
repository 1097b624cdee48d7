/* The setup's say over each output file the engine's Win32 side creates. SETUP.EXE installs the
   hooks for its install folder; tkunzip and the native build install none, and then an existing
   name is truncated and written as before. This header includes no Windows header. */
#ifndef TK_UNZIP_OUTPUT_HOOKS_H
#define TK_UNZIP_OUTPUT_HOOKS_H

/* Why an output file could not be created. */
typedef enum {
    PLATFORM_CREATED = 0,          /* no failure */
    PLATFORM_CREATE_EXISTS,        /* the name exists and may not be replaced */
    PLATFORM_CREATE_BAD_NAME,      /* the system refuses the name (invalid, too long, a device) */
    PLATFORM_CREATE_ACCESS_DENIED, /* no right to create it, or a read-only or folder name */
    PLATFORM_CREATE_DISK_FULL,     /* no space left */
    PLATFORM_CREATE_IN_USE,        /* another process holds the name */
    PLATFORM_CREATE_OTHER,         /* any other failure */
    PLATFORM_CREATE_OUTSIDE        /* the setup keeps the name for itself (its hidden folder) */
} PlatformCreateReason;

typedef struct PlatformOutputHooks {
    /* Before path is created. Returns 1 to go on, 0 to refuse the name: the create then fails with
       *reason. It may write into createPath (createPathSize bytes, zero-terminated) another name
       in the same folder to create instead, which finish then puts over path; left empty, path
       itself is created as a new file (CREATE_NEW). */
    int (*prepare)(const char *path, char *createPath, unsigned createPathSize,
                   PlatformCreateReason *reason);
    /* After the file created under created (createPath, or path itself) was written in full,
       timed and found sound, before it is closed (file: its handle, with DELETE access when it was
       created under createPath): may put it in place under path through the handle. Returns 1
       when it did, and finish is not called; 0 leaves it to finish. May be null. */
    int (*placeOpen)(const char *path, const char *created, void *file);
    /* After the file created under created was written, timed and closed, unless placeOpen put it
       in place. Returns 1, or 0 when it could not be put in place: the entry then fails. */
    int (*finish)(const char *path, const char *created);
    /* Instead of deleting a partly written output file: removes created and forgets it. With
       created null, the create itself failed: the name prepare chose is forgotten. */
    void (*discard)(const char *path, const char *created);
} PlatformOutputHooks;

/* Installs the hooks (nullptr: none) for the runs that follow; the Win32 side only. */
void PlatformSetOutputHooks(const PlatformOutputHooks *hooks);

/* The reason for a system error code (GetLastError) of a failed create; the Win32 side only. */
PlatformCreateReason PlatformReasonOfError(unsigned long systemError);

#endif
