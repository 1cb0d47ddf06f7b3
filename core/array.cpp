/*
 * Implements a list of Variants whose copies share one reference-counted block, so a change made
 * through one Array shows in every other Array on that block. Copying and assignment go through
 * _ref, which takes the new block before _unref lets go of the old one, and the last handle frees
 * it. Separate storage comes from duplicate or slice, which fill a new block. Searches compare
 * with ==, while sorting, bisecting, min and max use the Variant ordering or a method of a given
 * object. Binary search needs an array already sorted by the same comparison.
 */
#include "core/array.h"

#include "core/hashfuncs.h"
#include "core/math/math_funcs.h"
#include "core/object.h"
#include "core/safe_refcount.h"
#include "core/sort_array.h"
#include "core/variant.h"
#include "core/vector.h"

// The block that handles share. Its refcount counts Array handles and is separate from any sharing
// the Vector does with its element storage.
class ArrayPrivate {
public:
	SafeRefCount refcount;
	Vector<Variant> array;
};

// Moves this handle to the block of p_from. The new reference is taken before the old one is
// dropped, because p_from may be an element inside the old block, as when an array is assigned its
// own first element, and would be destroyed with it. On either error the handle stays on its old
// block.
void Array::_ref(const Array &p_from) const {
	ArrayPrivate *fp = p_from._p;
	if (unlikely(!fp)) {
		report_error("_ref", "core/array", __LINE__, "Condition \"!_fp\" is true.");
		return;
	}
	if (fp == _p) {
		return;
	}
	bool success = fp->refcount.ref();
	if (unlikely(!success)) {
		report_error("_ref", "core/array", __LINE__, "Condition \"!success\" is true.");
		return;
	}
	_unref();
	_p = fp;
}

void Array::_unref() const {
	if (!_p) {
		return;
	}
	// True means this was the last handle, so the block goes, and its elements with it.
	if (_p->refcount.unref()) {
		memdelete(_p);
	}
	_p = nullptr;
}

// Goes through write, so the element storage is made unshared even if the caller only reads. The
// reference holds only until the array is resized or its storage is replaced.
Variant &Array::operator[](int p_idx) {
	return _p->array.write[p_idx];
}

const Variant &Array::operator[](int p_idx) const {
	return _p->array.get(p_idx);
}

const Variant &Array::get(int p_idx) const {
	return _p->array.get(p_idx);
}

void Array::set(int p_idx, const Variant &p_value) {
	_p->array.write[p_idx] = p_value;
}

int Array::size() const {
	return _p->array.size();
}

bool Array::empty() const {
	return _p->array.empty();
}

void Array::clear() {
	_p->array.clear();
}

// This is the address of the elements and not of the shared block, so it can change when the
// storage is reallocated.
const void *Array::id() const {
	return _p->array.ptr();
}

uint32_t Array::hash() const {
	return _hash(nullptr);
}

// Mixes the element hashes in order into a running value, so [1, 2] and [2, 1] are fed in
// differently, and an empty array gives just the seed. The path lists the containers being hashed
// above this one.
uint32_t Array::_hash(const void *p_path) const {
	const Variant::Visit *path = static_cast<const Variant::Visit *>(p_path);
	uint32_t h = hash_djb2_one_32(0);
	// An array met again below itself adds nothing more.
	if (Variant::Visit::has(path, _p, nullptr)) {
		return h;
	}
	// Each level links its entry from its own stack frame, so the path needs no allocation and
	// shrinks by itself on return.
	Variant::Visit visit{ _p, nullptr, path };
	const Variant *elements = _p->array.ptr();
	const int count = _p->array.size();
	for (int i = 0; i < count; i++) {
		h = hash_djb2_one_32(elements[i]._hash(&visit), h);
	}
	return h;
}

Array &Array::operator=(const Array &p_array) {
	_ref(p_array);
	return *this;
}

