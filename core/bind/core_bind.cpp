/*
 * Gives scripts a way to reach the engine's singletons and class table through ordinary bound
 * objects. The _Engine methods keep no values of their own: they pass on to Engine, to OS for the
 * main loop, or to free functions for the build's records. The _ClassDB methods turn the flags and
 * out-parameters of the static ClassDB calls into plain return values and error codes. Each
 * register_bindings binds methods under the names scripts use and, where a class has properties,
 * adds them afterwards, because ClassDB::add_property looks up the setter and getter by name at
 * the moment it is called.
 */
#include "core/bind/core_bind.h"

#include "core/array.h"
#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/engine.h"
#include "core/io/json.h"
#include "core/method_bind_ext.inc"
#include "core/os/main_loop.h"
#include "core/os/os.h"

// Reports of this file carry the file text without extension.
#undef _ERR_REPORT
// Has to stay a macro: __FUNCTION__ and __LINE__ are taken where it is expanded, while a function
// would report its own name and line.
#define _ERR_REPORT(m_text) report_error(__FUNCTION__, "core/bind/core_bind", __LINE__, m_text)

// Engine

_Engine *_Engine::singleton = nullptr;

_Engine::_Engine() {
	// The instance built last is the one get_singleton() gives; before the first construction it
	// gives null.
	singleton = this;
}

void _Engine::set_iterations_per_second(int p_ips) {
	Engine::get_singleton()->set_iterations_per_second(p_ips);
}

int _Engine::get_iterations_per_second() const {
	return Engine::get_singleton()->get_iterations_per_second();
}

void _Engine::set_physics_jitter_fix(float p_threshold) {
	Engine::get_singleton()->set_physics_jitter_fix(p_threshold);
}

float _Engine::get_physics_jitter_fix() const {
	return Engine::get_singleton()->get_physics_jitter_fix();
}

float _Engine::get_physics_interpolation_fraction() const {
	return Engine::get_singleton()->get_physics_interpolation_fraction();
}

void _Engine::set_target_fps(int p_fps) {
	Engine::get_singleton()->set_target_fps(p_fps);
}

int _Engine::get_target_fps() const {
	return Engine::get_singleton()->get_target_fps();
}

void _Engine::set_time_scale(float p_scale) {
	Engine::get_singleton()->set_time_scale(p_scale);
}

float _Engine::get_time_scale() {
	return Engine::get_singleton()->get_time_scale();
}

int _Engine::get_frames_drawn() {
	// Narrowed through uint32_t to the low 32 bits and then read as signed: a counter of
	// 2147483648 comes out as -2147483648, and at 4294967296 the result is 0 again.
	return int(uint32_t(Engine::get_singleton()->get_frames_drawn()));
}

float _Engine::get_frames_per_second() const {
	return Engine::get_singleton()->get_frames_per_second();
}

uint64_t _Engine::get_physics_frames() const {
	return Engine::get_singleton()->get_physics_frames();
}

uint64_t _Engine::get_idle_frames() const {
	return Engine::get_singleton()->get_idle_frames();
}

bool _Engine::is_in_physics_frame() const {
	return Engine::get_singleton()->is_in_physics_frame();
}

MainLoop *_Engine::get_main_loop() const {
	// The current main loop is held by OS, not by Engine.
	return OS::get_singleton()->get_main_loop();
}

Dictionary _Engine::get_version_info() const {
	return engine_version_info();
}

Array _Engine::get_copyright_info() const {
	return engine_copyright_info();
}

Dictionary _Engine::get_donor_info() const {
	return engine_donor_info();
}

void _Engine::set_editor_hint(bool p_enabled) {
	Engine::get_singleton()->set_editor_hint(p_enabled);
}

bool _Engine::is_editor_hint() const {
	return Engine::get_singleton()->is_editor_hint();
}

void _Engine::register_bindings() {
	// The quoted names are both what scripts call and what the property lines below refer to, so a
	// renamed method has to be renamed in both places.
	ClassDB::bind_native_method("set_iterations_per_second", &_Engine::set_iterations_per_second);
	ClassDB::bind_native_method("get_iterations_per_second", &_Engine::get_iterations_per_second);
	ClassDB::bind_native_method("set_physics_jitter_fix", &_Engine::set_physics_jitter_fix);
	ClassDB::bind_native_method("get_physics_jitter_fix", &_Engine::get_physics_jitter_fix);
	ClassDB::bind_native_method("get_physics_interpolation_fraction", &_Engine::get_physics_interpolation_fraction);
	ClassDB::bind_native_method("set_target_fps", &_Engine::set_target_fps);
	ClassDB::bind_native_method("get_target_fps", &_Engine::get_target_fps);
	ClassDB::bind_native_method("set_time_scale", &_Engine::set_time_scale);
	ClassDB::bind_native_method("get_time_scale", &_Engine::get_time_scale);
	ClassDB::bind_native_method("get_frames_drawn", &_Engine::get_frames_drawn);
	ClassDB::bind_native_method("get_frames_per_second", &_Engine::get_frames_per_second);
	ClassDB::bind_native_method("get_physics_frames", &_Engine::get_physics_frames);
	ClassDB::bind_native_method("get_idle_frames", &_Engine::get_idle_frames);
	ClassDB::bind_native_method("get_main_loop", &_Engine::get_main_loop);
	ClassDB::bind_native_method("get_version_info", &_Engine::get_version_info);
	ClassDB::bind_native_method("get_copyright_info", &_Engine::get_copyright_info);
	ClassDB::bind_native_method("get_donor_info", &_Engine::get_donor_info);
	ClassDB::bind_native_method("is_in_physics_frame", &_Engine::is_in_physics_frame);
	ClassDB::bind_native_method("set_editor_hint", &_Engine::set_editor_hint);
	ClassDB::bind_native_method("is_editor_hint", &_Engine::is_editor_hint);

	// Has to follow the bindings above. A setter or getter name not bound yet would leave the
	// property without a stored binder, and its access would go through a call by name instead.
	ClassDB::add_property(get_class_static(), PropertyInfo(Variant::BOOL, "editor_hint"), "set_editor_hint", "is_editor_hint");
	ClassDB::add_property(get_class_static(), PropertyInfo(Variant::INT, "iterations_per_second"), "set_iterations_per_second", "get_iterations_per_second");
	ClassDB::add_property(get_class_static(), PropertyInfo(Variant::INT, "target_fps"), "set_target_fps", "get_target_fps");
	ClassDB::add_property(get_class_static(), PropertyInfo(Variant::REAL, "time_scale"), "set_time_scale", "get_time_scale");
	ClassDB::add_property(get_class_static(), PropertyInfo(Variant::REAL, "physics_jitter_fix"), "set_physics_jitter_fix", "get_physics_jitter_fix");
}

