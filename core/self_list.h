#pragma once

// An intrusive list: the link lives inside the listed object, knows the list
// it is on, and is added and removed in constant time without allocation.
//
//     struct Body {
//         SelfList<Body> active_link;
//         Body() : active_link(this) {}
//     };
//     SelfList<Body>::List active;
//     active.add(&body->active_link);
//     for (SelfList<Body> *l = active.first(); l; l = l->next()) { l->self()->step(); }
//
// A link is on at most one list; destroying it takes it off that list.

#include "core/error_macros.h"

template <class T>
class SelfList {
public:
	class List {
		SelfList<T> *_first = nullptr;
		SelfList<T> *_last = nullptr;

	public:
		// Links the element at the front; one already on a list is refused.
		void add(SelfList<T> *p_elem) {
			ERR_FAIL_NULL(p_elem);
			if (unlikely(p_elem->_root)) {
				report_error("add", "./core/self_list", __LINE__, "Condition \"p_elem->_root\" is true.");
				return;
			}
			p_elem->_root = this;
			p_elem->_next = _first;
			p_elem->_prev = nullptr;
			if (_first) {
				_first->_prev = p_elem;
			} else {
				_last = p_elem;
			}
			_first = p_elem;
		}

		// Unlinks an element of this list; one of another list is refused.
		void remove(SelfList<T> *p_elem) {
			ERR_FAIL_NULL(p_elem);
			if (unlikely(p_elem->_root != this)) {
				report_error("remove", "./core/self_list", __LINE__, "Condition \"p_elem->_root != this\" is true.");
				return;
			}
			if (p_elem->_next) {
				p_elem->_next->_prev = p_elem->_prev;
			}
			if (p_elem->_prev) {
				p_elem->_prev->_next = p_elem->_next;
			}
			if (_first == p_elem) {
				_first = p_elem->_next;
			}
			if (_last == p_elem) {
				_last = p_elem->_prev;
			}
			p_elem->_next = nullptr;
			p_elem->_prev = nullptr;
			p_elem->_root = nullptr;
		}

		_FORCE_INLINE_ SelfList<T> *first() { return _first; }
		_FORCE_INLINE_ const SelfList<T> *first() const { return _first; }

		List() {}
		List(const List &) = delete;
		List &operator=(const List &) = delete;

		// Elements still linked are reported, then detached so they never
		// reach back into a list that no longer exists.
		~List() {
			if (unlikely(_first != nullptr)) {
				report_error("~List", "./core/self_list", __LINE__, "Condition \"_first != __null\" is true.");
				SelfList<T> *it = _first;
				while (it) {
					SelfList<T> *next = it->_next;
					it->_root = nullptr;
					it->_next = nullptr;
					it->_prev = nullptr;
					it = next;
				}
			}
		}
	};

private:
	List *_root = nullptr;
	T *_self;
	SelfList<T> *_next = nullptr;
	SelfList<T> *_prev = nullptr;

public:
	_FORCE_INLINE_ bool in_list() const { return _root != nullptr; }
	_FORCE_INLINE_ SelfList<T> *next() { return _next; }
	_FORCE_INLINE_ const SelfList<T> *next() const { return _next; }
	_FORCE_INLINE_ SelfList<T> *prev() { return _prev; }
	_FORCE_INLINE_ const SelfList<T> *prev() const { return _prev; }
	_FORCE_INLINE_ T *self() const { return _self; }

	explicit SelfList(T *p_self) :
			_self(p_self) {}
	SelfList(const SelfList &) = delete;
	SelfList &operator=(const SelfList &) = delete;

	~SelfList() {
		if (_root) {
			_root->remove(this);
		}
	}
};
