#pragma once

// A doubly linked list whose elements know the list they belong to. Elements
// stay valid until they are erased, so callers keep them as handles.
//
//     List<int> list;
//     List<int>::Element *e = list.push_back(1);
//     list.insert_after(e, 2);
//     for (List<int>::Element *it = list.front(); it; it = it->next()) { ... }
//     list.erase(e);
//
// The list itself is one pointer to a shared header that exists only while
// the list has elements.

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/sort_array.h"

template <class T>
class List {
	struct _Data;

public:
	class Element {
		friend class List<T>;

		T value;
		Element *next_ptr = nullptr;
		Element *prev_ptr = nullptr;
		_Data *data = nullptr;

		explicit Element(const T &p_value) :
				value(p_value) {}

	public:
		_FORCE_INLINE_ Element *next() { return next_ptr; }
		_FORCE_INLINE_ const Element *next() const { return next_ptr; }
		_FORCE_INLINE_ Element *prev() { return prev_ptr; }
		_FORCE_INLINE_ const Element *prev() const { return prev_ptr; }

		_FORCE_INLINE_ T &get() { return value; }
		_FORCE_INLINE_ const T &get() const { return value; }
		_FORCE_INLINE_ T &operator*() { return value; }
		_FORCE_INLINE_ const T &operator*() const { return value; }
		_FORCE_INLINE_ T *operator->() { return &value; }
		_FORCE_INLINE_ const T *operator->() const { return &value; }
	};

private:
	struct _Data {
		Element *first = nullptr;
		Element *last = nullptr;
		int size_cache = 0;
	};

	_Data *_data = nullptr;

	_Data *_get_data() {
		if (!_data) {
			_data = memnew(_Data);
		}
		return _data;
	}

	Element *_new_element(const T &p_value) {
		Element *n = memnew(Element(p_value));
		n->data = _data;
		_data->size_cache++;
		return n;
	}

	// Detaches an element of this list from its neighbours.
	void _unlink(Element *p_I) {
		if (_data->first == p_I) {
			_data->first = p_I->next_ptr;
		}
		if (_data->last == p_I) {
			_data->last = p_I->prev_ptr;
		}
		if (p_I->prev_ptr) {
			p_I->prev_ptr->next_ptr = p_I->next_ptr;
		}
		if (p_I->next_ptr) {
			p_I->next_ptr->prev_ptr = p_I->prev_ptr;
		}
		p_I->next_ptr = nullptr;
		p_I->prev_ptr = nullptr;
	}

	template <class C>
	struct AuxiliaryComparator {
		C compare;
		_FORCE_INLINE_ bool operator()(const Element *p_a, const Element *p_b) const {
			return compare(p_a->value, p_b->value);
		}
	};

public:
	_FORCE_INLINE_ Element *front() { return _data ? _data->first : nullptr; }
	_FORCE_INLINE_ const Element *front() const { return _data ? _data->first : nullptr; }
	_FORCE_INLINE_ Element *back() { return _data ? _data->last : nullptr; }
	_FORCE_INLINE_ const Element *back() const { return _data ? _data->last : nullptr; }

	_FORCE_INLINE_ int size() const { return _data ? _data->size_cache : 0; }
	_FORCE_INLINE_ bool empty() const { return !_data || !_data->size_cache; }

	// Appends a copy of the value; returns its element.
	Element *push_back(const T &p_value) {
		_get_data();
		Element *n = _new_element(p_value);
		n->prev_ptr = _data->last;
		if (_data->last) {
			_data->last->next_ptr = n;
		}
		_data->last = n;
		if (!_data->first) {
			_data->first = n;
		}
		return n;
	}

	// Prepends a copy of the value; returns its element.
	Element *push_front(const T &p_value) {
		_get_data();
		Element *n = _new_element(p_value);
		n->next_ptr = _data->first;
		if (_data->first) {
			_data->first->prev_ptr = n;
		}
		_data->first = n;
		if (!_data->last) {
			_data->last = n;
		}
		return n;
	}

	void pop_back() {
		if (_data && _data->last) {
			erase(_data->last);
		}
	}

	void pop_front() {
		if (_data && _data->first) {
			erase(_data->first);
		}
	}

	// Inserts after an element of this list; a null element appends.
	Element *insert_after(Element *p_element, const T &p_value) {
		if (unlikely(p_element && (!_data || p_element->data != _data))) {
			report_fatal_error("insert_after", "./core/list", __LINE__, "FATAL: Condition \"p_element && (!_data || p_element->data != _data)\" is true.");
		}
		if (!p_element) {
			return push_back(p_value);
		}
		Element *n = _new_element(p_value);
		n->prev_ptr = p_element;
		n->next_ptr = p_element->next_ptr;
		if (p_element->next_ptr) {
			p_element->next_ptr->prev_ptr = n;
		} else {
			_data->last = n;
		}
		p_element->next_ptr = n;
		return n;
	}

	// Inserts before an element of this list; a null element appends.
	Element *insert_before(Element *p_element, const T &p_value) {
		if (unlikely(p_element && (!_data || p_element->data != _data))) {
			report_fatal_error("insert_before", "./core/list", __LINE__, "FATAL: Condition \"p_element && (!_data || p_element->data != _data)\" is true.");
		}
		if (!p_element) {
			return push_back(p_value);
		}
		Element *n = _new_element(p_value);
		n->next_ptr = p_element;
		n->prev_ptr = p_element->prev_ptr;
		if (p_element->prev_ptr) {
			p_element->prev_ptr->next_ptr = n;
		} else {
			_data->first = n;
		}
		p_element->prev_ptr = n;
		return n;
	}

