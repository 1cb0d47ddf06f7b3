/*
 * Implements a map handle whose entries live in one heap record shared by reference count. Copying
 * and assigning go through _ref, the destructor through _unref, and the last handle to leave
 * deletes the record. The other methods work straight on the record's ordered hash map, so an edit
 * through one handle shows in the others that share it.
 */
#include "core/dictionary.h"

#include "core/ordered_hash_map.h"
#include "core/safe_refcount.h"
#include "core/variant.h"

namespace {

// Keys hash structurally and match by type and value, NaN matching NaN.
struct VariantKeyHasher {
	static _FORCE_INLINE_ uint32_t hash(const Variant &p_key) { return p_key.hash(); }
};

// Must agree with the hasher above: two keys that compare equal have to hash alike, or a lookup
// would search the wrong place.
struct VariantKeyComparator {
	static _FORCE_INLINE_ bool compare(const Variant &p_a, const Variant &p_b) { return p_a.hash_compare(p_b); }
};

typedef OrderedHashMap<Variant, Variant, VariantKeyHasher, VariantKeyComparator> VariantMap;

} // namespace

class DictionaryPrivate {
public:
	SafeRefCount refcount;
	VariantMap variant_map;
};

void Dictionary::_ref(const Dictionary &p_from) const {
	DictionaryPrivate *from = p_from._p;
	if (!from || !from->refcount.ref()) {
		return; // Being destroyed: not shared.
	}
	if (from == _p) {
		from->refcount.unref(); // Already this record: undo the extra count.
		return;
	}
	// The new record is already counted here. Dropping the old one may destroy the very entry that
	// holds p_from, which is why only the local pointer is used from now on.
	if (_p) {
		_unref();
	}
	_p = from;
}

void Dictionary::_unref() const {
	if (unlikely(!_p)) {
		report_error("_unref", "core/dictionary", __LINE__, "Condition \"!_p\" is true.");
		return;
	}
	if (_p->refcount.unref()) {
		memdelete(_p);
	}
	_p = nullptr;
}

int Dictionary::size() const {
	return _p->variant_map.size();
}

bool Dictionary::empty() const {
	return _p->variant_map.empty();
}

void Dictionary::clear() {
	_p->variant_map.clear();
}

bool Dictionary::has(const Variant &p_key) const {
	return _p->variant_map.has(p_key);
}

bool Dictionary::has_all(const Array &p_keys) const {
	for (int i = 0; i < p_keys.size(); i++) {
		if (!has(p_keys[i])) {
			return false;
		}
	}
	return true;
}

Variant *Dictionary::getptr(const Variant &p_key) {
	return _p->variant_map.getptr(p_key);
}

const Variant *Dictionary::getptr(const Variant &p_key) const {
	return _p->variant_map.getptr(p_key);
}

Variant Dictionary::get(const Variant &p_key, const Variant &p_default) const {
	const Variant *value = _p->variant_map.getptr(p_key);
	return value ? *value : p_default;
}

Variant Dictionary::get_valid(const Variant &p_key) const {
	const Variant *value = _p->variant_map.getptr(p_key);
	return value ? *value : Variant();
}

Variant &Dictionary::operator[](const Variant &p_key) {
	return _p->variant_map[p_key];
}

bool Dictionary::erase(const Variant &p_key) {
	return _p->variant_map.erase(p_key);
}

Array Dictionary::keys() const {
	Array array;
	if (array.resize(size()) != OK) {
		return array;
	}
	int i = 0;
	for (const VariantMap::Element *e = _p->variant_map.front(); e; e = e->next()) {
		array[i++] = e->key();
	}
	return array;
}

Array Dictionary::values() const {
	Array array;
	if (array.resize(size()) != OK) {
		return array;
	}
	int i = 0;
	for (const VariantMap::Element *e = _p->variant_map.front(); e; e = e->next()) {
		array[i++] = e->value();
	}
	return array;
}

void Dictionary::collect_keys(List<Variant> *p_keys) const {
	ERR_FAIL_NULL(p_keys);
	for (const VariantMap::Element *e = _p->variant_map.front(); e; e = e->next()) {
		p_keys->push_back(e->key());
	}
}

// Each step looks p_key up again, so a walk needs no iterator state, but erasing the current key
// ends it. The result points at the key inside the map and lasts no longer than that entry.
const Variant *Dictionary::next(const Variant *p_key) const {
	if (!p_key) {
		const VariantMap::Element *first = _p->variant_map.front();
		return first ? &first->key() : nullptr;
	}
	const VariantMap::Element *e = _p->variant_map.find(*p_key);
	if (!e || !e->next()) {
		return nullptr;
	}
	return &e->next()->key();
}

Dictionary Dictionary::duplicate(bool p_deep) const {
	Dictionary copy;
	VariantMap &target = copy._p->variant_map;
	for (const VariantMap::Element *e = _p->variant_map.front(); e; e = e->next()) {
		// Keys are inserted as they are even in a deep copy; only the values are duplicated.
		target.insert(e->key(), p_deep ? e->value().duplicate(true) : e->value());
	}
	return copy;
}

uint32_t Dictionary::hash() const {
	return _hash(nullptr);
}

// Entries are chained in order, so {a: 1, b: 2} and {b: 2, a: 1} go through different steps. The
// path is untyped because the header only declares Variant and cannot name its nested Visit.
uint32_t Dictionary::_hash(const void *p_path) const {
	const Variant::Visit *path = static_cast<const Variant::Visit *>(p_path);
	uint32_t h = hash_djb2_one_32(Variant::DICTIONARY);
	// A dictionary met again below itself adds nothing more.
	if (Variant::Visit::has(path, _p, nullptr)) {
		return h;
	}
	// Lives on the stack and links to the containers above. Only ancestors are on the path, so a
	// dictionary held twice side by side is hashed in full both times.
	Variant::Visit visit{ _p, nullptr, path };
	for (const VariantMap::Element *e = _p->variant_map.front(); e; e = e->next()) {
		h = hash_djb2_one_32(e->key()._hash(&visit), h);
		h = hash_djb2_one_32(e->value()._hash(&visit), h);
	}
	return h;
}

// Address of the first entry, so it changes when that entry is erased, while record() stays the
// same.
const void *Dictionary::id() const {
	return _p->variant_map.front();
}

Dictionary &Dictionary::operator=(const Dictionary &p_dictionary) {
	_ref(p_dictionary);
	return *this;
}

Dictionary::Dictionary(const Dictionary &p_from) {
	_ref(p_from);
}

Dictionary::Dictionary() {
	_p = memnew(DictionaryPrivate);
	_p->refcount.init();
}

Dictionary::~Dictionary() {
	_unref();
}
