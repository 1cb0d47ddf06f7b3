/*
 * Implements the base object: properties and methods reached by name, metadata, the attached
 * script, and the registry of live instances. Apart from "free", calls and property access ask the
 * script instance first and then the class database; properties have further fallbacks after that.
 * The constructor enters the object into ObjectDB and the destructor removes it, while
 * postinitialize and predelete send the class chain and the script their notifications at either
 * end of that life. Deferred calls and sets go to the message queue instead of running at once.
 * ObjectDB keeps its id and address maps in step under one lock.
 */
#include "core/object.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/error_macros.h"
#include "core/message_queue.h"
#include "core/method_bind_ext.inc"
#include "core/node_path.h"
#include "core/os/os.h"
#include "core/print_string.h"
#include "core/reference.h"
#include "core/script_language.h"
#include "core/translation.h"

#include <alloca.h>

// add_instance raises the counter before using it, so the first id is 2, and 0 stays free to mean
// no instance.
ObjectID ObjectDB::last_instance_id = 1;
HashMap<ObjectID, Object *, ObjectDB::IdHasher, HashMapComparatorDefault<ObjectID>, 3, 2> ObjectDB::instances;
// The reverse map, keyed by address, lets instance_validate test a pointer without reading what it
// points to.
HashMap<const Object *, ObjectID, ObjectDB::IdHasher, HashMapComparatorDefault<const Object *>, 3, 2> ObjectDB::live_objects;
// Guards the id counter and both maps, which change together.
ReadWriteLock ObjectDB::registry_lock;

// Object

void Object::init_class_once() {
	if (class_initialized) {
		return;
	}
	// The class record is registered before register_bindings adds methods, signals and constants
	// to it, and the flag is set last.
	_register_class_record(StringName(StringName::StaticText{ "Object" }), StringName());
	register_bindings();
	class_initialized = true;
}

