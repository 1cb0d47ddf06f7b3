#pragma once

// Script-facing wrappers of engine singletons: "Engine" (frame timing and
// the build's records), "JSON" (text output) and "ClassDB" (class queries),
// and the record a JSON parse gives back.

#include "core/object.h"
#include "core/reference.h"

class MainLoop;

class _Engine : public Object {
	OVCLASS(_Engine, Object);

	static _Engine *singleton;

protected:
	static void register_bindings();

public:
	static _Engine *get_singleton() { return singleton; }

	void set_iterations_per_second(int p_ips);
	int get_iterations_per_second() const;
	void set_physics_jitter_fix(float p_threshold);
	float get_physics_jitter_fix() const;
	float get_physics_interpolation_fraction() const;
	void set_target_fps(int p_fps);
	int get_target_fps() const;
	void set_time_scale(float p_scale);
	float get_time_scale();
	// The low 32 bits of the drawn-frame counter.
	int get_frames_drawn();
	float get_frames_per_second() const;
	uint64_t get_physics_frames() const;
	uint64_t get_idle_frames() const;
	bool is_in_physics_frame() const;
	// The OS's current main loop.
	MainLoop *get_main_loop() const;

	Dictionary get_version_info() const;
	Array get_copyright_info() const;
	Dictionary get_donor_info() const;

	// No editor: the hint stays false.
	void set_editor_hint(bool p_enabled);
	bool is_editor_hint() const;

	_Engine();
};

// The outcome of one JSON parse.
class JSONParseResult : public Reference {
	OVCLASS(JSONParseResult, Reference);

	Error error = OK;
	String error_string;
	int error_line = -1;
	Variant result;

protected:
	static void register_bindings();

public:
	void set_error(Error p_error) { error = p_error; }
	Error get_error() const { return error; }
	void set_error_string(const String &p_error_string) { error_string = p_error_string; }
	String get_error_string() const { return error_string; }
	void set_error_line(int p_error_line) { error_line = p_error_line; }
	int get_error_line() const { return error_line; }
	void set_result(const Variant &p_result) { result = p_result; }
	Variant get_result() const { return result; }
};

class _JSON : public Object {
	OVCLASS(_JSON, Object);

	static _JSON *singleton;

protected:
	static void register_bindings();

public:
	static _JSON *get_singleton() { return singleton; }

	String print(const Variant &p_value, const String &p_indent = "", bool p_sort_keys = false);

	_JSON();
};

class _ClassDB : public Object {
	OVCLASS(_ClassDB, Object);

protected:
	static void register_bindings();

public:
	// Categories are not kept: always the empty name, with a report for an
	// unknown class.
	StringName class_get_category(const StringName &p_node) const;
	Variant class_get_property(Object *p_object, const StringName &p_property) const;
	// ERR_UNAVAILABLE when no such property, ERR_INVALID_DATA when it cannot
	// be written.
	Error class_set_property(Object *p_object, const StringName &p_property, const Variant &p_value);
	bool class_has_integer_constant(const StringName &p_class, const StringName &p_name) const;
	int class_get_integer_constant(const StringName &p_class, const StringName &p_name) const;
};
