#pragma once

// Opaque handles to server-side records. Every record derives from RID_Data;
// each server keeps one RID_Owner per record type to make, recognise and free
// handles. The owner stores no table: a record knows the owner that made it.
//
//     RID_Owner<Body> body_owner;
//     RID rid = body_owner.make_rid(memnew(Body));
//     Body *body = body_owner.get(rid);   // null unless body_owner made it
//     body_owner.free(rid);
//     memdelete(body);

#include "core/error_macros.h"
#include "core/safe_refcount.h"
#include "core/typedefs.h"

class RID_OwnerBase;

// Base of every record reached through an RID: the owner that made its handle
// (none after it was freed) and a unique 32-bit id.
class RID_Data {
	friend class RID_OwnerBase;

	RID_OwnerBase *_owner = nullptr;
	uint32_t _id = 0;

public:
	_FORCE_INLINE_ uint32_t get_id() const { return _id; }

	virtual ~RID_Data();
};

// A handle: the record's address, or null for the empty handle.
class RID {
	friend class RID_OwnerBase;

	RID_Data *_data = nullptr;

public:
	_FORCE_INLINE_ RID_Data *get_data() const { return _data; }

	_FORCE_INLINE_ bool operator==(const RID &p_rid) const { return _data == p_rid._data; }
	_FORCE_INLINE_ bool operator!=(const RID &p_rid) const { return _data != p_rid._data; }
	// Ordered by record address, which holds within one run only.
	_FORCE_INLINE_ bool operator<(const RID &p_rid) const { return _data < p_rid._data; }
	_FORCE_INLINE_ bool operator<=(const RID &p_rid) const { return _data <= p_rid._data; }
	_FORCE_INLINE_ bool operator>(const RID &p_rid) const { return _data > p_rid._data; }
	_FORCE_INLINE_ bool operator>=(const RID &p_rid) const { return _data >= p_rid._data; }

	_FORCE_INLINE_ bool is_valid() const { return _data != nullptr; }
	// The record's id; 0 for the empty handle.
	_FORCE_INLINE_ uint32_t get_id() const { return _data ? _data->get_id() : 0; }
};

class RID_OwnerBase {
	// Process-wide source of record ids.
	static SafeRefCount id_counter;

protected:
	_FORCE_INLINE_ void _set_data(RID &r_rid, RID_Data *p_data) {
		r_rid._data = p_data;
		p_data->_owner = this;
		p_data->_id = id_counter.refval();
	}
	_FORCE_INLINE_ bool _is_owner(const RID &p_rid) const { return p_rid._data && p_rid._data->_owner == this; }
	_FORCE_INLINE_ void _remove_owner(const RID &p_rid) { p_rid._data->_owner = nullptr; }

public:
	// Resets the id counter to 1; start-up runs it before any handle exists.
	static void init_rid();

	virtual ~RID_OwnerBase() {}
};

template <class T>
class RID_Owner : public RID_OwnerBase {
public:
	// Links the record to this owner and gives it a fresh id.
	RID make_rid(T *p_data) {
		RID rid;
		ERR_FAIL_NULL_V(p_data, rid);
		_set_data(rid, p_data);
		return rid;
	}

	// The record behind a handle this owner made; null for the empty handle
	// and for handles of other owners.
	_FORCE_INLINE_ T *get(const RID &p_rid) const {
		if (!_is_owner(p_rid)) {
			return nullptr;
		}
		return static_cast<T *>(p_rid.get_data());
	}

	_FORCE_INLINE_ bool owns(const RID &p_rid) const { return _is_owner(p_rid); }

	// Unlinks the record from this owner; deleting it is the server's job.
	void free(const RID &p_rid) {
		ERR_FAIL_COND(!_is_owner(p_rid));
		_remove_owner(p_rid);
	}
};
