#pragma once
// The unlock and unlock_stop hooks of the elements: each keeps an atomic `flushing` in its
// `state`, which its waits (a full ring, a frame or a signal to come) check to end at once.

#include <glib.h>

namespace kivo::gst {

// For `Instance` (an element whose `state->flushing` is the flag) seen as `Object`.
template <typename Instance, typename Object>
gboolean StartFlushing(Object* object) {
  reinterpret_cast<Instance*>(object)->state->flushing = true;
  return TRUE;
}
template <typename Instance, typename Object>
gboolean StopFlushing(Object* object) {
  reinterpret_cast<Instance*>(object)->state->flushing = false;
  return TRUE;
}

}  // namespace kivo::gst