void Object::register_bindings() {
	ClassDB::bind_native_method("get_class", &Object::get_class);
	ClassDB::bind_native_method("is_class", &Object::is_class);
	ClassDB::bind_native_method("set", &Object::set_from_script);
	ClassDB::bind_native_method("get", &Object::get_from_script);
	ClassDB::bind_native_method("set_indexed", &Object::set_indexed_from_script);
	ClassDB::bind_native_method("get_indexed", &Object::get_indexed_from_script);
	ClassDB::bind_native_method("get_property_list", &Object::get_property_list_from_script);
	ClassDB::bind_native_method("get_method_list", &Object::get_method_list_from_script);
	// Values after the method pointer are defaults for the last parameters: notification called
	// with one argument runs with p_reversed false.
	ClassDB::bind_native_method("notification", &Object::notification, false);
	ClassDB::bind_native_method("to_string", &Object::to_string);
	ClassDB::bind_native_method("get_instance_id", &Object::get_instance_id);
	ClassDB::bind_native_method("set_script", &Object::set_script);
	ClassDB::bind_native_method("get_script", &Object::get_script);
	ClassDB::bind_native_method("set_meta", &Object::set_meta);
	ClassDB::bind_native_method("remove_meta", &Object::remove_meta);
	ClassDB::bind_native_method("get_meta", &Object::get_meta);
	ClassDB::bind_native_method("has_meta", &Object::has_meta);
	ClassDB::bind_native_method("get_meta_list", &Object::get_meta_list_from_script);
	ClassDB::bind_native_method("add_user_signal", &Object::add_user_signal_from_script, Array());
	ClassDB::bind_native_method("has_user_signal", &Object::has_user_signal);

	// The descriptor names just the leading argument; the whole list reaches the method unchanged,
	// and the method has to check it itself.
	ClassDB::bind_vararg_method<Object>("emit_signal", &Object::_emit_signal, MethodDescriptor("emit_signal", PropertyInfo(Variant::STRING, "signal")));
	ClassDB::bind_vararg_method<Object>("call", &Object::call_from_script, MethodDescriptor("call", PropertyInfo(Variant::STRING, "method")));
	ClassDB::bind_vararg_method<Object>("call_deferred", &Object::call_deferred_bind, MethodDescriptor("call_deferred", PropertyInfo(Variant::STRING, "method")));

	ClassDB::bind_native_method("set_deferred", &Object::set_deferred);
	ClassDB::bind_native_method("callv", &Object::callv);
	ClassDB::bind_native_method("has_method", &Object::has_method);
	ClassDB::bind_native_method("has_signal", &Object::has_signal);
	ClassDB::bind_native_method("get_signal_list", &Object::get_signal_list_from_script);
	ClassDB::bind_native_method("get_signal_connection_list", &Object::get_signal_connection_list_from_script);
	ClassDB::bind_native_method("get_incoming_connections", &Object::get_incoming_connections_from_script);
	ClassDB::bind_native_method("connect", &Object::connect, Array(), 0);
	ClassDB::bind_native_method("disconnect", &Object::disconnect);
	ClassDB::bind_native_method("is_connected", &Object::is_connected);
	ClassDB::bind_native_method("set_block_signals", &Object::set_block_signals);
	ClassDB::bind_native_method("is_blocking_signals", &Object::is_blocking_signals);
	ClassDB::bind_native_method("property_list_changed_notify", &Object::property_list_changed_notify);
	ClassDB::bind_native_method("set_message_translation", &Object::set_message_translation);
	ClassDB::bind_native_method("can_translate_messages", &Object::can_translate_messages);
	ClassDB::bind_native_method("tr", &Object::tr);
	ClassDB::bind_native_method("is_queued_for_deletion", &Object::is_queued_for_deletion);

	// "free" is answered by Object::call itself.
	ClassDB::add_virtual_method("Object", MethodDescriptor("free"), false);
	ClassDB::add_signal("Object", MethodDescriptor("script_changed"));

	ClassDB::bind_integer_constant("Object", StringName(), "NOTIFICATION_POSTINITIALIZE", NOTIFICATION_POSTINITIALIZE);
	ClassDB::bind_integer_constant("Object", StringName(), "NOTIFICATION_PREDELETE", NOTIFICATION_PREDELETE);
	ClassDB::bind_integer_constant("Object", StringName(), "CONNECT_DEFERRED", CONNECT_DEFERRED);
	ClassDB::bind_integer_constant("Object", StringName(), "CONNECT_PERSIST", CONNECT_PERSIST);
	ClassDB::bind_integer_constant("Object", StringName(), "CONNECT_ONESHOT", CONNECT_ONESHOT);
	ClassDB::bind_integer_constant("Object", StringName(), "CONNECT_REFERENCE_COUNTED", CONNECT_REFERENCE_COUNTED);
}

StringName Object::tr(const StringName &p_message) const {
	TranslationServer *server = TranslationServer::get_singleton();
	// With translation turned off or no server, the text comes back untranslated.
	if (!can_translate || !server) {
		return p_message;
	}
	return server->translate(p_message);
}

Array Object::get_property_list_from_script() const {
	List<PropertyInfo> properties;
	get_property_list(&properties, false);
	return convert_property_list(&properties);
}

void Object::_register_class_record(const StringName &p_class, const StringName &p_inherits) {
	ClassDB::_add_class2(p_class, p_inherits);
}

void Object::_list_class_properties(const StringName &p_class, List<PropertyInfo> *p_list, const Object *p_validator) {
	ClassDB::get_property_list(p_class, p_list, true, p_validator);
}

const StringName *Object::cached_class_name() const {
	if (class_name_cache.empty()) {
		class_name_cache = StringName(StringName::StaticText{ "Object" });
	}
	return &class_name_cache;
}

String Object::to_string() {
	// A script may supply the text; if it does not, the form is "[class:id]", for example
	// "[Node:42]".
	if (script_instance) {
		bool valid = false;
		String text = script_instance->to_string(&valid);
		if (valid) {
			return text;
		}
	}
	return "[" + get_class() + ":" + String::from_uint(get_instance_id()) + "]";
}

