/*
 * Holds the language-independent side of scripting: script bindings, default instance behaviour,
 * the registry of languages and global classes, and the breakpoint table. The bound Script
 * wrappers call the virtual queries, which fill lists or maps, and repack the results as Array,
 * Dictionary or Variant values. ScriptServer keeps its state in static members, so the whole
 * process shares one registry, and native bases are found by walking its class entries.
 * ScriptDebugger stores breakpoints by line and then by source, and its constructor and destructor
 * set and clear the singleton.
 */
#include "core/script_language.h"

#include "core/class_db.h"
#include "core/error_macros.h"
#include "core/method_bind_ext.inc"

static const char *const SCRIPT_LANGUAGE_FILE = "core/script_language";

// Script

void Script::register_bindings() {
	ClassDB::bind_native_method("can_instance", &Script::can_instance);
	ClassDB::bind_native_method("instance_has", &Script::instance_has);
	ClassDB::bind_native_method("has_source_code", &Script::has_source_code);
	ClassDB::bind_native_method("get_source_code", &Script::get_source_code);
	ClassDB::bind_native_method("set_source_code", &Script::set_source_code);
	ClassDB::bind_native_method("reload", &Script::reload, false);
	ClassDB::bind_native_method("get_base_script", &Script::get_base_script);
	ClassDB::bind_native_method("get_instance_base_type", &Script::get_instance_base_type);
	ClassDB::bind_native_method("has_script_signal", &Script::has_script_signal);
	// The list, constant and default-value queries are bound through underscore wrappers, because
	// the plain methods fill a caller's container or variable and return no such value.
	ClassDB::bind_native_method("get_script_property_list", &Script::_get_script_property_list);
	ClassDB::bind_native_method("get_script_method_list", &Script::_get_script_method_list);
	ClassDB::bind_native_method("get_script_signal_list", &Script::_get_script_signal_list);
	ClassDB::bind_native_method("get_script_constant_map", &Script::_get_script_constant_map);
	ClassDB::bind_native_method("get_property_default_value", &Script::_get_property_default_value);
	ClassDB::bind_native_method("is_tool", &Script::is_tool);
	// The final 0 is the usage field: without the storage flag the source text is not among the
	// properties that get_property_state() would save.
	ClassDB::add_property("Script", PropertyInfo(Variant::STRING, "source_code", PROPERTY_HINT_NONE, String(), 0), "set_source_code", "get_source_code");
}

static Array descriptors_to_array(const List<MethodDescriptor> &p_list) {
	Array result;
	for (const List<MethodDescriptor>::Element *E = p_list.front(); E; E = E->next()) {
		result.push_back(Dictionary(E->get()));
	}
	return result;
}

Array Script::_get_script_property_list() {
	List<PropertyInfo> properties;
	get_script_property_list(&properties);
	return convert_property_list(&properties);
}

Array Script::_get_script_method_list() {
	List<MethodDescriptor> methods;
	get_script_method_list(&methods);
	return descriptors_to_array(methods);
}

Array Script::_get_script_signal_list() {
	List<MethodDescriptor> signals;
	get_script_signal_list(&signals);
	return descriptors_to_array(signals);
}

Dictionary Script::_get_script_constant_map() {
	Map<StringName, Variant> constants;
	get_constants(&constants);
	Dictionary result;
	for (const Map<StringName, Variant>::Element *E = constants.front(); E; E = E->next()) {
		result[String(E->key())] = E->value();
	}
	return result;
}

Variant Script::_get_property_default_value(const StringName &p_property) {
	// Starts as nil and is returned whatever the lookup answers, so a property without a default
	// that leaves it untouched reads as nil.
	Variant value;
	get_property_default_value(p_property, value);
	return value;
}

// ScriptInstance

void ScriptInstance::get_property_state(List<PropertyState> &p_state) {
	List<PropertyInfo> properties;
	get_property_list(&properties);
	for (const List<PropertyInfo>::Element *E = properties.front(); E; E = E->next()) {
		// Only properties flagged for storage belong to the saved state.
		if (!(E->get().usage & PROPERTY_USAGE_STORAGE)) {
			continue;
		}
		PropertyState state;
		state.name = E->get().name;
		// A property whose value cannot be read is left out instead of being saved as nil.
		if (get(state.name, state.value)) {
			p_state.push_back(state);
		}
	}
}

void ScriptInstance::call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount) {
	// This default makes a single call, and the reversed variant does the same. The error goes no
	// further than this local, so the caller does not learn of a failed call.
	Variant::CallError error;
	call(p_method, p_args, p_argcount, error);
}

void ScriptInstance::call_multilevel_reversed(const StringName &p_method, const Variant **p_args, int p_argcount) {
	Variant::CallError error;
	call(p_method, p_args, p_argcount, error);
}

// ScriptServer

ScriptLanguage *ScriptServer::_languages[MAX_LANGUAGES] = {};
// Slots from 0 up to this count hold the registered languages; get_language() refuses any index
// beyond them.
int ScriptServer::_language_count = 0;
bool ScriptServer::languages_finished = false;
HashMap<StringName, ScriptServer::GlobalClassEntry> ScriptServer::global_classes;

