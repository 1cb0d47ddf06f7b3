#pragma once

// The root of every engine class, and the registry of live objects.
//
//     class Player : public Object {
//         OVCLASS(Player, Object);
//     protected:
//         void _notification(int p_what);
//     };
//     Player *player = memnew(Player);      // registered, post-initialised
//     ObjectID id = player->get_instance_id();
//     memdelete(player);                    // pre-delete step, then freed
//     ObjectDB::get_instance(id);           // null: ids are never reused

#include "core/array.h"
#include "core/dictionary.h"
#include "core/hash_map.h"
#include "core/list.h"
#include "core/method_bind.h"
#include "core/os/memory.h"
#include "core/os/rw_lock.h"
#include "core/ref_ptr.h"
#include "core/safe_refcount.h"
#include "core/set.h"
#include "core/string_name.h"
#include "core/ustring.h"
#include "core/variant.h"
#include "core/vmap.h"

typedef uint64_t ObjectID;

class ScriptInstance;

// How editors and serialisers should treat a property's value.
enum PropertyHint {
	PROPERTY_HINT_NONE = 0,
	PROPERTY_HINT_RANGE = 1,
	PROPERTY_HINT_EXP_RANGE = 2,
	PROPERTY_HINT_ENUM = 3,
	PROPERTY_HINT_EXP_EASING = 4,
	PROPERTY_HINT_LENGTH = 5,
	PROPERTY_HINT_KEY_ACCEL = 7,
	PROPERTY_HINT_FLAGS = 8,
	PROPERTY_HINT_LAYERS_2D_RENDER = 9,
	PROPERTY_HINT_LAYERS_2D_PHYSICS = 10,
	PROPERTY_HINT_LAYERS_3D_RENDER = 11,
	PROPERTY_HINT_LAYERS_3D_PHYSICS = 12,
	PROPERTY_HINT_FILE = 13,
	PROPERTY_HINT_DIR = 14,
	PROPERTY_HINT_GLOBAL_FILE = 15,
	PROPERTY_HINT_GLOBAL_DIR = 16,
	PROPERTY_HINT_RESOURCE_TYPE = 17,
	PROPERTY_HINT_MULTILINE_TEXT = 18,
	PROPERTY_HINT_PLACEHOLDER_TEXT = 19,
	PROPERTY_HINT_COLOR_NO_ALPHA = 20,
	PROPERTY_HINT_IMAGE_COMPRESS_LOSSY = 21,
	PROPERTY_HINT_IMAGE_COMPRESS_LOSSLESS = 22,
	PROPERTY_HINT_CLASS_NAME = 24,
	PROPERTY_HINT_NODE_PATH_IN_SCENE = 25,
	PROPERTY_HINT_FUNCTION_OF_BASIC_TYPE = 26,
	PROPERTY_HINT_FUNCTION_OF_CLASS = 27,
	PROPERTY_HINT_FUNCTION_OF_OBJECT = 28,
	PROPERTY_HINT_FUNCTION_OF_SCRIPT = 29,
	PROPERTY_HINT_MEMBER_OF_BASIC_TYPE = 30,
	PROPERTY_HINT_MEMBER_OF_CLASS = 31,
	PROPERTY_HINT_MEMBER_OF_SCRIPT = 33,
};