void Object::list_translatable_texts(List<String> *p_texts) const {
	ERR_FAIL_NULL(p_texts);
	List<PropertyInfo> properties;
	get_property_list(&properties);
	for (const List<PropertyInfo>::Element *E = properties.front(); E; E = E->next()) {
		if (!(E->get().usage & PROPERTY_USAGE_INTERNATIONALIZED)) {
			continue;
		}
		const String text = get(StringName(E->get().name));
		if (!text.empty()) {
			p_texts->push_back(text);
		}
	}
}

Variant Object::get_keyed(const Variant &p_key, bool *r_valid) const {
	(void)p_key;
	if (r_valid) {
		*r_valid = false;
	}
	return Variant();
}

void Object::set_keyed(const Variant &p_key, const Variant &p_value, bool *r_valid) {
	(void)p_key;
	(void)p_value;
	if (r_valid) {
		*r_valid = false;
	}
}

// Calls

// "free" on a counted object would leave its holders pointing at freed
// memory, so only uncounted objects may be freed by name.
static _FORCE_INLINE_ bool is_counted(Object *p_object) {
	return object_cast<Reference>(p_object) != nullptr;
}

Variant Object::call(const StringName &p_method, const Variant **p_args, int p_arg_count, Variant::CallError &r_error) {
	r_error.error = Variant::CallError::CALL_OK;
	if (p_method == CoreStringNames::get_singleton()->free) {
		if (is_counted(this)) {
			// Reported as a missing method, since counted objects are freed by their last holder.
			r_error.error = Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND;
			return Variant();
		}
		// The object is gone after this line, so only r_error, which the caller owns, may still be
		// touched.
		delete_object(this);
		r_error.error = Variant::CallError::CALL_OK;
		return Variant();
	}

	Variant ret;
	if (script_instance) {
		ret = script_instance->call(p_method, p_args, p_arg_count, r_error);
		switch (r_error.error) {
			// These results mean the script has the method, so its answer stands even when the
			// arguments were wrong. Other errors, such as a method not found, fall through to the
			// native binder.
			case Variant::CallError::CALL_OK:
			case Variant::CallError::CALL_ERROR_INVALID_ARGUMENT:
			case Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS:
			case Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS:
				return ret;
			default:
				break;
		}
	}

	MethodBind *method = ClassDB::get_method(get_class_name_ref(), p_method);
	if (method) {
		return method->call(this, p_args, p_arg_count, r_error);
	}
	r_error.error = Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND;
	return ret;
}

void Object::call_all_levels(const StringName &p_method, const Variant **p_args, int p_arg_count) {
	if (p_method == CoreStringNames::get_singleton()->free) {
		// A counted object ignores the request silently, as there is no error to fill in.
		if (!is_counted(this)) {
			delete_object(this);
		}
		return;
	}
	// Script levels run first and the native method after them. Both run, unlike in call(), where
	// an answer from the script ends the search. Errors are dropped.
	if (script_instance) {
		script_instance->call_multilevel(p_method, p_args, p_arg_count);
	}
	MethodBind *method = ClassDB::get_method(get_class_name_ref(), p_method);
	if (method) {
		Variant::CallError error;
		method->call(this, p_args, p_arg_count, error);
	}
}

void Object::call_all_levels_reversed(const StringName &p_method, const Variant **p_args, int p_arg_count) {
	// The mirror of call_all_levels: native method first, script levels after.
	MethodBind *method = ClassDB::get_method(get_class_name_ref(), p_method);
	if (method) {
		Variant::CallError error;
		method->call(this, p_args, p_arg_count, error);
	}
	if (script_instance) {
		script_instance->call_multilevel_reversed(p_method, p_args, p_arg_count);
	}
}

// The leading arguments before the first NIL.
static _FORCE_INLINE_ int leading_arguments(const Variant **r_args, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5) {
	const Variant *args[5] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5 };
	int count = 0;
	// A NIL ends the list, so (1, NIL, 3) passes one argument and the 3 is dropped. The stored
	// pointers refer to the caller's arguments and hold only while those live.
	while (count < 5 && args[count]->get_type() != Variant::NIL) {
		r_args[count] = args[count];
		count++;
	}
	return count;
}

