// Built-in methods of PoolByteArray.

#include "core/variant_call_registry.h"

void register_variant_methods_pool_byte_array() {
}
