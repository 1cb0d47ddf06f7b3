#pragma once

// The untyped counted holder of a Reference: what an object value and an
// object's script slot keep. A holder that is not empty owns one count.
//
//     RefPtr held = some_ref.get_ref_ptr();  // one more count
//     Reference *object = held.get();
//     held.unref();                           // deletes at the last count

#include "core/typedefs.h"

class Reference;

class RefPtr {
	Reference *reference = nullptr;

public:
	RefPtr() {}
	// Takes the object over like the first holder does (Reference::init_ref);
	// stays empty for null or an object that refuses.
	explicit RefPtr(Reference *p_reference);
	RefPtr(const RefPtr &p_other);
	RefPtr &operator=(const RefPtr &p_other);
	~RefPtr() { unref(); }

	_FORCE_INLINE_ bool is_null() const { return reference == nullptr; }
	_FORCE_INLINE_ Reference *get() const { return reference; }
	_FORCE_INLINE_ bool operator==(const RefPtr &p_other) const { return reference == p_other.reference; }
	_FORCE_INLINE_ bool operator!=(const RefPtr &p_other) const { return reference != p_other.reference; }

	// Releases the held object (deleting it at its last count) and empties
	// the holder.
	void unref();
};
