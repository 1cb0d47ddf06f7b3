#pragma once

// Counted objects and their holders. A new Reference belongs to nobody until
// its first holder takes it over; the holder that drops the last count
// deletes it.
//
//     Ref<Image> image;
//     image.instance();            // memnew, first holder owns the count
//     Ref<Image> other = image;    // count 2
//     image.unref();               // count 1; `other` keeps it alive

#include "core/object.h"
#include "core/ref_ptr.h"
#include "core/safe_refcount.h"

class Reference : public Object {
	OVCLASS(Reference, Object);

	SafeRefCount refcount;
	SafeRefCount init_count;

protected:
	static void register_bindings();

public:
	// Whether the first holder has taken the object over.
	_FORCE_INLINE_ bool is_referenced() const { return init_count.get() != 1; }
	// Takes the first count of a fresh object, or one more of a held one;
	// false when the object is already at count 0.
	bool init_ref();
	// One more count; false when the count is already 0 (being deleted).
	bool reference();
	// One count less; true when the caller must delete the object now (count
	// 0 and neither the script nor a language vetoes).
	bool unreference();
	int get_reference_count() const { return int(refcount.get()); }

	Reference();
	~Reference();
};

template <class T>
class Ref {
	T *reference = nullptr;

	// Holds the other holder's object with one more count.
	void assign(const Ref &p_from) {
		if (p_from.reference == reference) {
			return;
		}
		unref();
		if (p_from.reference && p_from.reference->reference()) {
			reference = p_from.reference;
		}
	}

	// Takes a raw object as a holder does its first object.
	void ref_pointer(T *p_ref) {
		if (unlikely(!p_ref)) {
			report_error("ref_pointer", "./core/reference", __LINE__, "Condition \"!p_ref\" is true.");
			return;
		}
		if (p_ref->init_ref()) {
			reference = p_ref;
		}
	}

	// Holds the object as a T when it is one, with one more count.
	void assign_reference(Reference *p_object) {
		T *object = object_cast<T>(p_object);
		if (object == reference) {
			return;
		}
		unref();
		if (object && object->reference()) {
			reference = object;
		}
	}

public:
	_FORCE_INLINE_ bool operator==(const T *p_ptr) const { return reference == p_ptr; }
	_FORCE_INLINE_ bool operator!=(const T *p_ptr) const { return reference != p_ptr; }
	_FORCE_INLINE_ bool operator<(const Ref &p_r) const { return reference < p_r.reference; }
	_FORCE_INLINE_ bool operator==(const Ref &p_r) const { return reference == p_r.reference; }
	_FORCE_INLINE_ bool operator!=(const Ref &p_r) const { return reference != p_r.reference; }

	_FORCE_INLINE_ T *operator->() const { return reference; }
	_FORCE_INLINE_ T *operator*() const { return reference; }
	_FORCE_INLINE_ T *ptr() const { return reference; }

	_FORCE_INLINE_ bool is_valid() const { return reference != nullptr; }
	_FORCE_INLINE_ bool is_null() const { return reference == nullptr; }

	// An untyped holder of the same object, with its own count.
	RefPtr get_ref_ptr() const {
		RefPtr ref_ptr;
		if (reference) {
			ref_ptr = RefPtr(static_cast<Reference *>(reference));
		}
		return ref_ptr;
	}

	Ref &operator=(const Ref &p_from) {
		assign(p_from);
		return *this;
	}

	// Holds the other holder's object when it is a T; empty otherwise.
	template <class T_Other>
	Ref &operator=(const Ref<T_Other> &p_from) {
		assign_reference(static_cast<Reference *>(p_from.ptr()));
		return *this;
	}

	Ref &operator=(const RefPtr &p_from) {
		assign_reference(p_from.get());
		return *this;
	}

	// Empties the holder, then holds the other's object when it is a T.
	template <class T_Other>
	void cast_assign(const Ref<T_Other> &p_from) {
		unref();
		T *object = object_cast<T>(static_cast<Reference *>(p_from.ptr()));
		if (object && object->reference()) {
			reference = object;
		}
	}

	Ref(const Ref &p_from) { assign(p_from); }

	template <class T_Other>
	Ref(const Ref<T_Other> &p_from) {
		assign_reference(static_cast<Reference *>(p_from.ptr()));
	}

	explicit Ref(const RefPtr &p_from) { assign_reference(p_from.get()); }

	// The counted object of an object value, when it is a T; empty otherwise.
	Ref(const Variant &p_variant) {
		const RefPtr held = p_variant;
		assign_reference(held.get());
	}

	Ref &operator=(const Variant &p_variant) {
		const RefPtr held = p_variant;
		assign_reference(held.get());
		return *this;
	}

	// An object value holding the object and its own count; an empty holder
	// gives an object value with no object.
	operator Variant() const { return Variant(get_ref_ptr()); }

	// Takes a fresh object over; a null pointer gives an empty holder
	// without a report.
	Ref(T *p_reference) {
		if (p_reference) {
			ref_pointer(p_reference);
		}
	}

	// Releases the object (deleting it at its last count) and empties the
	// holder.
	void unref() {
		if (reference && reference->unreference()) {
			delete_object(reference);
		}
		reference = nullptr;
	}

	// Makes a new T and holds it.
	void instance() { ref(memnew(T)); }

	// Holds a fresh object, releasing the current one.
	void ref(T *p_object) {
		if (p_object == reference) {
			return;
		}
		unref();
		if (p_object) {
			ref_pointer(p_object);
		}
	}

	Ref() {}
	~Ref() { unref(); }
};

typedef Ref<Reference> REF;

// Names an object by its instance id without keeping it alive.
class WeakRef : public Reference {
	OVCLASS(WeakRef, Reference);

	ObjectID ref = 0;

protected:
	static void register_bindings();

public:
	// NIL once the object is gone (or was never set); the object itself
	// when it is not counted; otherwise an object value holding one more
	// count of it, empty when the object is already being deleted.
	Variant get_ref() const;
	void set_obj(Object *p_object);
	void set_ref(const REF &p_ref);

	WeakRef() {}
};
