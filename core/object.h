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

#include "core/hash_map.h"
#include "core/list.h"
#include "core/os/memory.h"
#include "core/os/rw_lock.h"
#include "core/ref_ptr.h"
#include "core/safe_refcount.h"
#include "core/set.h"
#include "core/string_name.h"
#include "core/ustring.h"

typedef uint64_t ObjectID;

class ScriptInstance;
struct PropertyInfo;

// Declares a class to the object model: its name, its parent and the chain
// operations every class carries (class identity, one-time initialisation,
// notification chain). Optional hooks of the class: a `_notification(int)`
// handler.
#define OVCLASS(m_class, m_inherits)                                                                                                \
private:                                                                                                                            \
	friend class ClassDB;                                                                                                           \
	inline static bool class_initialized = false;                                                                                   \
	inline static char class_marker = 0;                                                                                            \
	mutable StringName class_name_cache;                                                                                            \
                                                                                                                                    \
public:                                                                                                                             \
	typedef m_class self_type;                                                                                                      \
	typedef m_inherits parent_type;                                                                                                 \
	static const char *get_class_static() {                                                                                         \
		return #m_class;                                                                                                            \
	}                                                                                                                               \
	static const char *get_parent_class_static() {                                                                                  \
		return m_inherits::get_class_static();                                                                                      \
	}                                                                                                                               \
	static const void *get_class_marker_static() {                                                                                  \
		return &class_marker;                                                                                                       \
	}                                                                                                                               \
	String get_class() const override {                                                                                             \
		return String(#m_class);                                                                                                    \
	}                                                                                                                               \
	bool is_class(const String &p_class) const override {                                                                           \
		return (p_class == #m_class) ? true : m_inherits::is_class(p_class);                                                        \
	}                                                                                                                               \
	bool is_class_marker(const void *p_marker) const override {                                                                     \
		return (p_marker == &class_marker) ? true : m_inherits::is_class_marker(p_marker);                                          \
	}                                                                                                                               \
	static void init_class_once() {                                                                                                 \
		if (class_initialized) {                                                                                                    \
			return;                                                                                                                 \
		}                                                                                                                           \
		m_inherits::init_class_once();                                                                                              \
		class_initialized = true;                                                                                                   \
	}                                                                                                                               \
                                                                                                                                    \
protected:                                                                                                                          \
	static void (m_class::*_get_notification_handler())(int) {                                                                      \
		return &m_class::_notification;                                                                                             \
	}                                                                                                                               \
	void initialize_class_chain() override {                                                                                        \
		m_class::init_class_once();                                                                                                 \
	}                                                                                                                               \
	const StringName *cached_class_name() const override {                                                                          \
		if (class_name_cache.empty()) {                                                                                             \
			class_name_cache = StringName(StringName::StaticText{ #m_class });                                                      \
		}                                                                                                                           \
		return &class_name_cache;                                                                                                   \
	}                                                                                                                               \
	void notify_class_chain(int p_what, bool p_reversed) override {                                                                 \
		if (!p_reversed) {                                                                                                          \
			m_inherits::notify_class_chain(p_what, p_reversed);                                                                     \
		}                                                                                                                           \
		if (m_class::_get_notification_handler() != static_cast<void (m_class::*)(int)>(m_inherits::_get_notification_handler())) { \
			m_class::_notification(p_what);                                                                                         \
		}                                                                                                                           \
		if (p_reversed) {                                                                                                           \
			m_inherits::notify_class_chain(p_what, p_reversed);                                                                     \
		}                                                                                                                           \
	}                                                                                                                               \
                                                                                                                                    \
private:

class Object {
public:
	enum {
		NOTIFICATION_POSTINITIALIZE = 0,
		NOTIFICATION_PREDELETE = 1,
	};

	// One slot per script-language index.
	static constexpr int MAX_SCRIPT_INSTANCE_BINDINGS = 8;

private:
	friend class ObjectDB;
	friend class Reference;
	friend bool predelete_handler(Object *p_object);
	friend void postinitialize_handler(Object *p_object);

	inline static bool class_initialized = false;
	inline static char class_marker = 0;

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
	mutable StringName class_name_cache;
	const StringName *class_name_ref = nullptr;
	SafeRefCount binding_count;
	void *language_bindings[MAX_SCRIPT_INSTANCE_BINDINGS];
	bool queued_for_deletion = false;

	Object(const Object &) = delete;
	Object &operator=(const Object &) = delete;

	void postinitialize();
	bool predelete();

protected:
	static void (Object::*_get_notification_handler())(int) { return &Object::_notification; }
	// The empty handler: a class whose chain declares none skips the call.
	void _notification(int) {}

	virtual void initialize_class_chain() { Object::init_class_once(); }
	virtual void notify_class_chain(int, bool) {}
	// Called by watched objects through change_receivers.
	virtual void changed_callback(Object *p_changed) { (void)p_changed; }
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
	// "[Class:id]", unless the script gives its own text.
	virtual String to_string();
	virtual void list_translatable_texts(List<String> *p_texts) const;
	// Completion options for an argument of a method, for editors.
	virtual void list_argument_options(const StringName &p_method, int p_argument, List<String> *r_options) const;

	_FORCE_INLINE_ ObjectID get_instance_id() const { return instance_id; }
	_FORCE_INLINE_ StringName get_class_name() const {
		return class_name_ref ? *class_name_ref : *cached_class_name();
	}

	// Runs the class chain's handlers (base first, or most derived first when
	// reversed), then the script instance's.
	void notification(int p_what, bool p_reversed = false);

	ScriptInstance *get_script_instance() const { return script_instance; }
	const RefPtr &get_script_ref() const { return script; }

	void set_message_translation(bool p_enable) { can_translate = p_enable; }
	bool can_translate_messages() const { return can_translate; }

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
	static HashMap<ObjectID, Object *, IdHasher> instances;
	static HashMap<const Object *, ObjectID, IdHasher> live_objects;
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