// JSON parse result

void JSONParseResult::register_bindings() {
	ClassDB::bind_native_method("get_error", &JSONParseResult::get_error);
	ClassDB::bind_native_method("get_error_string", &JSONParseResult::get_error_string);
	ClassDB::bind_native_method("get_error_line", &JSONParseResult::get_error_line);
	ClassDB::bind_native_method("get_result", &JSONParseResult::get_result);
	ClassDB::bind_native_method("set_error", &JSONParseResult::set_error);
	ClassDB::bind_native_method("set_error_string", &JSONParseResult::set_error_string);
	ClassDB::bind_native_method("set_error_line", &JSONParseResult::set_error_line);
	ClassDB::bind_native_method("set_result", &JSONParseResult::set_result);

	// The properties go through the same setters and getters that scripts can call directly, so
	// both routes read and write the same fields.
	ClassDB::add_property(get_class_static(), PropertyInfo(Variant::OBJECT, "error", PROPERTY_HINT_NONE, "Error", 262144), "set_error", "get_error");
	ClassDB::add_property(get_class_static(), PropertyInfo(Variant::STRING, "error_string"), "set_error_string", "get_error_string");
	ClassDB::add_property(get_class_static(), PropertyInfo(Variant::INT, "error_line"), "set_error_line", "get_error_line");
	// The type is NIL together with a usage flag because the result is a Variant and has no single
	// fixed type to declare.
	ClassDB::add_property(get_class_static(), PropertyInfo(Variant::NIL, "result", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NIL_IS_VARIANT), "set_result", "get_result");
}

// JSON

_JSON *_JSON::singleton = nullptr;

_JSON::_JSON() {
	singleton = this;
}

String _JSON::print(const Variant &p_value, const String &p_indent, bool p_sort_keys) {
	return JSON::print_value(p_value, p_indent, 0, p_sort_keys);
}

void _JSON::register_bindings() {
	// The two trailing values are the script-side defaults for p_indent and p_sort_keys, in
	// parameter order. They repeat the defaults of the C++ declaration, which script calls do not
	// see, so change both together.
	ClassDB::bind_native_method("print", &_JSON::print, "", false);
}

// ClassDB

StringName _ClassDB::class_get_category(const StringName &p_node) const {
	// Written out by hand because the report names another function and file than the macro above
	// would. Execution goes on after it, so known and unknown classes both end in the empty name.
	if (!ClassDB::class_exists(p_node)) {
		report_error("get_category", "core/class_db", __LINE__, "Condition \"!classes.has(p_node)\" is true. Returned: StringName()");
	}
	return StringName();
}

Variant _ClassDB::class_get_property(Object *p_object, const StringName &p_property) const {
	Variant ret;
	// The found flag is dropped. ret stays Nil for a null object, an unknown property or one
	// without a getter, so Nil alone does not tell these from a property that holds Nil.
	ClassDB::get_property(p_object, p_property, ret);
	return ret;
}

Error _ClassDB::class_set_property(Object *p_object, const StringName &p_property, const Variant &p_value) {
	bool valid = false;
	// The return value tells whether the property exists, valid whether the write call went
	// through. A property without a setter is found but not valid, giving ERR_INVALID_DATA; a null
	// object or the name of a class constant gives ERR_UNAVAILABLE.
	if (!ClassDB::set_property(p_object, p_property, p_value, &valid)) {
		return ERR_UNAVAILABLE;
	}
	return valid ? OK : ERR_INVALID_DATA;
}

bool _ClassDB::class_has_integer_constant(const StringName &p_class, const StringName &p_name) const {
	bool success = false;
	// The value is ignored and the flag decides, since a constant may itself be 0, which is also
	// what an unknown name gives.
	ClassDB::get_integer_constant(p_class, p_name, &success);
	return success;
}

int _ClassDB::class_get_integer_constant(const StringName &p_class, const StringName &p_name) const {
	bool found = false;
	const int value = ClassDB::get_integer_constant(p_class, p_name, &found);
	// A missing name is reported here, while class_has_integer_constant stays silent; ask that one
	// first when absence is an expected case.
	ERR_FAIL_COND_V(!found, 0);
	return value;
}

void _ClassDB::register_bindings() {
	ClassDB::bind_native_method("class_get_category", &_ClassDB::class_get_category);
	ClassDB::bind_native_method("class_get_property", &_ClassDB::class_get_property);
	ClassDB::bind_native_method("class_set_property", &_ClassDB::class_set_property);
	ClassDB::bind_native_method("class_has_integer_constant", &_ClassDB::class_has_integer_constant);
	ClassDB::bind_native_method("class_get_integer_constant", &_ClassDB::class_get_integer_constant);
}