Variant Object::call(const StringName &p_method, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5) {
	const Variant *args[5];
	const int count = leading_arguments(args, p_arg1, p_arg2, p_arg3, p_arg4, p_arg5);
	Variant::CallError error;
	return call(p_method, args, count, error);
}

void Object::call_all_levels(const StringName &p_method, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5) {
	const Variant *args[5];
	const int count = leading_arguments(args, p_arg1, p_arg2, p_arg3, p_arg4, p_arg5);
	call_all_levels(p_method, args, count);
}

Variant Object::callv(const StringName &p_method, const Array &p_args) {
	// Argument pointers live on the stack, except for arrays too long for it.
	static constexpr int MAX_STACK_ARGUMENTS = 256;
	const int count = p_args.size();
	const Variant **args = nullptr;
	// Declared outside the branch, since args may point into its buffer until the call returns.
	Vector<const Variant *> heap_args;
	if (count > MAX_STACK_ARGUMENTS) {
		heap_args.resize(count);
		args = heap_args.ptrw();
	} else if (count > 0) {
		// alloca memory lasts until callv itself returns, so it outlives this branch.
		args = static_cast<const Variant **>(alloca(sizeof(const Variant *) * count));
	}
	for (int i = 0; i < count; i++) {
		args[i] = &p_args.get(i);
	}
	Variant::CallError error;
	Variant ret = call(p_method, args, count, error);
	// callv has no error output, so a failed call is reported here and gives NIL even if the
	// callee returned a value.
	if (error.error != Variant::CallError::CALL_OK) {
		report_error("callv", "core/object.cpp", __LINE__, "Method failed. Returning: Variant()");
		return Variant();
	}
	return ret;
}

Variant Object::call_from_script(const Variant **p_args, int p_arg_count, Variant::CallError &r_error) {
	if (p_arg_count < 1) {
		r_error.error = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
		r_error.argument = 0;
		return Variant();
	}
	// Argument 0 is the method name and must be a String; the remaining arguments are passed on,
	// so call("m", 1, 2) runs m with two.
	if (p_args[0]->get_type() != Variant::STRING) {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
		r_error.argument = 0;
		r_error.expected = Variant::STRING;
		return Variant();
	}
	const StringName method = *p_args[0];
	return call(method, &p_args[1], p_arg_count - 1, r_error);
}

bool Object::has_method(const StringName &p_method) const {
	// call() handles "free" before any lookup, so it is answered here without one too.
	if (p_method == CoreStringNames::get_singleton()->free) {
		return true;
	}
	if (script_instance && script_instance->has_method(p_method)) {
		return true;
	}
	return ClassDB::get_method(get_class_name_ref(), p_method) != nullptr;
}

// Properties

void Object::set(const StringName &p_name, const Variant &p_value, bool *r_valid) {
	// The script goes first so that it can take over a property the native class also has.
	if (script_instance && script_instance->set(p_name, p_value)) {
		if (r_valid) {
			*r_valid = true;
		}
		return;
	}
	// True means the class database handled the name; r_valid is passed in because this branch
	// does not set it.
	if (ClassDB::set_property(this, p_name, p_value, r_valid)) {
		return;
	}
	const CoreStringNames *names = CoreStringNames::get_singleton();
	if (p_name == names->script) {
		set_script(p_value);
		if (r_valid) {
			*r_valid = true;
		}
		return;
	}
	if (p_name == names->meta) {
		// A shallow copy: adding or removing keys in the caller's dictionary later does not change
		// the metadata, though nested containers stay shared.
		metadata = p_value.duplicate(false);
		if (r_valid) {
			*r_valid = true;
		}
		return;
	}
	if (set_in_class_chain(p_name, p_value)) {
		if (r_valid) {
			*r_valid = true;
		}
		return;
	}
	// r_valid may be null, so the last attempt reports into a local first.
	bool valid = false;
	set_keyed(String(p_name), p_value, &valid);
	if (r_valid) {
		*r_valid = valid;
	}
}

