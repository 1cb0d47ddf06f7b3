#include "core/string_name.h"

#include "core/os/memory.h"
#include "core/os/mutex.h"
#include "core/os/os.h"
#include "core/print_string.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

StringName::NameRecord *StringName::table[STRING_TABLE_LEN];
bool StringName::configured = false;

// Guards the table: lookups, creation, unlinking and the clean-up walk.
static Mutex table_mutex;
// Set by cleanup: records still held were freed, so their holders must
// forget them without touching them.
static bool cleaned_up = false;

// The record's characters against bytes of a known length, widened as signed
// values. Names are compared only on a hash match, so they are nearly always
// equal and the whole text is compared without early exits.
static _FORCE_INLINE_ bool _equals_bytes(const String &p_text, const char *p_bytes, int p_byte_count) {
	if (p_text.length() != p_byte_count) {
		return false;
	}
	const CharType *chars = p_text.ptr();
	int i = 0;
	uint32_t difference = 0;
#ifdef __SSE2__
	__m128i differences = _mm_setzero_si128();
	for (; i + 8 <= p_byte_count; i += 8) {
		__m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p_bytes + i));
		// Each byte spread over a 32-bit lane, then shifted down with its sign.
		__m128i doubled = _mm_unpacklo_epi8(bytes, bytes);
		__m128i low = _mm_srai_epi32(_mm_unpacklo_epi16(doubled, doubled), 24);
		__m128i high = _mm_srai_epi32(_mm_unpackhi_epi16(doubled, doubled), 24);
		__m128i chars_low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(chars + i));
		__m128i chars_high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(chars + i + 4));
		differences = _mm_or_si128(differences, _mm_or_si128(_mm_xor_si128(low, chars_low), _mm_xor_si128(high, chars_high)));
	}
	if (_mm_movemask_epi8(_mm_cmpeq_epi32(differences, _mm_setzero_si128())) != 0xFFFF) {
		return false;
	}
#endif
	for (; i < p_byte_count; i++) {
		difference |= uint32_t(chars[i]) ^ uint32_t(int32_t(static_cast<signed char>(p_bytes[i])));
	}
	return difference == 0;
}

// djb2 four bytes per step (h * 33^4 + c0 * 33^3 + c1 * 33^2 + c2 * 33 + c3
// gives the same value with a shorter dependency chain); also counts the bytes.
static _FORCE_INLINE_ uint32_t _hash_bytes(const char *p_text, int &r_length) {
	const signed char *c = reinterpret_cast<const signed char *>(p_text);
	uint32_t hash = 5381;
	int length = 0;
	while (true) {
		uint32_t c0 = uint32_t(int32_t(c[length]));
		if (!c0) {
			break;
		}
		uint32_t c1 = uint32_t(int32_t(c[length + 1]));
		if (!c1) {
			hash = hash * 33 + c0;
			length += 1;
			break;
		}
		uint32_t c2 = uint32_t(int32_t(c[length + 2]));
		if (!c2) {
			hash = hash * 1089 + c0 * 33 + c1;
			length += 2;
			break;
		}
		uint32_t c3 = uint32_t(int32_t(c[length + 3]));
		if (!c3) {
			hash = hash * 35937 + c0 * 1089 + c1 * 33 + c2;
			length += 3;
			break;
		}
		hash = hash * 1185921 + c0 * 35937 + c1 * 1089 + c2 * 33 + c3;
		length += 4;
	}
	r_length = length;
	return hash;
}

uint32_t StringName::hash_text(const char *p_text) {
	int length;
	return _hash_bytes(p_text, length);
}

void StringName::setup() {
	ERR_FAIL_COND(configured);
	for (int i = 0; i < STRING_TABLE_LEN; i++) {
		table[i] = nullptr;
	}
	cleaned_up = false;
	configured = true;
}

void StringName::cleanup() {
	MutexLock lock(table_mutex);
	int lost_names = 0;
	for (int i = 0; i < STRING_TABLE_LEN; i++) {
		while (table[i]) {
			NameRecord *record = table[i];
			if (OS::get_singleton() && OS::get_singleton()->is_stdout_verbose()) {
				print_text_line("Orphan StringName: " + record->get_text());
			}
			table[i] = record->next;
			if (table[i]) {
				table[i]->prev = nullptr;
			}
			memdelete(record);
			lost_names++;
		}
	}
	if (lost_names && OS::get_singleton()) {
		print_verbose("StringName: " + String::from_int(lost_names) + " unclaimed string names at exit.");
	}
	// Names still held now point at freed records: from here on they are
	// forgotten on release and read as empty, so nothing reaches the
	// records again.
	configured = false;
	cleaned_up = true;
}

