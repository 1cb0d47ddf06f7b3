/*
 * Flattens a tree of arrays, dictionaries and plain values into one byte array and answers
 * lookups, sizes and iteration straight from those bytes. Packing recurses through _pack and puts
 * the root at offset 0; the readers start there and follow offsets, and a nested container comes
 * back as a PackedDataContainerRef that repeats the same calls from its own offset. Container and
 * refs thus share data and datalen, which must change together because word reads are checked
 * against datalen.
 */
#include "core/io/packed_data_container.h"

#include "core/class_db.h"
#include "core/error_macros.h"
#include "core/io/marshalls.h"
#include "core/method_bind_ext.inc"

// The offset is 64-bit so that sums built from 32-bit words in the data cannot wrap before the
// check. With datalen 12, offset 8 is readable and offset 9 is refused, leaving r_word as it was.
bool PackedDataContainer::_word_at(const uint8_t *p_buf, uint64_t p_ofs, uint32_t &r_word) const {
	if (p_ofs + 4 > uint64_t(datalen)) {
		return false;
	}
	r_word = decode_uint32(p_buf + p_ofs);
	return true;
}

// A stored null and a failed lookup both return an empty Variant; r_valid is what tells them
// apart.
Variant PackedDataContainer::get_keyed(const Variant &p_key, bool *r_valid) const {
	bool err = false;
	Variant ret = _key_at_ofs(0, p_key, err);
	if (r_valid) {
		*r_valid = !err;
	}
	return ret;
}

int PackedDataContainer::size() const {
	return _size(0);
}

// Raises r_err on failure but does not clear it on success, so callers must start it at false.
// p_buf has to stay locked by the caller's Read for the whole call.
Variant PackedDataContainer::_get_at_ofs(uint32_t p_ofs, const uint8_t *p_buf, bool &r_err) const {
	uint32_t type;
	if (!_word_at(p_buf, p_ofs, type)) {
		r_err = true;
		ERR_FAIL_V(Variant());
	}

	if (type == TYPE_ARRAY || type == TYPE_DICT) {
		Ref<PackedDataContainerRef> pdcr;
		pdcr.instance();
		pdcr->offset = p_ofs;
		// The ref holds the container alive and stores an offset, not a copy, so the offset has
		// meaning only against the bytes it was taken from. The cast is needed because this method
		// is const and the ref's pointer is not.
		pdcr->from = Ref<PackedDataContainer>(const_cast<PackedDataContainer *>(this));
		return pdcr;
	}

	Variant v;
	// The layout stores no value lengths, so the decoder is given everything up to the end of the
	// data. The word check above has already shown that at least 4 bytes remain. Objects are not
	// accepted, which matches _pack storing them as null.
	Error err = decode_variant(v, p_buf + p_ofs, datalen - int(p_ofs), nullptr, false);
	if (err != OK) {
		r_err = true;
		ERR_FAIL_COND_V(err != OK, Variant());
	}
	return v;
}

Variant PackedDataContainer::_key_at_ofs(uint32_t p_ofs, const Variant &p_key, bool &err) const {
	PoolVector<uint8_t>::Read rd = data.read();
	const uint8_t *r = rd.ptr();
	uint32_t type;
	uint32_t len;
	if (!r || !_word_at(r, p_ofs, type) || !_word_at(r, uint64_t(p_ofs) + 4, len)) {
		err = true;
		return Variant();
	}

	if (type == TYPE_ARRAY) {
		if (p_key.get_type() != Variant::INT && p_key.get_type() != Variant::REAL) {
			err = true;
			return Variant();
		}
		// Element offsets follow the two header words: index 2 of an array at offset 0 is read at
		// 8 + 2 * 4 = 16. The index stays 64-bit, so a huge one is not cut down into the valid
		// range.
		const int64_t idx = p_key;
		uint32_t elem;
		if (idx < 0 || idx >= int64_t(len) || !_word_at(r, uint64_t(p_ofs) + 8 + uint64_t(idx) * 4, elem)) {
			err = true;
			return Variant();
		}
		return _get_at_ofs(elem, r, err);
	}

	if (type == TYPE_DICT) {
		// Entries are sorted by hash, so equal hashes are neighbours. Looking for 9 among 5, 9, 9,
		// 12 skips 5, compares the keys of both 9s and stops at 12. The key comparison is needed
		// because different keys can share a hash.
		const uint32_t hash = p_key.hash();
		bool found_hash = false;
		for (uint32_t i = 0; i < len; i++) {
			const uint64_t entry = uint64_t(p_ofs) + 8 + uint64_t(i) * 12;
			uint32_t h;
			uint32_t key_ofs;
			uint32_t value_ofs;
			if (!_word_at(r, entry, h) || !_word_at(r, entry + 4, key_ofs) || !_word_at(r, entry + 8, value_ofs)) {
				err = true;
				return Variant();
			}
			if (h == hash) {
				Variant key = _get_at_ofs(key_ofs, r, err);
				if (err) {
					return Variant();
				}
				if (key == p_key) {
					return _get_at_ofs(value_ofs, r, err);
				}
				found_hash = true;
			} else if (found_hash) {
				break;
			}
		}
		err = true;
		return Variant();
	}

	err = true;
	return Variant();
}

