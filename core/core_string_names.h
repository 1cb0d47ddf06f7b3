#pragma once

// The interned names the core compares against on hot paths, made once at
// start-up so each comparison is a pointer comparison.
//
//     if (p_name == CoreStringNames::get_singleton()->position) { ... }

#include "core/string_name.h"

class CoreStringNames {
	static CoreStringNames *singleton;

	CoreStringNames();

public:
	// Made after StringName::setup; freed just before StringName::cleanup.
	static void create();
	static void destroy();

	_FORCE_INLINE_ static CoreStringNames *get_singleton() { return singleton; }

	// Each member is named after its text without surrounding underscores.
	StringName free;
	StringName changed;
	StringName meta;
	StringName script;
	StringName script_changed;
	StringName pdcdata;
	StringName getvar;
	StringName iter_init;
	StringName iter_next;
	StringName iter_get;
	StringName get_rid;
	StringName to_string;
	StringName custom_features;
	StringName x;
	StringName y;
	StringName z;
	StringName w;
	StringName r;
	StringName g;
	StringName b;
	StringName a;
	StringName position;
	StringName size;
	StringName end;
	StringName basis;
	StringName origin;
	StringName normal;
	StringName d;
	StringName h;
	StringName s;
	StringName v;
	StringName r8;
	StringName g8;
	StringName b8;
	StringName a8;
};