Variant Object::get(const StringName &p_name, bool *r_valid) const {
	Variant ret;
	// Tries the same places in the same order as set().
	if (script_instance && script_instance->get(p_name, ret)) {
		if (r_valid) {
			*r_valid = true;
		}
		return ret;
	}
	if (ClassDB::get_property(const_cast<Object *>(this), p_name, ret)) {
		if (r_valid) {
			*r_valid = true;
		}
		return ret;
	}
	const CoreStringNames *names = CoreStringNames::get_singleton();
	if (p_name == names->script) {
		if (r_valid) {
			*r_valid = true;
		}
		return script;
	}
	if (p_name == names->meta) {
		if (r_valid) {
			*r_valid = true;
		}
		return metadata;
	}
	if (get_in_class_chain(p_name, ret)) {
		if (r_valid) {
			*r_valid = true;
		}
		return ret;
	}
	bool valid = false;
	ret = get_keyed(String(p_name), &valid);
	if (r_valid) {
		*r_valid = valid;
	}
	return valid ? ret : Variant();
}

void Object::set_indexed(const Vector<StringName> &p_names, const Variant &p_value, bool *r_valid) {
	const int count = p_names.size();
	if (count == 0) {
		if (r_valid) {
			*r_valid = false;
		}
		return;
	}
	if (count == 1) {
		set(p_names[0], p_value, r_valid);
		return;
	}
	bool local_valid = false;
	// Binds to the caller's flag or to a local, so the steps below can test it without null
	// checks.
	bool &valid = r_valid ? *r_valid : local_valid;

	// The values read on the way down, then written back on the way up; short
	// paths keep them on the stack.
	static constexpr int MAX_STACK_LEVELS = 8;
	Variant local_levels[MAX_STACK_LEVELS];
	Vector<Variant> heap_levels;
	Variant *stack = local_levels;
	if (count > MAX_STACK_LEVELS) {
		heap_levels.resize(count);
		stack = heap_levels.ptrw();
	}
	// For the names position and x with the value 5: level 0 reads position, level 1 takes 5, x is
	// set inside level 0, and level 0 is written back to position. The write-back is needed
	// because a value such as a vector comes out of get() as a copy.
	stack[0] = get(p_names[0], &valid);
	if (!valid) {
		return;
	}
	// Reads the levels between the first and the last name; with three names, only index 1.
	for (int i = 1; i < count - 1; i++) {
		stack[i] = stack[i - 1].get_named(p_names[i], &valid);
		if (!valid) {
			return;
		}
	}
	stack[count - 1] = p_value;
	// Works from the innermost level outwards. A step that fails returns before the first property
	// is set on the object.
	for (int i = count - 1; i >= 1; i--) {
		stack[i - 1].set_named(p_names[i], stack[i], &valid);
		if (!valid) {
			return;
		}
	}
	set(p_names[0], stack[0], &valid);
}

Variant Object::get_indexed(const Vector<StringName> &p_names, bool *r_valid) const {
	if (p_names.empty()) {
		if (r_valid) {
			*r_valid = false;
		}
		return Variant();
	}
	bool valid = false;
	Variant value = get(p_names[0], &valid);
	// Stops at the first name that cannot be read, so valid tells whether the whole chain worked.
	for (int i = 1; valid && i < p_names.size(); i++) {
		value = value.get_named(p_names[i], &valid);
	}
	if (r_valid) {
		*r_valid = valid;
	}
	return valid ? value : Variant();
}

void Object::set_indexed_from_script(const NodePath &p_property, const Variant &p_value) {
	// "position:x" parses to the name position and the subname x; get_as_property_path turns that
	// into the two subnames position and x, the list set_indexed expects.
	set_indexed(p_property.get_as_property_path().get_subnames(), p_value);
}

Variant Object::get_indexed_from_script(const NodePath &p_property) const {
	return get_indexed(p_property.get_as_property_path().get_subnames());
}