// Appends the value to tmpdata and returns the offset where it starts. A container reserves its
// header and slots first and then appends its children behind them, filling in a slot as each
// child's offset becomes known.
uint32_t PackedDataContainer::_pack(const Variant &p_data, Vector<uint8_t> &tmpdata, Map<String, uint32_t> &string_cache, int p_depth) {
	switch (p_data.get_type()) {
		case Variant::STRING: {
			const String s = p_data;
			Map<String, uint32_t>::Element *E = string_cache.find(s);
			if (E) {
				return E->value();
			}
			// The old size is where the text will start. The first encode_variant call measures
			// it, the second writes it into the room just added.
			const uint32_t pos = uint32_t(tmpdata.size());
			string_cache[s] = pos;
			int len = 0;
			encode_variant(p_data, nullptr, len, false);
			tmpdata.resize(tmpdata.size() + len);
			encode_variant(p_data, &tmpdata.write[pos], len, false);
			return pos;
		}
		case Variant::_RID:
		// Recursing with an empty Variant reaches the default case, so the parent's slot still
		// points at a decodable value.
		case Variant::OBJECT: {
			return _pack(Variant(), tmpdata, string_cache, p_depth);
		}
		case Variant::DICTIONARY: {
			// The root has depth 0, so containers at depths 0 to 511 are packed and one at 512
			// becomes null. This also limits how deep an array that contains itself can recurse.
			if (p_depth >= MAX_DEPTH) {
				ERR_PRINT("Values are nested too deeply to pack; packed as null.");
				return _pack(Variant(), tmpdata, string_cache, p_depth);
			}
			const Dictionary d = p_data;
			List<Variant> keys;
			d.collect_keys(&keys);
			List<DictKey> sortk;
			for (List<Variant>::Element *E = keys.front(); E; E = E->next()) {
				DictKey dk;
				dk.hash = E->get().hash();
				dk.key = E->get();
				sortk.push_back(dk);
			}
			// The hash lookup in _key_at_ofs depends on this order. It also means that iteration
			// hands out keys by hash, not by insertion.
			sortk.sort();

			const uint32_t pos = uint32_t(tmpdata.size());
			const int len = d.size();
			// A two-entry dictionary at offset 0 takes 2 * 12 + 8 = 32 bytes, so its first key is
			// appended at 32.
			tmpdata.resize(tmpdata.size() + len * 12 + 8);
			encode_uint32(TYPE_DICT, &tmpdata.write[pos + 0]);
			encode_uint32(uint32_t(len), &tmpdata.write[pos + 4]);

			int idx = 0;
			for (List<DictKey>::Element *E = sortk.front(); E; E = E->next()) {
				encode_uint32(E->get().hash, &tmpdata.write[pos + 8 + idx * 12 + 0]);
				// The recursive call may resize tmpdata and move its storage, so the slot's
				// address is computed afterwards, from pos, and not kept across the call.
				const uint32_t ofs_key = _pack(E->get().key, tmpdata, string_cache, p_depth + 1);
				encode_uint32(ofs_key, &tmpdata.write[pos + 8 + idx * 12 + 4]);
				const uint32_t ofs_value = _pack(*d.getptr(E->get().key), tmpdata, string_cache, p_depth + 1);
				encode_uint32(ofs_value, &tmpdata.write[pos + 8 + idx * 12 + 8]);
				++idx;
			}
			return pos;
		}
		case Variant::ARRAY: {
			if (p_depth >= MAX_DEPTH) {
				ERR_PRINT("Values are nested too deeply to pack; packed as null.");
				return _pack(Variant(), tmpdata, string_cache, p_depth);
			}
			const Array a = p_data;
			const uint32_t pos = uint32_t(tmpdata.size());
			const int len = a.size();
			tmpdata.resize(tmpdata.size() + len * 4 + 8);
			encode_uint32(TYPE_ARRAY, &tmpdata.write[pos + 0]);
			encode_uint32(uint32_t(len), &tmpdata.write[pos + 4]);
			for (int i = 0; i < len; i++) {
				const uint32_t ofs = _pack(a[i], tmpdata, string_cache, p_depth + 1);
				encode_uint32(ofs, &tmpdata.write[pos + 8 + i * 4]);
			}
			return pos;
		}
		default: {
			const uint32_t pos = uint32_t(tmpdata.size());
			int len = 0;
			encode_variant(p_data, nullptr, len, false);
			tmpdata.resize(tmpdata.size() + len);
			encode_variant(p_data, &tmpdata.write[pos], len, false);
			return pos;
		}
	}
}

