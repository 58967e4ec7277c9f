/*
 * Keeps each thread's failures in a 16-slot ring reached through a thread-local slot. Pushing
 * advances top and reading advances bottom, and both clear the slot they land on so that owned
 * text is released. The ring is allocated on first use and handed to the thread-local store
 * together with its destructor.
 */
#include "crypto/err.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "crypto/thread_local.h"

namespace zud {

void err_clear(ErrEntry* entry) {
  if ((entry->flags & kErrFlagMallocedData) != 0) free(entry->data);
  memset(entry, 0, sizeof(*entry));
}

void err_state_free(void* arg) {
  ERR_STATE* state = static_cast<ERR_STATE*>(arg);
  if (state == nullptr) return;
  for (ErrEntry& entry : state->errors) err_clear(&entry);
  free(state->to_free);
  free(state);
}

ERR_STATE* ERR_get_state() {
  ERR_STATE* state = static_cast<ERR_STATE*>(CRYPTO_get_thread_local(kThreadLocalErr));
  if (state != nullptr) return state;
  state = static_cast<ERR_STATE*>(calloc(1, sizeof(ERR_STATE)));
  if (state == nullptr) return nullptr;
  // On failure the destructor has already freed the state.
  if (!CRYPTO_set_thread_local(kThreadLocalErr, state, err_state_free)) return nullptr;
  return state;
}

void ERR_put_error(int library, int reason, const char* file, unsigned line) {
  // errno is read before anything here can change it.
  const int saved_errno = errno;
  ERR_STATE* state = ERR_get_state();
  if (state == nullptr) return;
  if (library == kErrLibSys && reason == 0) reason = saved_errno;
  // Equal indexes mean empty, so one slot stays unused: from an empty ring at 0, the 16th push
  // brings top back to 0, moves bottom to 1 and drops the oldest entry.
  state->top = (state->top + 1) % kErrNumErrors;
  if (state->top == state->bottom) state->bottom = (state->bottom + 1) % kErrNumErrors;
  ErrEntry* entry = &state->errors[state->top];
  err_clear(entry);
  entry->file = file;
  entry->line = static_cast<uint16_t>(line);
  entry->packed = ErrPackError(library, reason);
}

uint32_t ERR_get_error() {
  ERR_STATE* state = ERR_get_state();
  if (state == nullptr || state->top == state->bottom) return 0;
  const uint32_t i = (state->bottom + 1) % kErrNumErrors;
  const uint32_t packed = state->errors[i].packed;
  err_clear(&state->errors[i]);
  state->bottom = i;
  return packed;
}

}  // namespace zud