void Object::get_property_list(List<PropertyInfo> *p_list, bool p_reversed) const {
	ERR_FAIL_NULL(p_list);
	// p_reversed moves the script's section from the end of the list to the front.
	if (script_instance && p_reversed) {
		p_list->push_back(PropertyInfo(Variant::NIL, "Script Variables", PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_CATEGORY));
		script_instance->get_property_list(p_list);
	}
	list_class_chain_properties(p_list, p_reversed);
	if (!is_class("Script")) {
		p_list->push_back(PropertyInfo(Variant::OBJECT, "script", PROPERTY_HINT_RESOURCE_TYPE, "Script", PROPERTY_USAGE_DEFAULT));
	}
	// Metadata is listed just when there is some, marked internal and not for the editor.
	if (!metadata.empty()) {
		p_list->push_back(PropertyInfo(Variant::DICTIONARY, "__meta__", PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL));
	}
	if (script_instance && !p_reversed) {
		p_list->push_back(PropertyInfo(Variant::NIL, "Script Variables", PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_CATEGORY));
		script_instance->get_property_list(p_list);
	}
}

// Metadata

void Object::set_meta(const String &p_name, const Variant &p_value) {
	// Storing NIL removes the key, so set_meta(name, NIL) equals remove_meta(name).
	if (p_value.get_type() == Variant::NIL) {
		metadata.erase(p_name);
		return;
	}
	metadata[p_name] = p_value;
}

Variant Object::get_meta(const String &p_name) const {
	// A missing key is an error here, so callers should ask has_meta first when the key may be
	// absent.
	const Variant *value = metadata.getptr(p_name);
	if (unlikely(!value)) {
		report_error("get_meta", "core/object.cpp", __LINE__, "Condition \"!metadata.has(p_name)\" is true. Returned: Variant()");
		return Variant();
	}
	return *value;
}

bool Object::has_meta(const String &p_name) const {
	return metadata.has(p_name);
}

void Object::remove_meta(const String &p_name) {
	metadata.erase(p_name);
}

void Object::get_meta_list(List<String> *p_list) const {
	ERR_FAIL_NULL(p_list);
	List<Variant> keys;
	metadata.collect_keys(&keys);
	for (const List<Variant>::Element *E = keys.front(); E; E = E->next()) {
		p_list->push_back(E->get());
	}
}

PoolStringArray Object::get_meta_list_from_script() const {
	List<String> names;
	get_meta_list(&names);
	PoolStringArray result;
	for (const List<String>::Element *E = names.front(); E; E = E->next()) {
		result.push_back(E->get());
	}
	return result;
}

// Script

void Object::set_script(const RefPtr &p_script) {
	// Setting the same script again keeps the running instance and its state, and emits no signal.
	if (script == p_script) {
		return;
	}
	if (script_instance) {
		// The old instance goes while script still holds a reference to the old script.
		memdelete(script_instance);
		script_instance = nullptr;
	}
	script = p_script;
	Script *attached = object_cast<Script>(static_cast<Object *>(script.get()));
	// A null reference, another kind of object or a script that cannot be instanced leaves
	// script_instance null, while script keeps the new value.
	if (attached && attached->can_instance()) {
		script_instance = attached->instance_create(this);
	}
	// Emitted last, so that listeners see the new script and its instance.
	emit_signal(CoreStringNames::get_singleton()->script_changed);
}

void Object::set_script_instance(ScriptInstance *p_instance) {
	if (script_instance == p_instance) {
		return;
	}
	// The object owns its instance: the old one is deleted, and the new one belongs to the object
	// from here on. script is taken from the instance so that the two agree. No script_changed is
	// emitted here, unlike in set_script.
	if (script_instance) {
		memdelete(script_instance);
	}
	script_instance = p_instance;
	if (p_instance) {
		script = p_instance->get_script();
	} else {
		script = RefPtr();
	}
}

void Object::list_argument_options(const StringName &p_method, int p_argument, List<String> *r_options) const {
	(void)p_method;
	(void)p_argument;
	(void)r_options;
}

void *Object::get_instance_binding(int p_language_index) const {
	ERR_FAIL_INDEX_V(p_language_index, MAX_SCRIPT_INSTANCE_BINDINGS, nullptr);
	return language_bindings[p_language_index];
}

