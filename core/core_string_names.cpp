/*
 * Interns the core's fixed names as members of one heap-allocated object. create builds it and
 * destroy frees it, and the static pointer records which state holds. A call out of turn reports
 * an error and changes nothing. get_singleton gives null before create and after destroy.
 */
#include "core/core_string_names.h"

#include "core/os/memory.h"

CoreStringNames *CoreStringNames::singleton = nullptr;

// Static texts: a record made here points at the constant text, no copy.
CoreStringNames::CoreStringNames() :
		free(StringName::StaticText{ "free" }),
		changed(StringName::StaticText{ "changed" }),
		meta(StringName::StaticText{ "__meta__" }),
		script(StringName::StaticText{ "script" }),
		script_changed(StringName::StaticText{ "script_changed" }),
		pdcdata(StringName::StaticText{ "___pdcdata" }),
		getvar(StringName::StaticText{ "__getvar" }),
		iter_init(StringName::StaticText{ "_iter_init" }),
		iter_next(StringName::StaticText{ "_iter_next" }),
		iter_get(StringName::StaticText{ "_iter_get" }),
		get_rid(StringName::StaticText{ "get_rid" }),
		to_string(StringName::StaticText{ "_to_string" }),
		custom_features(StringName::StaticText{ "_custom_features" }),
		x(StringName::StaticText{ "x" }),
		y(StringName::StaticText{ "y" }),
		z(StringName::StaticText{ "z" }),
		w(StringName::StaticText{ "w" }),
		r(StringName::StaticText{ "r" }),
		g(StringName::StaticText{ "g" }),
		b(StringName::StaticText{ "b" }),
		a(StringName::StaticText{ "a" }),
		position(StringName::StaticText{ "position" }),
		size(StringName::StaticText{ "size" }),
		end(StringName::StaticText{ "end" }),
		basis(StringName::StaticText{ "basis" }),
		origin(StringName::StaticText{ "origin" }),
		normal(StringName::StaticText{ "normal" }),
		d(StringName::StaticText{ "d" }),
		h(StringName::StaticText{ "h" }),
		s(StringName::StaticText{ "s" }),
		v(StringName::StaticText{ "v" }),
		r8(StringName::StaticText{ "r8" }),
		g8(StringName::StaticText{ "g8" }),
		b8(StringName::StaticText{ "b8" }),
		a8(StringName::StaticText{ "a8" }) {
}

void CoreStringNames::create() {
	// A second object would overwrite the pointer and leak the first one with the name references
	// it holds.
	ERR_FAIL_COND(singleton != nullptr);
	singleton = memnew(CoreStringNames);
}

void CoreStringNames::destroy() {
	ERR_FAIL_NULL(singleton);
	// The members are released in reverse order of their construction.
	memdelete(singleton);
	// Clearing the pointer lets create run again and makes a repeated destroy stop at the check
	// above instead of freeing twice.
	singleton = nullptr;
}
