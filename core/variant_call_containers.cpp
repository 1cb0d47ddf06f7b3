// Built-in methods of Dictionary, Array and the pooled arrays.

#include "core/variant_call_registry.h"

void register_variant_methods_containers() {
}

void register_variant_methods_pool_arrays() {
}