void Object::set_instance_binding(int p_language_index, void *p_data) {
	ERR_FAIL_INDEX(p_language_index, MAX_SCRIPT_INSTANCE_BINDINGS);
	// A filled slot is refused rather than replaced, so binding_count rises once per slot; the
	// destructor reads that count to see whether a scan is needed.
	ERR_FAIL_COND(language_bindings[p_language_index] != nullptr);
	if (!p_data) {
		return;
	}
	language_bindings[p_language_index] = p_data;
	binding_count.increment();
}

void Object::notification(int p_what, bool p_reversed) {
	// p_reversed orders the class chain; the script is told after it in both cases.
	notify_class_chain(p_what, p_reversed);
	if (script_instance) {
		script_instance->notification(p_what);
	}
}

void Object::postinitialize() {
	// Set before the handlers run, because a call they make may look up its binder under this
	// class name.
	class_name_ref = cached_class_name();
	initialize_class_chain();
	notification(NOTIFICATION_POSTINITIALIZE);
}

bool Object::predelete() {
	// State 1 means deletion has begun. A handler that resets it to 0 cancels: predelete then
	// returns false and class_name_ref is kept.
	deletion_state = 1;
	notify_class_chain(NOTIFICATION_PREDELETE, true);
	if (script_instance) {
		script_instance->notification(NOTIFICATION_PREDELETE);
	}
	if (deletion_state != 0) {
		class_name_ref = nullptr;
	}
	return deletion_state != 0;
}

Object::Object() {
	for (int i = 0; i < MAX_SCRIPT_INSTANCE_BINDINGS; i++) {
		language_bindings[i] = nullptr;
	}
	instance_id = ObjectDB::add_instance(this);
}

Object::~Object() {
	// Emissions still running from this object must not touch it again.
	for (EmissionGuard *guard = emission_guards; guard; guard = guard->outer) {
		guard->source_alive = false;
	}
	emission_guards = nullptr;

	if (script_instance) {
		memdelete(script_instance);
		script_instance = nullptr;
	}

	if (emitting) {
		// script_instance is already gone, so the text takes the built-in "[class:id]" form, and
		// instance_id is still set at this point.
		const String text = "Object " + Object::to_string() + " was freed or unreferenced while a signal is being emitted from it. Try connecting to the signal using 'CONNECT_DEFERRED' flag, or use queue_free() to free the object (if this object is a Node) to avoid this error and potential crashes.";
		report_error("~Object", "core/object.cpp", __LINE__, text.to_narrow().char_ptr());
	}

	_release_connections();

	// Must come before instance_id is cleared, since remove_instance erases by that id.
	ObjectDB::remove_instance(this);
	instance_id = 0;
	deletion_state = 2;

	// With no bindings, or after the script languages have finished, the scan is skipped.
	if (binding_count.get() > 0 && !ScriptServer::are_languages_finished()) {
		for (int i = 0; i < MAX_SCRIPT_INSTANCE_BINDINGS; i++) {
			if (!language_bindings[i]) {
				continue;
			}
			ScriptLanguage *language = ScriptServer::get_language(i);
			if (language) {
				language->free_instance_binding_data(language_bindings[i]);
			}
			language_bindings[i] = nullptr;
		}
	}
}

void postinitialize_handler(Object *p_object) {
	p_object->postinitialize();
}

bool predelete_handler(Object *p_object) {
	return p_object->predelete();
}

void delete_object(Object *p_object) {
	ERR_FAIL_NULL(p_object);
	memdelete(p_object);
}

// ObjectDB

ObjectID ObjectDB::add_instance(Object *p_object) {
	RWLockWrite lock(registry_lock);
	// The id is drawn under the write lock, so two threads creating objects cannot get the same
	// one.
	const ObjectID id = ++last_instance_id;
	instances.set(id, p_object);
	live_objects.set(p_object, id);
	return id;
}

void ObjectDB::remove_instance(Object *p_object) {
	RWLockWrite lock(registry_lock);
	instances.erase(p_object->instance_id);
	live_objects.erase(p_object);
}