ScriptLanguage *ScriptServer::get_language(int p_idx) {
	if (unlikely(p_idx < 0 || p_idx >= _language_count)) {
		report_index_error("get_language", SCRIPT_LANGUAGE_FILE, __LINE__, p_idx, _language_count, "p_idx", "_language_count");
		return nullptr;
	}
	return _languages[p_idx];
}

void ScriptServer::register_language(ScriptLanguage *p_language) {
	ERR_FAIL_NULL(p_language);
	// Tested before the store, since a write at index MAX_LANGUAGES would land past the end of the
	// array.
	if (unlikely(_language_count >= MAX_LANGUAGES)) {
		report_error("register_language", SCRIPT_LANGUAGE_FILE, __LINE__, "Condition \"_language_count >= MAX_LANGUAGES\" is true.");
		return;
	}
	_languages[_language_count++] = p_language;
}

void ScriptServer::unregister_language(ScriptLanguage *p_language) {
	for (int i = 0; i < _language_count; i++) {
		if (_languages[i] != p_language) {
			continue;
		}
		// The last language moves into the freed slot, so there is no gap but the order can
		// change: removing A from A, B, C leaves C, B with a count of 2. An unknown language
		// changes nothing.
		_language_count--;
		if (i < _language_count) {
			_languages[i] = _languages[_language_count];
			_languages[_language_count] = p_language;
		}
		return;
	}
}

void ScriptServer::add_global_class(const StringName &p_class, const StringName &p_base, const StringName &p_language, const String &p_path) {
	// Refuses a class that would end up as its own ancestor. If B was added with base A while A
	// was unknown, the native base of B is A, so adding A with base B fails. The has() test comes
	// first because get_global_class_native_base() reports an error for an unknown class.
	if (unlikely(p_class == p_base || (global_classes.has(p_base) && get_global_class_native_base(p_base) == p_class))) {
		report_error("add_global_class", SCRIPT_LANGUAGE_FILE, __LINE__, "Condition \"p_class == p_base || (global_classes.has(p_base) && get_global_class_native_base(p_base) == p_class)\" is true.");
		return;
	}
	GlobalClassEntry entry;
	entry.language = p_language;
	entry.path = p_path;
	entry.base = p_base;
	global_classes.set(p_class, entry);
}

bool ScriptServer::is_global_class(const StringName &p_class) {
	return global_classes.has(p_class);
}

String ScriptServer::get_global_class_path(const String &p_class) {
	const GlobalClassEntry *entry = global_classes.getptr(StringName(p_class));
	if (unlikely(!entry)) {
		report_error("get_global_class_path", SCRIPT_LANGUAGE_FILE, __LINE__, "Condition \"!global_classes.has(p_class)\" is true. Returned: String()");
		return String();
	}
	return entry->path;
}

// Follows base names until one is not a global class, and that name is the native base. An unknown
// starting class is reported and gives an empty name.
StringName ScriptServer::get_global_class_native_base(const String &p_class) {
	const GlobalClassEntry *entry = global_classes.getptr(StringName(p_class));
	if (unlikely(!entry)) {
		report_error("get_global_class_native_base", SCRIPT_LANGUAGE_FILE, __LINE__, "Condition \"!global_classes.has(p_class)\" is true. Returned: String()");
		return StringName();
	}
	StringName base = entry->base;
	// A replaced entry can close a cycle: stop after as many steps as there
	// are classes.
	for (int steps = global_classes.size(); steps > 0; steps--) {
		// With A based on B and B based on Node, the walk starts at B, moves to Node, finds no
		// entry for it and stops there.
		const GlobalClassEntry *next = global_classes.getptr(base);
		if (!next) {
			break;
		}
		base = next->base;
	}
	return base;
}

void ScriptServer::get_global_class_list(List<StringName> *r_classes) {
	ERR_FAIL_NULL(r_classes);
	global_classes.get_key_list(r_classes);
}

void ScriptServer::global_classes_clear() {
	global_classes.clear();
}

// ---- ScriptDebugger ----

ScriptDebugger *ScriptDebugger::singleton = nullptr;

ScriptDebugger::ScriptDebugger() {
	singleton = this;
}

ScriptDebugger::~ScriptDebugger() {
	// From here on the singleton is null, so code that reaches the debugger through it has to test
	// it first.
	singleton = nullptr;
}

void ScriptDebugger::insert_breakpoint(int p_line, const StringName &p_source) {
	Map<int, Set<StringName>>::Element *E = breakpoints.find(p_line);
	// The first breakpoint on a line creates its set of sources; later ones join it, and adding
	// the same source again changes nothing.
	if (!E) {
		E = breakpoints.insert(p_line, Set<StringName>());
	}
	E->get().insert(p_source);
}

void ScriptDebugger::remove_breakpoint(int p_line, const StringName &p_source) {
	Map<int, Set<StringName>>::Element *E = breakpoints.find(p_line);
	if (!E) {
		return;
	}
	E->get().erase(p_source);
	// An emptied set is removed with its line, so each line in the map has at least one source.
	// The debugger's break listing reads the first source of a set without a test and depends on
	// this.
	if (E->get().size() == 0) {
		breakpoints.erase(E);
	}
}

bool ScriptDebugger::is_breakpoint(int p_line, const StringName &p_source) const {
	const Map<int, Set<StringName>>::Element *E = breakpoints.find(p_line);
	// The line is looked up first, so a line without breakpoints in any source is answered without
	// comparing names.
	return E && E->get().has(p_source);
}
