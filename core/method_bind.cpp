/*
 * Holds what native method binders share: a running id, the stored defaults, and a refusal for
 * binders without a pointer form.
 */
#include "core/method_bind.h"

#include "core/error_macros.h"

// Binders are made while classes register, one thread at a time.
static int last_method_id = 0;

const Variant MethodBind::nil_argument;

void MethodBind::ptrcall(Object *p_object, const void **p_args, void *p_result) {
	(void)p_object;
	(void)p_args;
	(void)p_result;
	report_error("ptrcall", "./core/method_bind", __LINE__, "Method failed.");
}

Variant MethodBind::get_default_argument(int p_parameter) const {
	// With three parameters and one default, parameter 2 maps to index 0, while parameter 0 maps
	// to index 2, past the end, and gives NIL.
	const int index = argument_count - 1 - p_parameter;
	if (index < 0 || index >= default_arguments.size()) {
		return Variant();
	}
	return default_arguments[index];
}

void MethodBind::set_default_arguments(const Vector<Variant> &p_defaults) {
	default_arguments = p_defaults;
	default_count = default_arguments.size();
}

MethodBind::MethodBind() :
		method_id(last_method_id++) {}

MethodBind::~MethodBind() {}
