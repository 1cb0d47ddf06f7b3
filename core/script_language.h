#pragma once

// What objects need of the script layer: the per-object script state, the
// languages that keep data per object, and the registry of languages.

#include "core/list.h"
#include "core/string_name.h"
#include "core/ustring.h"
#include "core/variant.h"

class Object;
struct PropertyInfo;
struct MethodDescriptor;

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

	virtual ~ScriptInstance() {}
};

// A script language's side of the per-object binding slots.
class ScriptLanguage {
public:
	virtual void free_instance_binding_data(void *p_data) = 0;
	// The owner's count went from 1 to 2.
	virtual void instance_binding_referenced(Object *p_object) = 0;
	// The owner's count dropped to 1 or 0; false keeps the owner alive.
	virtual bool instance_binding_unreferenced(Object *p_object) = 0;

	virtual ~ScriptLanguage() {}
};

// The registered script languages; a language's index is its registration
// position.
class ScriptServer {
public:
	static constexpr int MAX_LANGUAGES = 16;

private:
	static ScriptLanguage *languages[MAX_LANGUAGES];
	static int language_count;
	static bool languages_finished;

public:
	static int get_language_count() { return language_count; }
	// The language of the index; an index out of range is reported.
	static ScriptLanguage *get_language(int p_index);
	// Appends a language; refused when the table is full.
	static void register_language(ScriptLanguage *p_language);
	// Removes a language, moving the later ones down.
	static void unregister_language(ScriptLanguage *p_language);

	// True once shut-down has finished every language.
	static bool are_languages_finished() { return languages_finished; }
	static void set_languages_finished(bool p_finished) { languages_finished = p_finished; }
};
