// Built-in methods of String.

#include "core/variant_call_registry.h"

void register_variant_methods_string() {
}
