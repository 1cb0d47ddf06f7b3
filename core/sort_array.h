#pragma once

// The engine's in-place sort and selection of a contiguous array under a
// less-than comparison: an introsort (median-of-three quicksort, heap sort
// once the recursion budget is spent, final insertion sort). Not stable,
// except for ranges of at most 16 elements, which are insertion-sorted.
//
//     ArraySorter<int> sorter;
//     sorter.sort(values, count);
//     ArraySorter<Item *, ItemByWidth> by_width;
//     by_width.select(0, count, count / 2, items);
//
// With Validate set (comparisons that come from scripts), a scan that runs
// into the end of its range reports a broken comparison. Every instance stops
// its scans at the range bounds, so a comparison that is not a strict weak
// order (a NaN among floats, a faulty comparator) gives an unspecified order
// but never an access outside the array. Only integers, enums and pointers
// under the default less-than, a total order, skip those checks.

#include "core/error_macros.h"
#include "core/typedefs.h"

#include <type_traits>
#include <utility>

template <class T, class Comparator = ::Comparator<T>, bool Validate = false>
class ArraySorter {
	// Ranges up to this length are left to the insertion sort.
	static constexpr int INTROSORT_THRESHOLD = 16;

	// Whether scans must watch the range bounds themselves.
	static constexpr bool BOUNDED = Validate ||
									!(std::is_same<Comparator, ::Comparator<T>>::value &&
											(std::is_integral<T>::value || std::is_enum<T>::value || std::is_pointer<T>::value));

	static void _report_bad_compare(const char *p_function, int p_line) {
		report_error(p_function, "core/sort_array", p_line, "bad comparison function; sorting will be broken");
	}

	static _FORCE_INLINE_ void _swap(T &p_a, T &p_b) {
		T tmp = std::move(p_a);
		p_a = std::move(p_b);
		p_b = std::move(tmp);
	}

public:
	Comparator compare;

	// The median of three values, by the comparison.
	inline const T &median_of_3(const T &p_a, const T &p_b, const T &p_c) const {
		if (compare(p_a, p_b)) {
			if (compare(p_b, p_c)) {
				return p_b;
			} else if (compare(p_a, p_c)) {
				return p_c;
			} else {
				return p_a;
			}
		} else if (compare(p_a, p_c)) {
			return p_a;
		} else if (compare(p_b, p_c)) {
			return p_c;
		} else {
			return p_b;
		}
	}

	// floor(log2 n) for n >= 1: the number of halvings that take n to 1.
	static inline int bitlog(int p_n) {
		int k = 0;
		while (p_n > 1) {
			p_n >>= 1;
			k++;
		}
		return k;
	}

	// Heap helpers; indices are relative to p_first.
	inline void push_heap(int p_first, int p_hole_idx, int p_top_index, T p_value, T *p_array) const {
		int parent = (p_hole_idx - 1) / 2;
		while (p_hole_idx > p_top_index && compare(p_array[p_first + parent], p_value)) {
			p_array[p_first + p_hole_idx] = std::move(p_array[p_first + parent]);
			p_hole_idx = parent;
			parent = (p_hole_idx - 1) / 2;
		}
		p_array[p_first + p_hole_idx] = std::move(p_value);
	}

	// Sifts p_value down from the hole, then back up to its place.
	inline void adjust_heap(int p_first, int p_hole_idx, int p_len, T p_value, T *p_array) const {
		int top_index = p_hole_idx;
		int second_child = 2 * p_hole_idx + 2;
		while (second_child < p_len) {
			if (compare(p_array[p_first + second_child], p_array[p_first + (second_child - 1)])) {
				second_child--;
			}
			p_array[p_first + p_hole_idx] = std::move(p_array[p_first + second_child]);
			p_hole_idx = second_child;
			second_child = 2 * (second_child + 1);
		}
		if (second_child == p_len) {
			p_array[p_first + p_hole_idx] = std::move(p_array[p_first + (second_child - 1)]);
			p_hole_idx = second_child - 1;
		}
		push_heap(p_first, p_hole_idx, top_index, std::move(p_value), p_array);
	}

	// Moves the heap top to p_result and sifts p_value into the heap.
	inline void pop_heap(int p_first, int p_last, int p_result, T p_value, T *p_array) const {
		p_array[p_result] = std::move(p_array[p_first]);
		adjust_heap(p_first, 0, p_last - p_first, std::move(p_value), p_array);
	}

	inline void make_heap(int p_first, int p_last, T *p_array) const {
		int len = p_last - p_first;
		if (len < 2) {
			return;
		}
		int parent = (len - 2) / 2;
		while (true) {
			T value = p_array[p_first + parent];
			adjust_heap(p_first, parent, len, std::move(value), p_array);
			if (parent == 0) {
				return;
			}
			parent--;
		}
	}

	inline void sort_heap(int p_first, int p_last, T *p_array) const {
		while (p_last - p_first > 1) {
			p_last--;
			T value = p_array[p_last];
			pop_heap(p_first, p_last, p_last, std::move(value), p_array);
		}
	}

	// Heap sort of [p_first, p_last).
	inline void heap_sort(int p_first, int p_last, T *p_array) const {
		make_heap(p_first, p_last, p_array);
		sort_heap(p_first, p_last, p_array);
	}