// The offset returned by _pack is dropped because, starting from an empty buffer, it is 0. The
// result is OK even when objects or too deeply nested values were replaced by null.
Error PackedDataContainer::pack(const Variant &p_data) {
	Vector<uint8_t> tmpdata;
	Map<String, uint32_t> string_cache;
	_pack(p_data, tmpdata, string_cache, 0);
	datalen = tmpdata.size();
	data.resize(tmpdata.size());
	if (datalen) {
		PoolVector<uint8_t>::Write w = data.write();
		memcpy(w.ptr(), tmpdata.ptr(), size_t(tmpdata.size()));
	}
	return OK;
}

// The bytes are taken as they come; the readers check offsets and counts as they follow them,
// using the datalen refreshed here.
void PackedDataContainer::_set_data(const PoolVector<uint8_t> &p_data) {
	data = p_data;
	datalen = data.size();
}

PoolVector<uint8_t> PackedDataContainer::_get_data() const {
	return data;
}

// Returns the element count, 0 when the header cannot be read or claims too much, and -1 for a
// plain value, which has no count.
int PackedDataContainer::_size(uint32_t p_ofs) const {
	PoolVector<uint8_t>::Read rd = data.read();
	ERR_FAIL_COND_V(!rd.ptr(), 0);
	const uint8_t *r = rd.ptr();
	uint32_t type;
	uint32_t len;
	if (!_word_at(r, p_ofs, type)) {
		return 0;
	}
	if (type == TYPE_ARRAY || type == TYPE_DICT) {
		if (!_word_at(r, uint64_t(p_ofs) + 4, len)) {
			return 0;
		}
		// The count must fit the bytes it claims.
		const uint64_t stride = type == TYPE_DICT ? 12 : 4;
		// A dictionary at offset 0 claiming 2 entries needs 8 + 2 * 12 = 32 bytes. Since datalen
		// is an int, a count that passes also fits the int returned below.
		if (uint64_t(p_ofs) + 8 + uint64_t(len) * stride > uint64_t(datalen)) {
			return 0;
		}
		return int(len);
	}
	return -1;
}

// The one-element array carries the loop position between calls. The local Array shares its
// storage with p_iter, so writing iter[0] is how the position gets back to the caller.
bool PackedDataContainer::_iter_init_ofs(const Array &p_iter, uint32_t p_offset) {
	const int size = _size(p_offset);
	if (size == 0 || p_iter.size() != 1) {
		return false;
	}
	Array iter = p_iter;
	iter[0] = 0;
	return true;
}

// With three elements, position 0 becomes 1 and 1 becomes 2, both returning true; 2 becomes 3,
// which equals the size and ends the loop.
bool PackedDataContainer::_iter_next_ofs(const Array &p_iter, uint32_t p_offset) {
	const int size = _size(p_offset);
	if (p_iter.size() != 1) {
		return false;
	}
	Array iter = p_iter;
	int pos = iter[0];
	if (pos < 0 || pos >= size) {
		return false;
	}
	pos++;
	iter[0] = pos;
	return pos != size;
}

