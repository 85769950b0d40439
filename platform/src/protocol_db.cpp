// The protocol database: a small table of (GUID, record, unload routine)
// behind one mutex. Lookups are rare (once per client), so a linear scan
// over a growing array is all it needs.
#include "uefilinux.h"

#include <pthread.h>
#include <stdlib.h>
#include <string.h>

namespace {

struct Entry {
  unsigned char guid[16];
  const void *interface;
  UEFILINUX_UNLOAD unload;
};

pthread_mutex_t gLock = PTHREAD_MUTEX_INITIALIZER;
Entry *gEntries = nullptr;
size_t gCount = 0;
size_t gCapacity = 0;

class Locked {
 public:
  Locked() { pthread_mutex_lock(&gLock); }
  ~Locked() { pthread_mutex_unlock(&gLock); }
  Locked(const Locked &) = delete;
  Locked &operator=(const Locked &) = delete;
};

Entry *find(const void *guid) {
  for (size_t i = 0; i < gCount; ++i)
    if (memcmp(gEntries[i].guid, guid, 16) == 0) return &gEntries[i];
  return nullptr;
}

bool grow() {
  size_t capacity = gCapacity ? gCapacity * 2 : 8;
  void *bigger = realloc(gEntries, capacity * sizeof(Entry));
  if (!bigger) return false;
  gEntries = static_cast<Entry *>(bigger);
  gCapacity = capacity;
  return true;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int addProtocolInstanceToDB(
    const void *guid, const void *interface, UEFILINUX_UNLOAD unload, uint64_t flags) noexcept {
  if (!guid || !interface || flags != 0) return -1;
  Locked lock;
  if (Entry *e = find(guid)) return e->interface == interface ? 0 : 1;
  if (gCount == gCapacity && !grow()) return -1;
  Entry &e = gEntries[gCount++];
  memcpy(e.guid, guid, 16);
  e.interface = interface;
  e.unload = unload;
  return 0;
}

extern "C" __attribute__((visibility("default"))) int locateProtocolInDB(
    const void *guid, void **interface) noexcept {
  if (!guid || !interface) return -1;
  Locked lock;
  Entry *e = find(guid);
  if (!e) return 1;
  *interface = const_cast<void *>(e->interface);
  return 0;
}

extern "C" __attribute__((visibility("default"))) int removeProtocolInstanceFromDB(
    const void *guid) noexcept {
  if (!guid) return -1;
  UEFILINUX_UNLOAD unload;
  {
    Locked lock;
    Entry *e = find(guid);
    if (!e) return 1;
    unload = e->unload;
    *e = gEntries[--gCount];
  }
  // Called outside the lock so that the routine may use the database itself.
  if (unload) unload();
  return 0;
}
