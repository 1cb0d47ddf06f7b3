#pragma once

// The script layer as the engine sees it: script resources, the per-object
// script state, the languages that keep data per object, and the registry
// of languages and global script classes.

#include "core/hash_map.h"
#include "core/list.h"
#include "core/map.h"
#include "core/resource.h"
#include "core/set.h"
#include "core/string_name.h"
#include "core/ustring.h"
#include "core/variant.h"

class ScriptInstance;

// A script resource. Each language's script class implements the operations.
class Script : public Resource {
	OVCLASS(Script, Resource);

	// The script forms of the listings.
	Array _get_script_property_list();
	Array _get_script_method_list();
	Array _get_script_signal_list();
	Dictionary _get_script_constant_map();
	Variant _get_property_default_value(const StringName &p_property);

protected:
	static void register_bindings();

public:
	virtual bool can_instance() const = 0;
	virtual Ref<Script> get_base_script() const = 0;
	// The engine class that instances of the script extend.
	virtual StringName get_instance_base_type() const = 0;
	// A new instance for the object; the object will own it.
	virtual ScriptInstance *instance_create(Object *p_this) = 0;
	// Whether the object's script instance was made by this script.
	virtual bool instance_has(const Object *p_this) const = 0;
	virtual bool has_source_code() const = 0;
	virtual String get_source_code() const = 0;
	virtual void set_source_code(const String &p_code) = 0;
	virtual Error reload(bool p_keep_state = false) = 0;
	virtual bool is_tool() const = 0;
	virtual bool has_script_signal(const StringName &p_signal) const = 0;
	virtual void get_script_signal_list(List<MethodDescriptor> *r_signals) const = 0;
	// True when the script knows a default for the property.
	virtual bool get_property_default_value(const StringName &p_property, Variant &r_value) const = 0;
	virtual void get_script_method_list(List<MethodDescriptor> *p_list) const = 0;
	virtual void get_script_property_list(List<PropertyInfo> *p_list) const = 0;
	// Adds the script's named constants; a script without any adds nothing.
	virtual void get_constants(Map<StringName, Variant> *p_constants) { (void)p_constants; }

	Script() {}
};

// The state an attached script keeps for one object; owned by the object.
class ScriptInstance {
public:
	// True when the script handled the write.
	virtual bool set(const StringName &p_name, const Variant &p_value) = 0;
	// True when the script knows the name; the value goes to r_ret.
	virtual bool get(const StringName &p_name, Variant &r_ret) const = 0;
	virtual void get_property_list(List<PropertyInfo> *p_properties) const = 0;
	// Appends the script's methods; a script without any adds nothing.
	virtual void get_method_list(List<MethodDescriptor> *p_methods) const { (void)p_methods; }
	virtual bool has_method(const StringName &p_method) const = 0;
	// Leaves the error kind "method not found" when the script lacks the
	// method.
	virtual Variant call(const StringName &p_method, const Variant **p_args, int p_arg_count, Variant::CallError &r_error) = 0;
	// Runs the method once for each level of a class chain; by default one
	// plain call whose result and error are dropped.
	virtual void call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount);
	// As call_multilevel, the levels in reverse order.
	virtual void call_multilevel_reversed(const StringName &p_method, const Variant **p_args, int p_argcount);
	virtual void notification(int p_notification) = 0;
	// The script's text for the object; r_valid stays false when it has none.
	virtual String to_string(bool *r_valid) {
		if (r_valid) {
			*r_valid = false;
		}
		return String();
	}
	// Told when the owner's count goes from 1 to 2.
	virtual void refcount_incremented() {}
	// Told when the owner's count drops to 1 or 0; false keeps the owner
	// alive.
	virtual bool refcount_decremented() { return true; }
	// The script this instance was made from.
	virtual RefPtr get_script() const = 0;

	// One stored property and its value.
	struct PropertyState {
		StringName name;
		Variant value;
	};
	// Appends the name and value of every stored property the instance
	// answers for.
	void get_property_state(List<PropertyState> &p_state);

	virtual ~ScriptInstance() {}
};

// One profiled script function as a language reports it; times are in
// microseconds, the total including the functions it called.
struct ProfileRecord {
	StringName signature;
	uint64_t call_count = 0;
	uint64_t total_time = 0;
	uint64_t self_time = 0;
};

// A script language: its side of the per-object binding slots, what the
// debuggers ask of a stopped script, and its profiling counters. The
// debugging and profiling operations answer "nothing there" by default.
class ScriptLanguage {
public:
	// One level of a script call stack, for error reports.
	struct StackInfo {
		String file;
		String func;
		int line = 0;
	};

	virtual void free_instance_binding_data(void *p_data) = 0;
	// The owner's count went from 1 to 2.
	virtual void instance_binding_referenced(Object *p_object) = 0;
	// The owner's count dropped to 1 or 0; false keeps the owner alive.
	virtual bool instance_binding_unreferenced(Object *p_object) = 0;

