#pragma once

// A ring of elements over a power-of-two Vector, with a read and a write
// position. Equal positions mean empty, so a ring of size n holds at most
// n - 1 elements. No operation takes a lock.
//
//     RingBuffer<float> ring(10);              // 1024 slots
//     int stored = ring.write(samples, count);  // as many as fit
//     int got = ring.read(out, ring.data_left());

#include "core/error_macros.h"
#include "core/vector.h"

template <typename T>
class RingBuffer {
	Vector<T> data;
	int read_pos = 0;
	int write_pos = 0;
	int size_mask = 0;

	_FORCE_INLINE_ void inc(int &p_var, int p_size) const {
		p_var += p_size;
		p_var &= size_mask;
	}

public:
	// Largest accepted power: 2^30 slots.
	static constexpr int MAX_POWER = 30;

	// Reads one element; an empty ring gives a default value after a report.
	T read() {
		ERR_FAIL_COND_V(data_left() < 1, T());
		T value = data[read_pos];
		inc(read_pos, 1);
		return value;
	}

	// Copies up to p_size elements out from the read position, in at most
	// two runs, advancing it when asked; returns the count copied.
	int read(T *p_buf, int p_size, bool p_advance = true) {
		int to_read = MIN(data_left(), p_size);
		if (to_read <= 0) {
			return 0;
		}
		ERR_FAIL_NULL_V(p_buf, 0);
		const T *r = data.ptr();
		int pos = read_pos;
		int dst = 0;
		int left = to_read;
		while (left) {
			int end = MIN(pos + left, size());
			int total = end - pos;
			for (int i = 0; i < total; i++) {
				p_buf[dst + i] = r[pos + i];
			}
			left -= total;
			dst += total;
			pos = (pos + total) & size_mask;
		}
		if (p_advance) {
			inc(read_pos, to_read);
		}
		return to_read;
	}

	// Copies up to p_size elements starting p_offset after the read position,
	// without moving it; returns the count copied.
	int copy(T *p_buf, int p_offset, int p_size) const {
		int left = data_left();
		if (p_offset < 0 || p_offset >= left || p_size <= 0) {
			return 0;
		}
		ERR_FAIL_NULL_V(p_buf, 0);
		int to_read = MIN(left - p_offset, p_size);
		const T *r = data.ptr();
		int pos = (read_pos + p_offset) & size_mask;
		int dst = 0;
		int remaining = to_read;
		while (remaining) {
			int end = MIN(pos + remaining, size());
			int total = end - pos;
			for (int i = 0; i < total; i++) {
				p_buf[dst + i] = r[pos + i];
			}
			remaining -= total;
			dst += total;
			pos = (pos + total) & size_mask;
		}
		return to_read;
	}

	// Skips up to p_n readable elements; returns the count skipped.
	int advance_read(int p_n) {
		p_n = CLAMP(p_n, 0, data_left());
		inc(read_pos, p_n);
		return p_n;
	}

	// Stores one element; a full ring refuses it.
	Error write(const T &p_v) {
		if (unlikely(space_left() < 1)) {
			report_error("write", "./core/ring_buffer", __LINE__, "Condition \"space_left() < 1\" is true. Returned: FAILED");
			return FAILED;
		}
		data.write[write_pos] = p_v;
		inc(write_pos, 1);
		return OK;
	}

	// Stores as many of p_size elements as fit, in at most two runs; returns
	// the count stored.
	int write(const T *p_buf, int p_size) {
		int to_write = MIN(p_size, space_left());
		if (to_write <= 0) {
			return 0;
		}
		ERR_FAIL_NULL_V(p_buf, 0);
		T *w = data.ptrw();
		int src = 0;
		int left = to_write;
		while (left) {
			int end = MIN(write_pos + left, size());
			int total = end - write_pos;
			for (int i = 0; i < total; i++) {
				w[write_pos + i] = p_buf[src + i];
			}
			inc(write_pos, total);
			left -= total;
			src += total;
		}
		return to_write;
	}

	inline int space_left() const {
		int left = read_pos - write_pos;
		if (left < 0) {
			return size() + left - 1;
		}
		if (left == 0) {
			return size() - 1;
		}
		return left - 1;
	}

	inline int data_left() const {
		return size() - space_left() - 1;
	}

	inline int size() const {
		return data.size();
	}

	inline void clear() {
		read_pos = 0;
		write_pos = 0;
	}

	// Resizes to 2^p_power slots. Growing keeps the contents in order, moving
	// the part that wrapped round the old end; shrinking keeps the positions
	// inside the ring but not the contents.
	void resize(int p_power) {
		ERR_FAIL_COND(p_power < 0 || p_power > MAX_POWER);
		int old_size = size();
		int new_size = 1 << p_power;
		int mask = new_size - 1;
		if (data.resize(new_size) != OK) {
			return;
		}
		if (old_size < new_size && read_pos > write_pos) {
			T *w = data.ptrw();
			for (int i = 0; i < write_pos; i++) {
				w[(old_size + i) & mask] = w[i];
			}
			write_pos = (old_size + write_pos) & mask;
		} else {
			read_pos = read_pos & mask;
			write_pos = write_pos & mask;
		}
		size_mask = mask;
	}

	explicit RingBuffer(int p_power = 0) {
		resize(p_power);
	}
};