Object *ObjectDB::get_instance(ObjectID p_id) {
	// 0 means no instance, so it is answered without taking the lock.
	if (p_id == 0) {
		return nullptr;
	}
	RWLockRead lock(registry_lock);
	Object *const *object = instances.getptr(p_id);
	// The lock covers the lookup only; the caller must know that the object outlives its use of
	// the pointer.
	return object ? *object : nullptr;
}

bool ObjectDB::instance_validate(const Object *p_object) {
	RWLockRead lock(registry_lock);
	return live_objects.has(p_object);
}

int ObjectDB::get_object_count() {
	RWLockRead lock(registry_lock);
	return instances.size();
}

void ObjectDB::debug_objects(DebugFunc p_func, void *p_userdata) {
	RWLockRead lock(registry_lock);
	const ObjectID *key = nullptr;
	while ((key = instances.next(key))) {
		// p_func runs under the read lock, so it must not create or delete objects, which need the
		// write lock.
		p_func(*instances.getptr(*key), p_userdata);
	}
}

void ObjectDB::cleanup() {
	RWLockWrite lock(registry_lock);
	// Entries left at this point belong to objects not yet destroyed. They are reported and
	// dropped from the maps, not freed.
	if (!instances.empty()) {
		report_error("cleanup", "core/object.cpp", __LINE__, "ObjectDB instances leaked at exit (run with --verbose for details).", "", ERROR_KIND_WARNING);
		if (OS::get_singleton() && OS::get_singleton()->is_stdout_verbose()) {
			// The native binders, so a leaked object's script is never asked.
			MethodBind *node_get_name = ClassDB::get_method("Node", "get_name");
			MethodBind *resource_get_path = ClassDB::get_method("Resource", "get_path");
			const ObjectID *id = nullptr;
			while ((id = instances.next(id))) {
				Object *object = instances[*id];
				String extra;
				Variant::CallError error;
				if (node_get_name && object->is_class("Node")) {
					extra = " - Node name: " + String(node_get_name->call(object, nullptr, 0, error));
				}
				if (resource_get_path && object->is_class("Resource")) {
					extra = " - Resource path: " + String(resource_get_path->call(object, nullptr, 0, error));
				}
				print_text_line("Leaked instance: " + object->get_class() + ":" + String::from_uint(*id) + extra);
			}
			print_text_line("Hint: Leaked instances typically happen when nodes are removed from the scene tree (with `remove_child()`) but not freed (with `free()` or `queue_free()`).");
		}
	}
	instances.clear();
	live_objects.clear();
}

// Deferred calls and sets.

void Object::call_deferred(const StringName &p_method, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5) {
	MessageQueue *queue = MessageQueue::get_singleton();
	// Without a queue the call is reported and dropped, not run at once.
	ERR_FAIL_NULL(queue);
	queue->push_call(this, p_method, p_arg1, p_arg2, p_arg3, p_arg4, p_arg5);
}

Variant Object::call_deferred_bind(const Variant **p_args, int p_arg_count, Variant::CallError &r_error) {
	if (p_arg_count < 1) {
		r_error.error = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
		r_error.argument = 0;
		return Variant();
	}
	if (p_args[0]->get_type() != Variant::STRING) {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
		r_error.argument = 0;
		r_error.expected = Variant::STRING;
		return Variant();
	}
	// OK here means just that the name is a String; whether the method exists is not checked
	// before queueing.
	r_error.error = Variant::CallError::CALL_OK;

	MessageQueue *queue = MessageQueue::get_singleton();
	ERR_FAIL_NULL_V(queue, Variant());
	StringName method = *p_args[0];
	// The id goes into the queue rather than the pointer, since the object may be deleted before
	// the call runs. p_args[0], the name, is left out of the arguments.
	queue->push_call(get_instance_id(), method, &p_args[1], p_arg_count - 1, true);
	return Variant();
}

void Object::set_deferred(const StringName &p_property, const Variant &p_value) {
	MessageQueue *queue = MessageQueue::get_singleton();
	ERR_FAIL_NULL(queue);
	// Queued by id as well, so no pointer to the object is handed over.
	queue->push_set(get_instance_id(), p_property, p_value);
}