	// Leaves the p_middle - p_first smallest elements of [p_first, p_last) in
	// [p_first, p_middle) as a heap whose top, at p_first, is their largest.
	inline void partial_select(int p_first, int p_middle, int p_last, T *p_array) const {
		make_heap(p_first, p_middle, p_array);
		for (int i = p_middle; i < p_last; i++) {
			if (compare(p_array[i], p_array[p_first])) {
				T value = p_array[i];
				pop_heap(p_first, p_middle, i, std::move(value), p_array);
			}
		}
	}

	// Splits [p_first, p_last) around the pivot; returns the split position.
	inline int partitioner(int p_first, int p_last, T p_pivot, T *p_array) const {
		const int unmodified_first = p_first;
		const int unmodified_last = p_last;
		while (true) {
			while (compare(p_array[p_first], p_pivot)) {
				if (BOUNDED && unlikely(p_first == unmodified_last - 1)) {
					if (Validate) {
						_report_bad_compare("partitioner", __LINE__);
					}
					break;
				}
				p_first++;
			}
			p_last--;
			while (compare(p_pivot, p_array[p_last])) {
				if (BOUNDED && unlikely(p_last == unmodified_first)) {
					if (Validate) {
						_report_bad_compare("partitioner", __LINE__);
					}
					break;
				}
				p_last--;
			}
			if (!(p_first < p_last)) {
				return p_first;
			}
			_swap(p_array[p_first], p_array[p_last]);
			p_first++;
		}
	}

	// The partitioning loop over [p_first, p_last); ranges of 16 or fewer
	// elements are left for the final insertion sort.
	inline void introsort(int p_first, int p_last, T *p_array, int p_max_depth) const {
		while (p_last - p_first > INTROSORT_THRESHOLD) {
			if (p_max_depth == 0) {
				heap_sort(p_first, p_last, p_array);
				return;
			}
			p_max_depth--;
			int cut = partitioner(p_first, p_last,
					median_of_3(p_array[p_first], p_array[p_first + (p_last - p_first) / 2], p_array[p_last - 1]),
					p_array);
			introsort(cut, p_last, p_array, p_max_depth);
			p_last = cut;
		}
	}

	inline void introselect(int p_first, int p_nth, int p_last, T *p_array, int p_max_depth) const {
		while (p_last - p_first > 3) {
			if (p_max_depth == 0) {
				partial_select(p_first, p_nth + 1, p_last, p_array);
				// The heap top is the largest of the p_nth - p_first + 1
				// smallest elements: the one that belongs at p_nth.
				_swap(p_array[p_first], p_array[p_nth]);
				return;
			}
			p_max_depth--;
			int cut = partitioner(p_first, p_last,
					median_of_3(p_array[p_first], p_array[p_first + (p_last - p_first) / 2], p_array[p_last - 1]),
					p_array);
			if (cut <= p_nth) {
				p_first = cut;
			} else {
				p_last = cut;
			}
		}
		insertion_sort(p_first, p_last, p_array);
	}

	// Moves p_value down from p_last past every strictly greater element.
	inline void unguarded_linear_insert(int p_last, T p_value, T *p_array) const {
		int next = p_last - 1;
		while (compare(p_value, p_array[next])) {
			if (BOUNDED && unlikely(next == 0)) {
				if (Validate) {
					_report_bad_compare("unguarded_linear_insert", __LINE__);
				}
				break;
			}
			p_array[p_last] = std::move(p_array[next]);
			p_last = next;
			next--;
		}
		p_array[p_last] = std::move(p_value);
	}

	inline void linear_insert(int p_first, int p_last, T *p_array) const {
		T value = p_array[p_last];
		if (compare(value, p_array[p_first])) {
			for (int i = p_last; i > p_first; i--) {
				p_array[i] = std::move(p_array[i - 1]);
			}
			p_array[p_first] = std::move(value);
		} else {
			unguarded_linear_insert(p_last, std::move(value), p_array);
		}
	}

	inline void insertion_sort(int p_first, int p_last, T *p_array) const {
		if (p_first == p_last) {
			return;
		}
		for (int i = p_first + 1; i != p_last; i++) {
			linear_insert(p_first, i, p_array);
		}
	}

	inline void unguarded_insertion_sort(int p_first, int p_last, T *p_array) const {
		for (int i = p_first; i != p_last; i++) {
			T value = p_array[i];
			unguarded_linear_insert(i, std::move(value), p_array);
		}
	}

	inline void final_insertion_sort(int p_first, int p_last, T *p_array) const {
		if (p_last - p_first > INTROSORT_THRESHOLD) {
			insertion_sort(p_first, p_first + INTROSORT_THRESHOLD, p_array);
			unguarded_insertion_sort(p_first + INTROSORT_THRESHOLD, p_last, p_array);
		} else {
			insertion_sort(p_first, p_last, p_array);
		}
	}

	// Sorts [p_first, p_last).
	inline void sort_range(int p_first, int p_last, T *p_array) const {
		if (p_first >= p_last) {
			return;
		}
		introsort(p_first, p_last, p_array, bitlog(p_last - p_first) * 2);
		final_insertion_sort(p_first, p_last, p_array);
	}

	// Sorts the first p_len elements.
	inline void sort(T *p_array, int p_len) const {
		sort_range(0, p_len, p_array);
	}

	// Puts at p_nth the element a full sort would put there, with nothing
	// greater before it and nothing smaller after it.
	inline void select(int p_first, int p_last, int p_nth, T *p_array) const {
		if (p_first >= p_last || p_nth == p_last) {
			return;
		}
		ERR_FAIL_COND(p_nth < p_first || p_nth > p_last);
		introselect(p_first, p_nth, p_last, p_array, bitlog(p_last - p_first) * 2);
	}
};