Error Array::resize(int p_new_size) {
	return _p->array.resize(p_new_size);
}

void Array::push_back(const Variant &p_value) {
	_p->array.push_back(p_value);
}

void Array::push_front(const Variant &p_value) {
	_p->array.insert(0, p_value);
}

void Array::append_array(const Array &p_array) {
	// Vector::append_array holds its own reference to the source's storage,
	// so an array appended to itself gets the elements it had before.
	_p->array.append_array(p_array._p->array);
}

Error Array::insert(int p_pos, const Variant &p_value) {
	return _p->array.insert(p_pos, p_value);
}

void Array::remove(int p_pos) {
	_p->array.remove(p_pos);
}

// Removes only the first match: erasing 1 from [1, 2, 1] leaves [2, 1]. Without a match nothing
// changes.
void Array::erase(const Variant &p_value) {
	int idx = find(p_value);
	if (idx >= 0) {
		_p->array.remove(idx);
	}
}

Variant Array::front() const {
	if (unlikely(_p->array.size() == 0)) {
		report_error("front", "core/array", __LINE__, "Condition \"_p->array.size() == 0\" is true. Returned: Variant()");
		return Variant();
	}
	return _p->array[0];
}

Variant Array::back() const {
	if (unlikely(_p->array.size() == 0)) {
		report_error("back", "core/array", __LINE__, "Condition \"_p->array.size() == 0\" is true. Returned: Variant()");
		return Variant();
	}
	return _p->array[_p->array.size() - 1];
}

Variant Array::pop_back() {
	int size = _p->array.size();
	if (size == 0) {
		return Variant();
	}
	// The value is copied out first, since the resize destroys the element. An empty array gives a
	// null Variant without an error, unlike back.
	Variant value = _p->array[size - 1];
	_p->array.resize(size - 1);
	return value;
}

Variant Array::pop_front() {
	if (_p->array.size() == 0) {
		return Variant();
	}
	Variant value = _p->array[0];
	_p->array.remove(0);
	return value;
}

// A negative start finds nothing, as it is not counted from the end the way rfind does it. A start
// past the end skips the loop and also gives -1.
int Array::find(const Variant &p_value, int p_from) const {
	const int size = _p->array.size();
	if (p_from < 0 || size == 0) {
		return -1;
	}
	const Variant *elements = _p->array.ptr();
	for (int i = p_from; i < size; i++) {
		if (elements[i] == p_value) {
			return i;
		}
	}
	return -1;
}

int Array::rfind(const Variant &p_value, int p_from) const {
	const int size = _p->array.size();
	if (size == 0) {
		return -1;
	}
	// A negative start counts from the end, and one still out of range falls back to the last
	// element. With 5 elements, -2 starts at 3, while -7 and 9 both start at 4.
	if (p_from < 0) {
		p_from += size;
	}
	if (p_from < 0 || p_from >= size) {
		p_from = size - 1;
	}
	const Variant *elements = _p->array.ptr();
	for (int i = p_from; i >= 0; i--) {
		if (elements[i] == p_value) {
			return i;
		}
	}
	return -1;
}

int Array::find_last(const Variant &p_value) const {
	return rfind(p_value, -1);
}

int Array::count(const Variant &p_value) const {
	const int size = _p->array.size();
	const Variant *elements = _p->array.ptr();
	int amount = 0;
	for (int i = 0; i < size; i++) {
		if (elements[i] == p_value) {
			amount++;
		}
	}
	return amount;
}

bool Array::has(const Variant &p_value) const {
	return find(p_value, 0) != -1;
}

void Array::invert() {
	_p->array.invert();
}

// Walks down from the end and swaps each position with one at or below it. Since j may equal i, an
// element can stay in place; three elements have 3 * 2 = 6 ways through the loop, one for each
// order.
void Array::shuffle() {
	const int n = _p->array.size();
	if (n < 2) {
		return;
	}
	Variant *data = _p->array.ptrw();
	for (int i = n - 1; i >= 1; i--) {
		const int j = int(Math::rand() % uint32_t(i + 1));
		SWAP(data[i], data[j]);
	}
}

