/*
 * Holds the engine's timing settings, publishes named objects and builds the records that describe
 * the build. Constructing an Engine makes it the one get_singleton returns. Named objects are kept
 * twice, in a list that preserves every addition and in a map that answers lookups by name. The
 * info functions at the end use no Engine state and turn constant tables into fresh dictionaries
 * and arrays.
 */
#include "core/engine.h"

#include "core/array.h"
#include "core/dictionary.h"
#include "core/error_macros.h"
#include "core/ustring.h"
#include "core/variant.h"
#include "core/version.h"

Engine *Engine::singleton = nullptr;

Engine *Engine::get_singleton() {
	return singleton;
}

Engine::Engine() {
	singleton = this;
}

// The pointer is cleared with its engine so no later caller finds a freed
// record.
Engine::~Engine() {
	if (singleton == this) {
		singleton = nullptr;
	}
}

void Engine::set_iterations_per_second(int p_ips) {
	// A refused value leaves the earlier rate in place, so ips stays above zero.
	ERR_FAIL_COND(p_ips <= 0);
	ips = p_ips;
}

int Engine::get_iterations_per_second() const {
	return ips;
}

void Engine::set_target_fps(int p_fps) {
	_target_fps = p_fps > 0 ? p_fps : 0;
}

int Engine::get_target_fps() const {
	return _target_fps;
}

void Engine::set_physics_jitter_fix(float p_threshold) {
	if (p_threshold < 0) {
		p_threshold = 0;
	}
	physics_jitter_fix = p_threshold;
}

float Engine::get_physics_jitter_fix() const {
	return physics_jitter_fix;
}

void Engine::set_time_scale(float p_scale) {
	_time_scale = p_scale;
}

float Engine::get_time_scale() const {
	return _time_scale;
}

// Adding "A" with object x and then with y leaves two list records, but the map holds only y.
void Engine::add_singleton(const Singleton &p_singleton) {
	singletons.push_back(p_singleton);
	singleton_ptrs[p_singleton.name] = p_singleton.ptr;
}

void Engine::get_singletons(List<Singleton> *p_singletons) const {
	for (const List<Singleton>::Element *E = singletons.front(); E; E = E->next()) {
		p_singletons->push_back(E->get());
	}
}

// An unknown name is reported as an error; call has_singleton first where absence is normal.
Object *Engine::get_singleton_object(const String &p_name) const {
	const Map<StringName, Object *>::Element *E = singleton_ptrs.find(p_name);
	ERR_FAIL_COND_V(!E, NULL);
	return E->get();
}

bool Engine::has_singleton(const String &p_name) const {
	return singleton_ptrs.has(p_name);
}

Dictionary engine_version_info() {
	Dictionary dict;
	dict["major"] = VERSION_MAJOR;
	dict["minor"] = VERSION_MINOR;
	dict["patch"] = VERSION_PATCH;
	dict["hex"] = VERSION_HEX;
	dict["status"] = VERSION_STATUS;
	dict["build"] = VERSION_BUILD;
	dict["year"] = VERSION_YEAR;

	const String hash = VERSION_HASH;
	dict["hash"] = hash.empty() ? String("unknown") : hash;

	// The patch number appears only when it is not 0: 3, 2, 0 with status "beta" and build
	// "custom" gives "3.2-beta (custom)", while patch 1 gives "3.2.1-beta (custom)".
	String text = String(dict["major"]) + "." + String(dict["minor"]);
	if (int(dict["patch"]) != 0) {
		text += "." + String(dict["patch"]);
	}
	text += "-" + String(dict["status"]) + " (" + String(dict["build"]) + ")";
	dict["string"] = text;
	return dict;
}

Dictionary engine_donor_info() {
	Dictionary donors;
	for (const DonorList &list : DONOR_LISTS) {
		Array names;
		// The name table carries no count: a null pointer must end it, or the loop would run past
		// its end.
		for (const char *const *name = list.names; *name; name++) {
			names.push_back(String(*name));
		}
		donors[list.key] = names;
	}
	return donors;
}

Array engine_copyright_info() {
	Array components;
	for (const CopyrightComponent &component : COPYRIGHT_INFO) {
		Dictionary component_dict;
		component_dict["name"] = String(component.name);
		Array parts;
		// These tables are bounded by their stored counts instead, which must match the arrays
		// they describe.
		for (int i = 0; i < component.part_count; i++) {
			const CopyrightPart &part = component.parts[i];
			Dictionary part_dict;
			Array files;
			for (int j = 0; j < part.file_count; j++) {
				files.push_back(String(part.files[j]));
			}
			part_dict["files"] = files;
			Array statements;
			for (int j = 0; j < part.copyright_count; j++) {
				statements.push_back(String(part.copyright_statements[j]));
			}
			part_dict["copyright"] = statements;
			part_dict["license"] = String(part.license);
			parts.push_back(part_dict);
		}
		component_dict["parts"] = parts;
		components.push_back(component_dict);
	}
	return components;
}