// Bits saying where a property is used.
enum PropertyUsageFlags {
	PROPERTY_USAGE_STORAGE = 1,
	PROPERTY_USAGE_EDITOR = 2,
	PROPERTY_USAGE_NETWORK = 4,
	PROPERTY_USAGE_EDITOR_HELPER = 8,
	PROPERTY_USAGE_CHECKABLE = 16,
	PROPERTY_USAGE_CHECKED = 32,
	PROPERTY_USAGE_INTERNATIONALIZED = 64,
	PROPERTY_USAGE_GROUP = 128,
	PROPERTY_USAGE_CATEGORY = 256,
	PROPERTY_USAGE_NO_INSTANCE_STATE = 2048,
	PROPERTY_USAGE_RESTART_IF_CHANGED = 4096,
	PROPERTY_USAGE_SCRIPT_VARIABLE = 8192,
	PROPERTY_USAGE_SAVE_IF_NULL = 16384,
	PROPERTY_USAGE_NIL_IS_VARIANT = 524288,
	PROPERTY_USAGE_INTERNAL = 1048576,
	PROPERTY_USAGE_DUPLICATE_SUBRESOURCE = 2097152,
	PROPERTY_USAGE_DEFAULT = PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_EDITOR | PROPERTY_USAGE_NETWORK,
	PROPERTY_USAGE_DEFAULT_INTL = PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_INTERNATIONALIZED,
	PROPERTY_USAGE_NOEDITOR = PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_NETWORK,
};

// The description of one property.
struct PropertyInfo {
	Variant::Type type = Variant::NIL;
	String name;
	StringName class_name;
	PropertyHint hint = PROPERTY_HINT_NONE;
	String hint_string;
	uint32_t usage = PROPERTY_USAGE_DEFAULT;

	PropertyInfo() {}
	PropertyInfo(Variant::Type p_type, const String &p_name, PropertyHint p_hint = PROPERTY_HINT_NONE, const String &p_hint_string = String(), uint32_t p_usage = PROPERTY_USAGE_DEFAULT, const StringName &p_class_name = StringName()) :
			type(p_type), name(p_name), class_name(p_class_name), hint(p_hint), hint_string(p_hint_string), usage(p_usage) {}

	bool operator==(const PropertyInfo &p_info) const {
		return type == p_info.type && name == p_info.name && class_name == p_info.class_name && hint == p_info.hint && hint_string == p_info.hint_string && usage == p_info.usage;
	}
};

// The description of a method or a signal.
struct MethodDescriptor {
	String name;
	PropertyInfo return_value;
	uint32_t flags = METHOD_FLAGS_DEFAULT;
	int id = 0;
	List<PropertyInfo> arguments;
	// In the order of the arguments they belong to.
	Vector<Variant> default_arguments;

	MethodDescriptor() {}
	explicit MethodDescriptor(const String &p_name) :
			name(p_name) {}
	MethodDescriptor(const String &p_name, const PropertyInfo &p_arg1) :
			name(p_name) { arguments.push_back(p_arg1); }
	MethodDescriptor(const String &p_name, const PropertyInfo &p_arg1, const PropertyInfo &p_arg2) :
			name(p_name) {
		arguments.push_back(p_arg1);
		arguments.push_back(p_arg2);
	}
	MethodDescriptor(const String &p_name, const PropertyInfo &p_arg1, const PropertyInfo &p_arg2, const PropertyInfo &p_arg3) :
			name(p_name) {
		arguments.push_back(p_arg1);
		arguments.push_back(p_arg2);
		arguments.push_back(p_arg3);
	}
	MethodDescriptor(const String &p_name, const PropertyInfo &p_arg1, const PropertyInfo &p_arg2, const PropertyInfo &p_arg3, const PropertyInfo &p_arg4) :
			name(p_name) {
		arguments.push_back(p_arg1);
		arguments.push_back(p_arg2);
		arguments.push_back(p_arg3);
		arguments.push_back(p_arg4);
	}
	MethodDescriptor(Variant::Type p_return_type, const String &p_name) :
			name(p_name) { return_value.type = p_return_type; }
	MethodDescriptor(Variant::Type p_return_type, const String &p_name, const PropertyInfo &p_arg1) :
			name(p_name) {
		return_value.type = p_return_type;
		arguments.push_back(p_arg1);
	}
	MethodDescriptor(Variant::Type p_return_type, const String &p_name, const PropertyInfo &p_arg1, const PropertyInfo &p_arg2) :
			name(p_name) {
		return_value.type = p_return_type;
		arguments.push_back(p_arg1);
		arguments.push_back(p_arg2);
	}