	// Debugging; level 0 is the innermost call. Limits of -1 mean none.
	virtual String debug_get_error() const { return String(); }
	virtual int debug_get_stack_level_count() const { return 0; }
	virtual int debug_get_stack_level_line(int p_level) const { return -1; }
	virtual String debug_get_stack_level_function(int p_level) const { return String(); }
	virtual String debug_get_stack_level_source(int p_level) const { return String(); }
	virtual void debug_get_stack_level_locals(int p_level, List<String> *p_locals, List<Variant> *p_values, int p_max_subitems = -1, int p_max_depth = -1) {}
	virtual void debug_get_stack_level_members(int p_level, List<String> *p_members, List<Variant> *p_values, int p_max_subitems = -1, int p_max_depth = -1) {}
	virtual ScriptInstance *debug_get_stack_level_instance(int p_level) { return nullptr; }
	virtual void debug_get_globals(List<String> *p_globals, List<Variant> *p_values, int p_max_subitems = -1, int p_max_depth = -1) {}
	virtual String debug_parse_stack_level_expression(int p_level, const String &p_expression, int p_max_subitems = -1, int p_max_depth = -1) { return String(); }

	// Profiling. The two collectors write at most p_info_max records from
	// p_info_arr on and return how many they wrote.
	virtual void profiling_start() {}
	virtual void profiling_stop() {}
	virtual int profiling_get_accumulated_data(ProfileRecord *p_info_arr, int p_info_max) { return 0; }
	virtual int profiling_get_frame_data(ProfileRecord *p_info_arr, int p_info_max) { return 0; }

	virtual ~ScriptLanguage() {}
};

// The debugger that script languages consult at every executed line: the
// stepping counters and the breakpoints. At most one exists, the singleton;
// a language that decides to stop calls debug() on the main thread and the
// script stays suspended until it returns.
class ScriptDebugger {
	int lines_left = -1;
	int depth = -1;
	// Line -> sources with a breakpoint there; no stored set is empty.
	Map<int, Set<StringName>> breakpoints;
	ScriptLanguage *break_language = nullptr;

	static ScriptDebugger *singleton;

public:
	static ScriptDebugger *get_singleton() { return singleton; }

	// Lines scripts may still run before the next break; -1 when not
	// stepping. Stepping counts a line only while the depth is 0 or less.
	void set_lines_left(int p_left) { lines_left = p_left; }
	int get_lines_left() const { return lines_left; }
	void set_depth(int p_depth) { depth = p_depth; }
	int get_depth() const { return depth; }

	void insert_breakpoint(int p_line, const StringName &p_source);
	void remove_breakpoint(int p_line, const StringName &p_source);
	void clear_breakpoints() { breakpoints.clear(); }
	bool is_breakpoint(int p_line, const StringName &p_source) const;
	const Map<int, Set<StringName>> &get_breakpoints() const { return breakpoints; }

	void set_break_language(ScriptLanguage *p_language) { break_language = p_language; }
	ScriptLanguage *get_break_language() const { return break_language; }

	virtual void debug(ScriptLanguage *p_script, bool p_can_continue = true, bool p_is_error_breakpoint = false) = 0;
	virtual void idle_poll() {}
	virtual void line_poll() {}
	virtual void send_message(const String &p_message, const Array &p_args) = 0;
	virtual void send_error(const String &p_func, const String &p_file, int p_line, const String &p_err, const String &p_descr, ErrorKind p_kind, const Vector<ScriptLanguage::StackInfo> &p_stack_info) = 0;
	virtual bool is_remote() const { return false; }
	virtual void request_quit() {}

	virtual bool is_profiling() const = 0;
	virtual void add_profiling_frame_data(const StringName &p_name, const Array &p_data) = 0;
	virtual void profiling_start() = 0;
	virtual void profiling_end() = 0;
	virtual void profiling_set_frame_times(float p_frame_time, float p_idle_time, float p_physics_time, float p_physics_frame_time) = 0;

	ScriptDebugger();
	virtual ~ScriptDebugger();
};

// The registered script languages and the global script classes. A
// language's index is its registration position.
class ScriptServer {
public:
	static constexpr int MAX_LANGUAGES = 16;

	// A script that declares a class name usable like an engine class.
	struct GlobalClassEntry {
		StringName language;
		String path;
		// The global class or engine class the script extends.
		String base;
	};

private:
	static ScriptLanguage *_languages[MAX_LANGUAGES];
	static int _language_count;
	static bool languages_finished;
	static HashMap<StringName, GlobalClassEntry> global_classes;

public:
	static int get_language_count() { return _language_count; }
	// The language of the index; an index out of range is reported.
	static ScriptLanguage *get_language(int p_idx);
	// Appends a language; refused when the table is full.
	static void register_language(ScriptLanguage *p_language);
	// Removes a language; the last one takes its index.
	static void unregister_language(ScriptLanguage *p_language);

	// True once shut-down has finished every language.
	static bool are_languages_finished() { return languages_finished; }
	static void set_languages_finished(bool p_finished) { languages_finished = p_finished; }

	// Stores or replaces a global class; a class that would be its own base
	// is refused.
	static void add_global_class(const StringName &p_class, const StringName &p_base, const StringName &p_language, const String &p_path);
	static bool is_global_class(const StringName &p_class);
	static String get_global_class_path(const String &p_class);
	// The first class of the base chain that is not a global class.
	static StringName get_global_class_native_base(const String &p_class);
	// Appends the name of every global class.
	static void get_global_class_list(List<StringName> *r_classes);
	static void global_classes_clear();
};