namespace {

// a is below b when the operator table's < is defined for them and true.
struct VariantLess {
	_FORCE_INLINE_ bool operator()(const Variant &p_a, const Variant &p_b) const {
		bool valid = false;
		bool less = Variant::compare_less(p_a, p_b, valid);
		return valid && less;
	}
};

// a is below b when the method called with (a, b) succeeds with a true value.
struct VariantCustomLess {
	Object *obj = nullptr;
	StringName func;

	_FORCE_INLINE_ bool operator()(const Variant &p_a, const Variant &p_b) const {
		const Variant *args[2] = { &p_a, &p_b };
		Variant::CallError err;
		Variant result = obj->call(func, args, 2, err);
		return err.error == Variant::CallError::CALL_OK && result.booleanize();
	}
};

// Finds where p_value belongs in an array sorted by p_less: before any equal elements or after
// them. For 3 in [1, 3, 3, 5] that is index 1 with p_before and index 3 without. A value above all
// others gives the size, and an empty array gives 0.
template <class Less>
int bisect(const Vector<Variant> &p_array, const Variant &p_value, bool p_before, const Less &p_less) {
	int lo = 0;
	int hi = p_array.size();
	const Variant *elements = p_array.ptr();
	if (p_before) {
		while (lo < hi) {
			const int mid = (lo + hi) / 2;
			if (p_less(elements[mid], p_value)) {
				lo = mid + 1;
			} else {
				hi = mid;
			}
		}
	} else {
		while (lo < hi) {
			const int mid = (lo + hi) / 2;
			if (p_less(p_value, elements[mid])) {
				hi = mid;
			} else {
				lo = mid + 1;
			}
		}
	}
	return lo;
}

} // namespace

// Sorts in place, so all handles on the block see the new order, and returns this array for
// chaining.
Array &Array::sort() {
	const int size = _p->array.size();
	if (size == 0) {
		return *this;
	}
	ArraySorter<Variant, VariantLess> sorter;
	sorter.sort(_p->array.ptrw(), size);
	return *this;
}

Array &Array::sort_custom(Object *p_obj, const StringName &p_function) {
	if (unlikely(!p_obj)) {
		report_error("sort_custom", "core/array", __LINE__, "Parameter \"p_obj\" is null.");
		return *this;
	}
	const int size = _p->array.size();
	if (size == 0) {
		return *this;
	}
	ArraySorter<Variant, VariantCustomLess, true> sorter;
	sorter.compare.obj = p_obj;
	sorter.compare.func = p_function;
	sorter.sort(_p->array.ptrw(), size);
	return *this;
}

int Array::bsearch(const Variant &p_value, bool p_before) {
	return bisect(_p->array, p_value, p_before, VariantLess());
}

int Array::bsearch_custom(const Variant &p_value, Object *p_obj, const StringName &p_function, bool p_before) {
	if (unlikely(!p_obj)) {
		report_error("bsearch_custom", "core/array", __LINE__, "Parameter \"p_obj\" is null.");
		return 0;
	}
	VariantCustomLess less;
	less.obj = p_obj;
	less.func = p_function;
	return bisect(_p->array, p_value, p_before, less);
}

Variant Array::min() const {
	const int size = _p->array.size();
	if (size == 0) {
		return Variant();
	}
	const Variant *elements = _p->array.ptr();
	int candidate = 0;
	for (int i = 1; i < size; i++) {
		bool valid = false;
		bool less = Variant::compare_less(elements[i], elements[candidate], valid);
		// One pair that can't be compared makes the whole result null. A single element is
		// returned without any comparison, and of equal elements the first is kept.
		if (!valid) {
			return Variant();
		}
		if (less) {
			candidate = i;
		}
	}
	return elements[candidate];
}

