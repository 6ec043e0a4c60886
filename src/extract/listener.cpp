/*
 * Defines the shared listener pointer; it starts null, and every pass checks it before telling
 * anything.
 */
#include "extract/listener.h"

namespace modalyx {

PassListener *pass_listener = nullptr;

}  // namespace modalyx
