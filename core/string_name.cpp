#include "core/string_name.h"

#include "core/os/memory.h"
#include "core/os/os.h"

#include <cstdio>
#include <cstring>

StringName::NameRecord *StringName::table[STRING_TABLE_LEN];
Mutex StringName::table_mutex;
bool StringName::configured = false;
bool StringName::cleaned_up = false;

// An ordinary output line through the OS logger chain.
static void print_line(const String &p_text) {
	OS::get_singleton()->print("%s\n", p_text.to_narrow().char_ptr());
}

uint32_t StringName::hash_text(const char *p_text) {
	uint32_t hash = 5381;
	for (const char *c = p_text; *c; c++) {
		hash = hash * 33 + uint32_t(int32_t(static_cast<signed char>(*c)));
	}
	return hash;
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
				print_line("Orphan StringName: " + record->get_text());
			}
			table[i] = record->next;
			if (table[i]) {
				table[i]->prev = nullptr;
			}
			memdelete(record);
			lost_names++;
		}
	}
	if (lost_names && OS::get_singleton() && OS::get_singleton()->is_stdout_verbose()) {
		char count_text[16];
		snprintf(count_text, sizeof(count_text), "%d", lost_names);
		print_line("StringName: " + String(count_text) + " unclaimed string names at exit.");
	}
	// Names still held now point at freed records: from here on they are
	// forgotten on release and read as empty, so nothing reaches the
	// records again.
	configured = false;
	cleaned_up = true;
}

void StringName::unref() {
	if (!configured) {
		if (cleaned_up) {
			_data = nullptr;
			return;
		}
		report_error("unref", "core/string_name", __LINE__, "Condition \"!configured\" is true.");
		return;
	}
	if (_data && _data->refcount.unref()) {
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
	}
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
	uint32_t hash = hash_text(p_name);
	uint32_t bucket = hash & STRING_TABLE_MASK;

	MutexLock lock(table_mutex);
	for (NameRecord *record = table[bucket]; record; record = record->next) {
		if (record->hash != hash) {
			continue;
		}
		bool equal = record->static_text ? strcmp(record->static_text, p_name) == 0 : record->text == p_name;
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