Variant Array::max() const {
	const int size = _p->array.size();
	if (size == 0) {
		return Variant();
	}
	const Variant *elements = _p->array.ptr();
	int candidate = 0;
	for (int i = 1; i < size; i++) {
		bool valid = false;
		bool greater = Variant::compare_greater(elements[i], elements[candidate], valid);
		if (!valid) {
			return Variant();
		}
		if (greater) {
			candidate = i;
		}
	}
	return elements[candidate];
}

// Without p_deep only the outer list is new, and nested arrays still share their blocks with the
// original. With it each element is asked for a deep copy of itself.
Array Array::duplicate(bool p_deep) const {
	Array new_array;
	const int size = _p->array.size();
	if (size == 0 || new_array.resize(size) != OK) {
		return new_array;
	}
	const Variant *source = _p->array.ptr();
	Variant *target = new_array._p->array.ptrw();
	for (int i = 0; i < size; i++) {
		target[i] = p_deep ? source[i].duplicate(true) : source[i];
	}
	return new_array;
}

// Both ends are inclusive and may be negative to count from the end. With 5 elements, begin 1, end
// 3 and step 1 take indices 1, 2 and 3, while begin -1, end 0 and step -2 take 4, 2 and 0.
Array Array::slice(int p_begin, int p_end, int p_step, bool p_deep) const {
	Array new_arr;
	if (unlikely(p_step == 0)) {
		report_error("slice", "core/array", __LINE__, "Condition \"p_step == 0\" is true. Returned: new_arr");
		return new_arr;
	}
	const int size = _p->array.size();
	if (size == 0) {
		return new_arr;
	}
	// A range lying wholly outside the array must be caught before clamping, which would otherwise
	// move its end onto a real element and return that one.
	if (p_step > 0 && (p_begin >= size || p_end < -size)) {
		return new_arr;
	}
	if (p_step < 0 && (p_begin < -size || p_end >= size)) {
		return new_arr;
	}
	// Clamping to -size first means that adding the size can't leave an index below zero: with 5
	// elements, -9 becomes -5 and then 0.
	p_begin = CLAMP(p_begin, -size, size - 1);
	p_end = CLAMP(p_end, -size, size - 1);
	if (p_begin < 0) {
		p_begin += size;
	}
	if (p_end < 0) {
		p_end += size;
	}
	// Both ends lie in [0, size), so neither the difference nor the count
	// can overflow.
	const int64_t count = MAX(int64_t(0), (int64_t(p_end) - p_begin + p_step) / p_step);
	// The count is zero when the step leads away from the end: begin 3, end 1 and step 1 give -1,
	// which is raised to 0.
	if (count == 0 || new_arr.resize(int(count)) != OK) {
		return new_arr;
	}
	const Variant *source = _p->array.ptr();
	Variant *target = new_arr._p->array.ptrw();
	int dest_idx = 0;
	// The index is 64 bits wide because a step near the int limit would overflow an int on the
	// last addition, before the loop test could stop it.
	for (int64_t idx = p_begin; p_step > 0 ? idx <= p_end : idx >= p_end; idx += p_step) {
		if (unlikely(dest_idx < 0 || dest_idx >= count)) {
			report_error("slice", "core/array", __LINE__, "Condition \"dest_idx < 0 || dest_idx >= new_arr_size\" is true. Returned: Array()");
			return Array();
		}
		target[dest_idx++] = p_deep ? source[idx].duplicate(true) : source[idx];
	}
	return new_arr;
}

// _ref compares and releases the current _p, so this relies on _p starting out null.
Array::Array(const Array &p_from) {
	_ref(p_from);
}

// The block is allocated even for an empty array, which is why the methods use _p without a null
// check.
Array::Array() {
	_p = memnew(ArrayPrivate);
	_p->refcount.init();
}

Array::~Array() {
	_unref();
}