void StringName::_release_slow() {
	if (!configured) {
		if (cleaned_up) {
			_data = nullptr;
			return;
		}
		report_error("unref", "core/string_name", __LINE__, "Condition \"!configured\" is true.");
		return;
	}
	if (!_data) {
		return;
	}
	// The fast path already dropped the reference and found it was the last.
	MutexLock lock(table_mutex);
	if (_data->prev) {
		_data->prev->next = _data->next;
	} else {
		if (table[_data->bucket] != _data) {
			report_error("unref", "core/string_name", __LINE__, "BUG!");
		}
		table[_data->bucket] = _data->next;
	}
	if (_data->next) {
		_data->next->prev = _data->prev;
	}
	memdelete(_data);
	_data = nullptr;
}

void StringName::_take_reference(const StringName &p_name) {
	if (p_name._data && p_name._data->refcount.ref()) {
		_data = p_name._data;
	}
}

void StringName::operator=(const StringName &p_name) {
	if (this == &p_name) {
		return;
	}
	unref();
	if (!configured) {
		return;
	}
	_take_reference(p_name);
}

StringName::StringName(const StringName &p_name) {
	if (!configured) {
		report_error("StringName", "core/string_name", __LINE__, "Condition \"!configured\" is true.");
		return;
	}
	_take_reference(p_name);
}

void StringName::_intern(const char *p_name, bool p_static) {
	int byte_count;
	uint32_t hash = _hash_bytes(p_name, byte_count);
	uint32_t bucket = hash & STRING_TABLE_MASK;

	MutexLock lock(table_mutex);
	for (NameRecord *record = table[bucket]; record; record = record->next) {
		if (record->hash != hash) {
			continue;
		}
		bool equal = record->static_text ? strcmp(record->static_text, p_name) == 0 : _equals_bytes(record->text, p_name, byte_count);
		if (!equal) {
			continue;
		}
		if (record->refcount.ref()) {
			_data = record;
			return;
		}
		break; // A dying record: make a fresh one beside it.
	}

	NameRecord *record = memnew(NameRecord);
	if (p_static) {
		record->static_text = p_name;
	} else {
		record->text = String(p_name);
	}
	record->refcount.init(1);
	record->hash = hash;
	record->bucket = int32_t(bucket);
	record->next = table[bucket];
	if (table[bucket]) {
		table[bucket]->prev = record;
	}
	table[bucket] = record;
	_data = record;
}

StringName::StringName(const char *p_name) {
	if (!configured) {
		report_error("StringName", "core/string_name", __LINE__, "Condition \"!configured\" is true.");
		return;
	}
	if (!p_name || !p_name[0]) {
		return;
	}
	_intern(p_name, false);
}

StringName::StringName(const StaticText &p_static_string) {
	if (!configured) {
		report_error("StringName", "core/string_name", __LINE__, "Condition \"!configured\" is true.");
		return;
	}
	if (!p_static_string.ptr || !p_static_string.ptr[0]) {
		report_error("StringName", "core/string_name", __LINE__, "Condition \"!p_static_string.ptr || !p_static_string.ptr[0]\" is true.");
		return;
	}
	_intern(p_static_string.ptr, true);
}

StringName::StringName(const String &p_name) {
	if (!configured) {
		report_error("StringName", "core/string_name", __LINE__, "Condition \"!configured\" is true.");
		return;
	}
	if (p_name.empty()) {
		return;
	}
	uint32_t hash = p_name.hash();
	uint32_t bucket = hash & STRING_TABLE_MASK;

	MutexLock lock(table_mutex);
	for (NameRecord *record = table[bucket]; record; record = record->next) {
		if (record->hash != hash) {
			continue;
		}
		bool equal = record->static_text ? p_name == record->static_text : record->text == p_name;
		if (!equal) {
			continue;
		}
		if (record->refcount.ref()) {
			_data = record;
			return;
		}
		break;
	}

	NameRecord *record = memnew(NameRecord);
	record->text = p_name;
	record->refcount.init(1);
	record->hash = hash;
	record->bucket = int32_t(bucket);
	record->next = table[bucket];
	if (table[bucket]) {
		table[bucket]->prev = record;
	}
	table[bucket] = record;
	_data = record;
}

bool StringName::operator==(const String &p_name) const {
	if (!_is_live()) {
		return p_name.empty();
	}
	return _data->static_text ? p_name == _data->static_text : _data->text == p_name;
}

bool StringName::operator==(const char *p_name) const {
	if (!_is_live()) {
		return !p_name || !p_name[0];
	}
	if (!p_name) {
		return false;
	}
	return _data->static_text ? strcmp(_data->static_text, p_name) == 0 : _data->text == p_name;
}

StringName::operator String() const {
	if (!_is_live()) {
		return String();
	}
	return _data->get_text();
}
