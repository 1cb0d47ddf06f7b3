#pragma once

// A path to a node, relative or absolute from the root, optionally followed by
// a chain of subnames naming a property inside it. Copies share one counted,
// read-only record.
//
//     NodePath path("/root/player:position:x");
//     path.get_name(1);                    // "player"
//     path.get_concatenated_subnames();    // "position:x"
//     String(path);                        // "/root/player:position:x"

#include "core/safe_refcount.h"
#include "core/string_name.h"
#include "core/ustring.h"
#include "core/vector.h"

#include <atomic>

class NodePath {
	struct PathRecord {
		SafeRefCount refcount;
		Vector<StringName> path;
		Vector<StringName> subpath;
		// Caches, filled on first use; copies on other threads may fill
		// them at the same time.
		StringName joined_subnames; // guarded by the cache mutex
		bool absolute = false;
		std::atomic<bool> hash_valid{ false };
		std::atomic<uint32_t> hash_value{ 0 };
	};

	PathRecord *data = nullptr;

	void _share(const NodePath &p_path);
	void _make(const Vector<StringName> &p_path, const Vector<StringName> &p_subpath, bool p_absolute);
	void update_hash_cache() const;

public:
	_FORCE_INLINE_ bool is_absolute() const { return data && data->absolute; }
	_FORCE_INLINE_ bool is_empty() const { return data == nullptr; }

	_FORCE_INLINE_ int get_name_count() const { return data ? data->path.size() : 0; }
	_FORCE_INLINE_ int get_subname_count() const { return data ? data->subpath.size() : 0; }
	StringName get_name(int p_idx) const;
	StringName get_subname(int p_idx) const;
	Vector<StringName> get_subnames() const;
	// All subnames joined by ":".
	StringName get_concatenated_subnames() const;
	// The same target as a path of subnames only: the names joined by "/"
	// become the first subname.
	NodePath get_as_property_path() const;

	// 0 for the empty path; otherwise the absolute flag (1) XORed with the
	// hashes of every name and subname.
	_FORCE_INLINE_ uint32_t hash() const {
		if (!data) {
			return 0;
		}
		if (!data->hash_valid.load(std::memory_order_acquire)) {
			update_hash_cache();
		}
		return data->hash_value.load(std::memory_order_relaxed);
	}

	operator String() const;

	// Removes "." names and each name followed by ".."; a path whose names
	// all cancel becomes ".". A single name is left alone. Paths sharing the
	// record keep their own form: a changed path gets a record of its own.
	void simplify();
	NodePath simplified() const;

	bool operator==(const NodePath &p_path) const;
	bool operator!=(const NodePath &p_path) const { return !(*this == p_path); }

	void operator=(const NodePath &p_path);
	// Assignment for callers that never assign a path to itself.
	void assign_unchecked(const NodePath &p_path);
	// Drops the reference; the last one frees the record.
	void release();

	NodePath() {}
	NodePath(const String &p_path);
	NodePath(const Vector<StringName> &p_path, bool p_absolute);
	NodePath(const Vector<StringName> &p_path, const Vector<StringName> &p_subpath, bool p_absolute);
	NodePath(const NodePath &p_path);
	~NodePath() { release(); }
};