	operator Dictionary() const;
	static MethodDescriptor from_dict(const Dictionary &p_dict);
};

class Object;

// One connection of a signal to a method of a target object. The source
// keeps it in the signal's slot and the target a copy among its incoming
// connections.
struct Connection {
	Object *source = nullptr;
	StringName signal;
	Object *target = nullptr;
	StringName method;
	uint32_t flags = 0;
	// Appended after the emission's arguments.
	Vector<Variant> binds;

	// Orders by source, signal, target and method, each by identity.
	bool operator<(const Connection &p_connection) const;
};

// Declares a class to the object model: its name, its parent and the chain
// operations every class carries (class identity, one-time registration,
// property list, property hooks and notification chain). Optional hooks of
// the class, each found by name: `static void register_bindings()`,
// `void _notification(int)`, `bool _set(const StringName &, const Variant &)`,
// `bool _get(const StringName &, Variant &) const` and
// `void _get_property_list(List<PropertyInfo> *) const`.
#define OVCLASS(m_class, m_inherits)                                                                                                                         \
private:                                                                                                                                                     \
	friend class ClassDB;                                                                                                                                    \
	inline static bool class_initialized = false;                                                                                                            \
	inline static char class_marker = 0;                                                                                                                     \
	mutable StringName class_name_cache;                                                                                                                     \
                                                                                                                                                             \
