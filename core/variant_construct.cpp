// Multi-argument constructors of the built-in value types.

#include "core/variant_call_registry.h"

void register_variant_constructors() {
}