	// The first element equal to the value, or null.
	template <class V>
	Element *find(const V &p_value) {
		for (Element *it = front(); it; it = it->next_ptr) {
			if (it->value == p_value) {
				return it;
			}
		}
		return nullptr;
	}

	template <class V>
	const Element *find(const V &p_value) const {
		return const_cast<List *>(this)->find(p_value);
	}

	// Erases an element of this list; the header goes with the last element.
	bool erase(const Element *p_I) {
		if (unlikely(!p_I)) {
			report_error("erase", "./core/list", __LINE__, "Condition \"!p_I\" is true. Returned: false");
			return false;
		}
		if (unlikely(!_data || p_I->data != _data)) {
			report_error("erase", "./core/list", __LINE__, "Condition \"p_I->data != this\" is true. Returned: false");
			return false;
		}
		Element *e = const_cast<Element *>(p_I);
		_unlink(e);
		memdelete(e);
		_data->size_cache--;
		if (_data->size_cache == 0) {
			memdelete(_data);
			_data = nullptr;
		}
		return true;
	}

	// Erases the first element equal to the value; false when there is none.
	bool erase(const T &p_value) {
		Element *e = find(p_value);
		if (!e) {
			return false;
		}
		return erase(e);
	}

	void clear() {
		while (front()) {
			erase(front());
		}
	}

	void move_to_front(Element *p_I) {
		ERR_FAIL_NULL(p_I);
		if (unlikely(p_I->data != _data)) {
			report_error("move_to_front", "./core/list", __LINE__, "Condition \"p_I->data != _data\" is true.");
			return;
		}
		if (_data->first == p_I) {
			return;
		}
		_unlink(p_I);
		p_I->next_ptr = _data->first;
		if (_data->first) {
			_data->first->prev_ptr = p_I;
		}
		_data->first = p_I;
		if (!_data->last) {
			_data->last = p_I;
		}
	}

	void move_to_back(Element *p_I) {
		ERR_FAIL_NULL(p_I);
		if (unlikely(p_I->data != _data)) {
			report_error("move_to_back", "./core/list", __LINE__, "Condition \"p_I->data != _data\" is true.");
			return;
		}
		if (_data->last == p_I) {
			return;
		}
		_unlink(p_I);
		p_I->prev_ptr = _data->last;
		if (_data->last) {
			_data->last->next_ptr = p_I;
		}
		_data->last = p_I;
		if (!_data->first) {
			_data->first = p_I;
		}
	}

	// The value at a position, walking from the front; out of range is fatal.
	T &operator[](int p_index) {
		if (unlikely(p_index < 0 || p_index >= size())) {
			report_index_error("operator[]", "./core/list", __LINE__, p_index, size(), "p_index", "size()", true);
			engine_abort();
		}
		Element *it = front();
		for (int c = 0; it && c < p_index; c++) {
			it = it->next_ptr;
		}
		if (unlikely(!it)) {
			report_fatal_error("operator[]", "./core/list", __LINE__, "FATAL: Method failed.");
		}
		return it->value;
	}

	const T &operator[](int p_index) const {
		return (*const_cast<List *>(this))[p_index];
	}

	// Sorts by the comparator through an array of the elements, then relinks
	// them; the elements themselves keep their addresses.
	template <class C>
	void sort_custom() {
		int s = size();
		if (s < 2) {
			return;
		}
		Element **aux = static_cast<Element **>(Memory::alloc_static(sizeof(Element *) * s));
		ERR_FAIL_NULL(aux);
		int idx = 0;
		for (Element *it = _data->first; it; it = it->next_ptr) {
			aux[idx++] = it;
		}
		ArraySorter<Element *, AuxiliaryComparator<C>> sorter;
		sorter.sort(aux, s);

		_data->first = aux[0];
		aux[0]->prev_ptr = nullptr;
		aux[0]->next_ptr = aux[1];
		for (int i = 1; i < s - 1; i++) {
			aux[i]->prev_ptr = aux[i - 1];
			aux[i]->next_ptr = aux[i + 1];
		}
		aux[s - 1]->prev_ptr = aux[s - 2];
		aux[s - 1]->next_ptr = nullptr;
		_data->last = aux[s - 1];
		Memory::free_static(aux);
	}

	// Ascending by the element type's less-than; not stable.
	void sort() {
		sort_custom<Comparator<T>>();
	}

	void operator=(const List &p_list) {
		if (this == &p_list) {
			return;
		}
		clear();
		for (const Element *it = p_list.front(); it; it = it->next_ptr) {
			push_back(it->value);
		}
	}

	List() {}
	List(const List &p_list) {
		for (const Element *it = p_list.front(); it; it = it->next_ptr) {
			push_back(it->value);
		}
	}

	~List() {
		clear();
		if (_data) {
			if (_data->size_cache) {
				report_error("~List", "./core/list", __LINE__, "Condition \"_data->size_cache\" is true.");
				return;
			}
			memdelete(_data);
		}
	}
};
