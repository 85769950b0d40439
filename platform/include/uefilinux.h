/*
 * uefilinux.h - the protocol database of libuefilinux.so.1.
 *
 * A host loads protocol drivers, whose init entries register records under
 * GUIDs here; clients then look the records up by GUID. All functions are
 * safe to call from several threads.
 */
#ifndef UEFILINUX_H
#define UEFILINUX_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#define UEFILINUX_NOEXCEPT noexcept
#else
#define UEFILINUX_NOEXCEPT
#endif

/* The routine a driver registers with its record; called when the record is
 * removed. Returns an EFI status (0 for success). */
typedef uint64_t (*UEFILINUX_UNLOAD)(void);

/* Records Interface under the 16-byte GUID at Guid. Returns 0 when recorded,
 * also when the same Interface is registered again under the same GUID, and
 * non-zero when the GUID already holds a different record or an argument is
 * NULL or memory runs out. Flags is reserved and must be 0. */
int addProtocolInstanceToDB(const void *Guid, const void *Interface, UEFILINUX_UNLOAD Unload,
                            uint64_t Flags) UEFILINUX_NOEXCEPT;

/* Stores the record registered under Guid in *Interface and returns 0, or
 * returns non-zero (and leaves *Interface alone) when there is none. */
int locateProtocolInDB(const void *Guid, void **Interface) UEFILINUX_NOEXCEPT;

/* Drops the record registered under Guid and then calls its unload routine.
 * Returns 0, or non-zero when no record is registered under Guid. */
int removeProtocolInstanceFromDB(const void *Guid) UEFILINUX_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* UEFILINUX_H */