Variant PackedDataContainer::_iter_get_ofs(const Variant &p_iter, uint32_t p_offset) {
	const int size = _size(p_offset);
	const int pos = p_iter;
	if (pos < 0 || pos >= size) {
		return Variant();
	}

	PoolVector<uint8_t>::Read rd = data.read();
	const uint8_t *r = rd.ptr();
	uint32_t type;
	if (!r || !_word_at(r, p_offset, type)) {
		return Variant();
	}

	bool err = false;
	if (type == TYPE_ARRAY) {
		uint32_t vpos;
		if (!_word_at(r, uint64_t(p_offset) + 8 + uint64_t(pos) * 4, vpos)) {
			return Variant();
		}
		return _get_at_ofs(vpos, r, err);
	}
	// Iterating a dictionary yields its keys; the extra 4 steps over the hash. Position 1 at
	// offset 0 reads its key offset at 8 + 12 + 4 = 24.
	if (type == TYPE_DICT) {
		uint32_t vpos;
		if (!_word_at(r, uint64_t(p_offset) + 8 + uint64_t(pos) * 12 + 4, vpos)) {
			return Variant();
		}
		return _get_at_ofs(vpos, r, err);
	}
	ERR_FAIL_V(Variant());
}

bool PackedDataContainer::_iter_init(const Array &p_iter) {
	return _iter_init_ofs(p_iter, 0);
}

bool PackedDataContainer::_iter_next(const Array &p_iter) {
	return _iter_next_ofs(p_iter, 0);
}

Variant PackedDataContainer::_iter_get(const Variant &p_iter) {
	return _iter_get_ofs(p_iter, 0);
}

void PackedDataContainer::register_bindings() {
	ClassDB::bind_native_method("_set_data", &PackedDataContainer::_set_data);
	ClassDB::bind_native_method("_get_data", &PackedDataContainer::_get_data);
	ClassDB::bind_native_method("_iter_init", &PackedDataContainer::_iter_init);
	ClassDB::bind_native_method("_iter_get", &PackedDataContainer::_iter_get);
	ClassDB::bind_native_method("_iter_next", &PackedDataContainer::_iter_next);
	ClassDB::bind_native_method("pack", &PackedDataContainer::pack);
	ClassDB::bind_native_method("size", &PackedDataContainer::size);
	// Setting this property restores a packed container from its bytes without packing again.
	ClassDB::add_property("PackedDataContainer", PropertyInfo(Variant::POOL_BYTE_ARRAY, "__data__"), "_set_data", "_get_data");
}

// References into a container.

bool PackedDataContainerRef::_iter_init(const Array &p_iter) {
	// The ref's methods run the container's code from the stored offset; both offset and from are
	// filled in by _get_at_ofs.
	return from->_iter_init_ofs(p_iter, offset);
}

bool PackedDataContainerRef::_iter_next(const Array &p_iter) {
	return from->_iter_next_ofs(p_iter, offset);
}

Variant PackedDataContainerRef::_iter_get(const Variant &p_iter) {
	return from->_iter_get_ofs(p_iter, offset);
}

bool PackedDataContainerRef::_is_dictionary() const {
	PoolVector<uint8_t>::Read rd = from->data.read();
	uint32_t type;
	return rd.ptr() && from->_word_at(rd.ptr(), offset, type) && type == PackedDataContainer::TYPE_DICT;
}

int PackedDataContainerRef::size() const {
	return from->_size(offset);
}

Variant PackedDataContainerRef::get_keyed(const Variant &p_key, bool *r_valid) const {
	bool err = false;
	Variant ret = from->_key_at_ofs(offset, p_key, err);
	if (r_valid) {
		*r_valid = !err;
	}
	return ret;
}

void PackedDataContainerRef::register_bindings() {
	ClassDB::bind_native_method("size", &PackedDataContainerRef::size);
	ClassDB::bind_native_method("_iter_init", &PackedDataContainerRef::_iter_init);
	ClassDB::bind_native_method("_iter_get", &PackedDataContainerRef::_iter_get);
	ClassDB::bind_native_method("_iter_next", &PackedDataContainerRef::_iter_next);
	ClassDB::bind_native_method("_is_dictionary", &PackedDataContainerRef::_is_dictionary);
}