public:                                                                                                                                                      \
	typedef m_class self_type;                                                                                                                               \
	typedef m_inherits parent_type;                                                                                                                          \
	static const char *get_class_static() {                                                                                                                  \
		return #m_class;                                                                                                                                     \
	}                                                                                                                                                        \
	static const char *get_parent_class_static() {                                                                                                           \
		return m_inherits::get_class_static();                                                                                                               \
	}                                                                                                                                                        \
	static const void *get_class_marker_static() {                                                                                                           \
		return &class_marker;                                                                                                                                \
	}                                                                                                                                                        \
	String get_class() const override {                                                                                                                      \
		return String(#m_class);                                                                                                                             \
	}                                                                                                                                                        \
	bool is_class(const String &p_class) const override {                                                                                                    \
		return (p_class == #m_class) ? true : m_inherits::is_class(p_class);                                                                                 \
	}                                                                                                                                                        \
	bool is_class_marker(const void *p_marker) const override {                                                                                              \
		return (p_marker == &class_marker) ? true : m_inherits::is_class_marker(p_marker);                                                                   \
	}                                                                                                                                                        \
	static void init_class_once() {                                                                                                                          \
		if (class_initialized) {                                                                                                                             \
			return;                                                                                                                                          \
		}                                                                                                                                                    \
		m_inherits::init_class_once();                                                                                                                       \
		_register_class_record(StringName(StringName::StaticText{ #m_class }),                                                                               \
				StringName(StringName::StaticText{ m_inherits::get_class_static() }));                                                                       \
		if (m_class::_get_register_bindings() != m_inherits::_get_register_bindings()) {                                                                     \
			m_class::register_bindings();                                                                                                                    \
		}                                                                                                                                                    \
		class_initialized = true;                                                                                                                            \
	}                                                                                                                                                        \
                                                                                                                                                             \
protected:                                                                                                                                                   \
	static void (*_get_register_bindings())() {                                                                                                              \
		return &m_class::register_bindings;                                                                                                                  \
	}                                                                                                                                                        \
	static void (m_class::*_get_notification_handler())(int) {                                                                                               \
		return &m_class::_notification;                                                                                                                      \
	}                                                                                                                                                        \
	static bool (m_class::*_get_set_handler())(const StringName &, const Variant &) {                                                                        \
		return &m_class::_set;                                                                                                                               \
	}                                                                                                                                                        \
	static bool (m_class::*_get_get_handler())(const StringName &, Variant &) const {                                                                        \
		return &m_class::_get;                                                                                                                               \
	}                                                                                                                                                        \
	static void (m_class::*_get_property_list_handler())(List<PropertyInfo> *) const {                                                                       \
		return &m_class::_get_property_list;                                                                                                                 \
	}                                                                                                                                                        \
	void initialize_class_chain() override {                                                                                                                 \
		m_class::init_class_once();                                                                                                                          \
	}                                                                                                                                                        \
	const StringName *cached_class_name() const override {                                                                                                   \
		if (class_name_cache.empty()) {                                                                                                                      \
			class_name_cache = StringName(StringName::StaticText{ #m_class });                                                                               \
		}                                                                                                                                                    \
		return &class_name_cache;                                                                                                                            \
	}                                                                                                                                                        \
	bool set_in_class_chain(const StringName &p_name, const Variant &p_value) override {                                                                     \
		if (m_inherits::set_in_class_chain(p_name, p_value)) {                                                                                               \
			return true;                                                                                                                                     \
		}                                                                                                                                                    \
		if (m_class::_get_set_handler() != static_cast<bool (m_class::*)(const StringName &, const Variant &)>(m_inherits::_get_set_handler())) {            \
			return m_class::_set(p_name, p_value);                                                                                                           \
		}                                                                                                                                                    \
		return false;                                                                                                                                        \
	}                                                                                                                                                        \
	bool get_in_class_chain(const StringName &p_name, Variant &r_value) const override {                                                                     \
		if (m_class::_get_get_handler() != static_cast<bool (m_class::*)(const StringName &, Variant &) const>(m_inherits::_get_get_handler())) {            \
			if (m_class::_get(p_name, r_value)) {                                                                                                            \
				return true;                                                                                                                                 \
			}                                                                                                                                                \
		}                                                                                                                                                    \
		return m_inherits::get_in_class_chain(p_name, r_value);                                                                                              \
	}                                                                                                                                                        \
	void list_class_chain_properties(List<PropertyInfo> *p_list, bool p_reversed) const override {                                                           \
		if (!p_reversed) {                                                                                                                                   \
			m_inherits::list_class_chain_properties(p_list, p_reversed);                                                                                     \
		}                                                                                                                                                    \
		p_list->push_back(PropertyInfo(Variant::NIL, #m_class, PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_CATEGORY));                                      \
		_list_class_properties(StringName(StringName::StaticText{ #m_class }), p_list, this);                                                                \
		if (m_class::_get_property_list_handler() != static_cast<void (m_class::*)(List<PropertyInfo> *) const>(m_inherits::_get_property_list_handler())) { \
			m_class::_get_property_list(p_list);                                                                                                             \
		}                                                                                                                                                    \
		if (p_reversed) {                                                                                                                                    \
			m_inherits::list_class_chain_properties(p_list, p_reversed);                                                                                     \
		}                                                                                                                                                    \
	}                                                                                                                                                        \
	void notify_class_chain(int p_what, bool p_reversed) override {                                                                                          \
		if (!p_reversed) {                                                                                                                                   \
			m_inherits::notify_class_chain(p_what, p_reversed);                                                                                              \
		}                                                                                                                                                    \
		if (m_class::_get_notification_handler() != static_cast<void (m_class::*)(int)>(m_inherits::_get_notification_handler())) {                          \
			m_class::_notification(p_what);                                                                                                                  \
		}                                                                                                                                                    \
		if (p_reversed) {                                                                                                                                    \
			m_inherits::notify_class_chain(p_what, p_reversed);                                                                                              \
		}                                                                                                                                                    \
	}                                                                                                                                                        \
                                                                                                                                                             \
private:

class Object {
public:
	enum {
		NOTIFICATION_POSTINITIALIZE = 0,
		NOTIFICATION_PREDELETE = 1,
	};

	enum ConnectFlags {
		// The emission queues the call on the message queue.
		CONNECT_DEFERRED = 1,
		// Kept by scene packing and duplication; emission ignores it.
		CONNECT_PERSIST = 2,
		// Disconnected after the emission that called it.
		CONNECT_ONESHOT = 4,
		// A repeated connect counts up; each disconnect counts down.
		CONNECT_REFERENCE_COUNTED = 8,
	};

	// One slot per script-language index.
	static constexpr int MAX_SCRIPT_INSTANCE_BINDINGS = 8;

private:
	friend class ObjectDB;
	friend bool predelete_handler(Object *p_object);
	friend void postinitialize_handler(Object *p_object);

	inline static bool class_initialized = false;
	inline static char class_marker = 0;

	// A connected target method: slots sort by target id, then by the
	// identity of the method name, so lookups are a bisection.
	struct SignalTarget {
		ObjectID id = 0;
		StringName method;

		SignalTarget() {}
		SignalTarget(ObjectID p_id, const StringName &p_method) :
				id(p_id), method(p_method) {}
		_FORCE_INLINE_ bool operator<(const SignalTarget &p_target) const {
			return id == p_target.id ? method < p_target.method : id < p_target.id;
		}
	};

	struct SignalSlot {
		// 1 for a new reference-counted connection, else 0.
		int reference_count = 0;
		Connection connection;
		// The target's copy among its incoming connections.
		List<Connection>::Element *incoming_element = nullptr;
	};

	struct SignalRecord {
		// A user signal's description; the name is empty for a signal the
		// class or the script declares.
		MethodDescriptor user;
		VMap<SignalTarget, SignalSlot> slot_map;
	};

	// One running emission; the destructor marks every one of its object, so
	// an emission whose source was freed by a called method stops without
	// touching the freed object again.
	struct EmissionGuard {
		bool source_alive = true;
		EmissionGuard *outer = nullptr;
	};

	HashMap<StringName, SignalRecord> signal_map;
	// Incoming connections: a copy of every connection targeting this object.
	List<Connection> connections;
	bool block_signals = false;
	// 1 from the pre-delete step until a handler vetoes by writing 0; 2 once
	// the destructor has left the registry.
	int32_t deletion_state = 0;
	Set<Object *> change_receivers;
	ObjectID instance_id = 0;
	bool can_translate = true;
	bool emitting = false;
	ScriptInstance *script_instance = nullptr;
	RefPtr script;
	Dictionary metadata;
	mutable StringName class_name_cache;
	const StringName *class_name_ref = nullptr;
	SafeRefCount binding_count;
	void *language_bindings[MAX_SCRIPT_INSTANCE_BINDINGS];
	bool queued_for_deletion = false;
	// The emissions running from this object, innermost first.
	EmissionGuard *emission_guards = nullptr;

	Object(const Object &) = delete;
	Object &operator=(const Object &) = delete;

	void postinitialize();
	bool predelete();

	// Whether the class database or the attached script declares the signal.
	bool _is_declared_signal(const StringName &p_signal) const;
	// Destruction's part: drops outgoing connections from the targets and
	// incoming ones from their sources.
	void _release_connections();

protected:
	// The base hooks: a class whose chain declares none of a kind skips it.
	// Object's own registration is its script-facing interface.
	static void register_bindings();
	void _notification(int) {}
	bool _set(const StringName &, const Variant &) { return false; }
	bool _get(const StringName &, Variant &) const { return false; }
	void _get_property_list(List<PropertyInfo> *) const {}

	static void (*_get_register_bindings())() { return &Object::register_bindings; }
	static void (Object::*_get_notification_handler())(int) { return &Object::_notification; }
	static bool (Object::*_get_set_handler())(const StringName &, const Variant &) { return &Object::_set; }
	static bool (Object::*_get_get_handler())(const StringName &, Variant &) const { return &Object::_get; }
	static void (Object::*_get_property_list_handler())(List<PropertyInfo> *) const { return &Object::_get_property_list; }

	// The class database's side of the class declaration.
	static void _register_class_record(const StringName &p_class, const StringName &p_inherits);
	static void _list_class_properties(const StringName &p_class, List<PropertyInfo> *p_list, const Object *p_validator);

	virtual void initialize_class_chain() { Object::init_class_once(); }
	virtual bool set_in_class_chain(const StringName &, const Variant &) { return false; }
	virtual bool get_in_class_chain(const StringName &, Variant &) const { return false; }
	virtual void list_class_chain_properties(List<PropertyInfo> *, bool) const {}
	virtual void notify_class_chain(int, bool) {}
	// Called by watched objects through change_receivers, with the name of
	// the property that changed.
	virtual void changed_callback(Object *p_changed, const char *p_property) {
		(void)p_changed;
		(void)p_property;
	}
	virtual const StringName *cached_class_name() const;

public:
	typedef Object self_type;

	static const char *get_class_static() { return "Object"; }
	static const char *get_parent_class_static() { return ""; }
	static const void *get_class_marker_static() { return &class_marker; }
	static void init_class_once();

	// Adjusts a property description before it is listed.
	virtual void validate_property(PropertyInfo &p_property) const { (void)p_property; }
	virtual String get_class() const { return "Object"; }
	// The class name written to saved files.
	virtual String class_name_for_saving() const { return get_class(); }
	virtual bool is_class(const String &p_class) const { return p_class == "Object"; }
	// The fast type test: whether the marker is this class's or an ancestor's.
	virtual bool is_class_marker(const void *p_marker) const { return p_marker == &class_marker; }

	// Runs the method by name: the script's first, then the class database's
	// binder. "free" deletes the object.
	virtual Variant call(const StringName &p_method, const Variant **p_args, int p_arg_count, Variant::CallError &r_error);
	// Runs the method on the script and on the class alike, results dropped.
	virtual void call_all_levels(const StringName &p_method, const Variant **p_args, int p_arg_count);
	// As call_all_levels, the class first and then the script.
	virtual void call_all_levels_reversed(const StringName &p_method, const Variant **p_args, int p_arg_count);
	// "[Class:id]", unless the script gives its own text.
	virtual String to_string();
	// Keyed access by a non-text key; the base knows no keys.
	virtual Variant get_keyed(const Variant &p_key, bool *r_valid = nullptr) const;
	virtual void set_keyed(const Variant &p_key, const Variant &p_value, bool *r_valid = nullptr);
	virtual void list_translatable_texts(List<String> *p_texts) const;
	// Completion options for an argument of a method, for editors.
	virtual void list_argument_options(const StringName &p_method, int p_argument, List<String> *r_options) const;

	_FORCE_INLINE_ ObjectID get_instance_id() const { return instance_id; }
	_FORCE_INLINE_ StringName get_class_name() const { return get_class_name_ref(); }
	// The same name without taking a reference to it.
	_FORCE_INLINE_ const StringName &get_class_name_ref() const {
		return class_name_ref ? *class_name_ref : *cached_class_name();
	}

	// Fixed-argument forms: only the arguments before the first NIL are
	// passed.
	Variant call(const StringName &p_method, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant());
	void call_all_levels(const StringName &p_method, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant());
	// Calls with the array's elements as arguments; a failed call is reported
	// and gives NIL.
	Variant callv(const StringName &p_method, const Array &p_args);
	// The script form "call": the method name first, then its arguments.
	Variant call_from_script(const Variant **p_args, int p_arg_count, Variant::CallError &r_error);
	bool has_method(const StringName &p_method) const;

	// Deferred work: queued on the message queue and run at its next flush,
	// if this object still exists then.
	// Passes the arguments before the first NIL; failures are not reported.
	void call_deferred(const StringName &p_method, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant());
	// The script form "call_deferred": the method name first, then its
	// arguments; a failure of the later call is reported.
	Variant call_deferred_bind(const Variant **p_args, int p_arg_count, Variant::CallError &r_error);
	void set_deferred(const StringName &p_property, const Variant &p_value);

	// Runs the class chain's handlers (base first, or most derived first when
	// reversed), then the script instance's.
	void notification(int p_what, bool p_reversed = false);

	// Property access by name: the script, the class database, "script",
	// "__meta__", the class levels' own hooks, then the keyed fallback.
	void set(const StringName &p_name, const Variant &p_value, bool *r_valid = nullptr);
	Variant get(const StringName &p_name, bool *r_valid = nullptr) const;
	// Access along a property path: the first name is a property of the
	// object, the others members of its value, written back level by level.
	void set_indexed(const Vector<StringName> &p_names, const Variant &p_value, bool *r_valid = nullptr);
	Variant get_indexed(const Vector<StringName> &p_names, bool *r_valid = nullptr) const;
	// The script forms "set" and "get".
	void set_from_script(const String &p_name, const Variant &p_value) { set(StringName(p_name), p_value); }
	Variant get_from_script(const String &p_name) const { return get(StringName(p_name)); }
	// The property list (not reversed) as property dictionaries.
	Array get_property_list_from_script() const;
	// The script forms, with "a/b:c:d" paths.
	void set_indexed_from_script(const NodePath &p_property, const Variant &p_value);
	Variant get_indexed_from_script(const NodePath &p_property) const;
	// Appends every property the object reports.
	void get_property_list(List<PropertyInfo> *p_list, bool p_reversed = false) const;

	// Named values any object can carry.
	void set_meta(const String &p_name, const Variant &p_value);
	Variant get_meta(const String &p_name) const;
	bool has_meta(const String &p_name) const;
	void remove_meta(const String &p_name);
	void get_meta_list(List<String> *p_list) const;
	PoolStringArray get_meta_list_from_script() const;

	// Attaches a script holder, replacing the script instance.
	void set_script(const RefPtr &p_script);
	// A new counted holder of the attached script; empty without one.
	RefPtr get_script() const { return script; }
	// Attaches a script instance (the object owns it) and holds its script.
	void set_script_instance(ScriptInstance *p_instance);
	ScriptInstance *get_script_instance() const { return script_instance; }

	void set_message_translation(bool p_enable) { can_translate = p_enable; }
	bool can_translate_messages() const { return can_translate; }
	// The message's translation when translation is on and a translation
	// server exists; else the message itself.
	StringName tr(const StringName &p_message) const;

	bool is_queued_for_deletion() const { return queued_for_deletion; }
	void set_queued_for_deletion(bool p_queued) { queued_for_deletion = p_queued; }
	bool is_blocking_signals() const { return block_signals; }
	void set_block_signals(bool p_block) { block_signals = p_block; }
	// No effect here; kept for the script interface.
	void property_list_changed_notify() {}

	// The receivers of this object's change notifications.
	void add_change_receptor(Object *p_receptor) { change_receivers.insert(p_receptor); }
	void remove_change_receptor(Object *p_receptor) { change_receivers.erase(p_receptor); }

	// Slots of the script languages' per-object data.
	uint32_t get_instance_binding_count() const { return binding_count.get(); }
	void *get_instance_binding(int p_language_index) const;
	// Sets the slot of a language that had none, counting it.
	void set_instance_binding(int p_language_index, void *p_data);

	// Signals. A signal exists when the class database or the attached
	// script declares it, or when it was added to this object as a user
	// signal.
	void add_user_signal(const MethodDescriptor &p_signal);
	// Calls every connected method with the arguments followed by the
	// connection's binds, in target-id order over a snapshot of the
	// connections; deferred ones go through the message queue.
	Error emit_signal(const StringName &p_name, const Variant **p_args, int p_arg_count);
	// Passes the arguments before the first NIL.
	Error emit_signal(const StringName &p_name, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant());
	Error connect(const StringName &p_signal, Object *p_to_object, const StringName &p_to_method, const Vector<Variant> &p_binds = Vector<Variant>(), uint32_t p_flags = 0);
	void disconnect(const StringName &p_signal, Object *p_to_object, const StringName &p_to_method);
	// Without force, a reference-counted connection loses one count and goes
	// with its last.
	void _disconnect(const StringName &p_signal, Object *p_to_object, const StringName &p_to_method, bool p_force = false);
	bool is_connected(const StringName &p_signal, Object *p_to_object, const StringName &p_to_method) const;
	bool has_signal(const StringName &p_name) const;
	// Whether the signal was added to this object with add_user_signal.
	bool has_user_signal(const StringName &p_name) const;
	// The script's signals, the class chain's, then the user signals.
	void get_signal_list(List<MethodDescriptor> *p_signals) const;
	// The connections of one signal of this object, in slot order.
	void get_signal_connection_list(const StringName &p_signal, List<Connection> *p_connections) const;
	// Every connection of every signal of this object.
	void get_all_signal_connections(List<Connection> *p_connections) const;
	// The connections whose target is this object.
	void get_incoming_connections(List<Connection> *p_connections) const;

	// The script forms.
	Variant _emit_signal(const Variant **p_args, int p_arg_count, Variant::CallError &r_error);
	void add_user_signal_from_script(const String &p_name, const Array &p_arguments = Array());
	Array get_signal_connection_list_from_script(const String &p_signal) const;
	Array get_incoming_connections_from_script() const;
	Array get_signal_list_from_script() const;
	Array get_method_list_from_script() const;

	// Lets a pre-delete handler keep the object alive.
	void cancel_delete() { deletion_state = 0; }
	bool is_deletion_pending() const { return deletion_state == 1; }

	Object();
	virtual ~Object();
};

// Hooks of memnew and memdelete for the object model.
void postinitialize_handler(Object *p_object);
bool predelete_handler(Object *p_object);

// Destroys an engine object: the pre-delete step may veto; otherwise the
// destructor runs and the memory goes back to the allocator.
void delete_object(Object *p_object);

// The registry of live objects: ids to objects, and the live-pointer test.
class ObjectDB {
	friend class Object;

	struct IdHasher {
		static _FORCE_INLINE_ uint32_t hash(ObjectID p_id) { return hash_one_uint64(p_id); }
		static _FORCE_INLINE_ uint32_t hash(const Object *p_object) {
			return hash_one_uint64(uint64_t(reinterpret_cast<uintptr_t>(p_object)));
		}
	};

	static ObjectID last_instance_id;
	// Short chains: lookups by id are on the path of every deferred call and
	// signal to a vanished target.
	static HashMap<ObjectID, Object *, IdHasher, HashMapComparatorDefault<ObjectID>, 3, 2> instances;
	static HashMap<const Object *, ObjectID, IdHasher, HashMapComparatorDefault<const Object *>, 3, 2> live_objects;
	static ReadWriteLock registry_lock;

	static ObjectID add_instance(Object *p_object);
	static void remove_instance(Object *p_object);

public:
	// The live object with the id, or null (always for 0).
	static Object *get_instance(ObjectID p_id);
	// Whether the pointer is a registered live object; the object itself is
	// not touched.
	static bool instance_validate(const Object *p_object);
	static int get_object_count();
	// Calls the function for every live object under the registry's read
	// lock; the function must not create or delete objects.
	typedef void (*DebugFunc)(Object *p_object, void *p_userdata);
	static void debug_objects(DebugFunc p_func, void *p_userdata);

	// Reports the objects still alive at exit and empties the registry.
	static void cleanup();
};

// Checked down-cast through the class markers: null when the object is not a T.
template <class T>
T *object_cast(Object *p_object) {
	if (!p_object || !p_object->is_class_marker(T::get_class_marker_static())) {
		return nullptr;
	}
	return static_cast<T *>(p_object);
}

template <class T>
const T *object_cast(const Object *p_object) {
	if (!p_object || !p_object->is_class_marker(T::get_class_marker_static())) {
		return nullptr;
	}
	return static_cast<const T *>(p_object);
}
