#include "core/io/fastlz.h"

#include <cstring>

// Instructions: a control byte whose top three bits are 0 starts a run of
// (low five bits + 1) literals. Otherwise it starts a match: the top three
// bits are the length minus 2 (7: more length bytes follow), the low five
// bits the high part of the distance minus 1, followed by its low byte.

namespace {

constexpr int MAX_COPY = 32;
constexpr int MAX_L1_LEN = 264;
constexpr int MAX_L1_DISTANCE = 8192;
constexpr int MAX_L2_DISTANCE = 8191;
constexpr int MAX_FAR_DISTANCE = 65535 + MAX_L2_DISTANCE;
constexpr int HASH_LOG = 13;
constexpr int HASH_SIZE = 1 << HASH_LOG;

inline uint32_t read3(const uint8_t *p) {
	return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16);
}

inline uint32_t hash3(uint32_t p_value) {
	return (p_value * 2654435761u) >> (32 - HASH_LOG);
}

uint8_t *emit_literals(uint8_t *op, const uint8_t *p_src, int p_count) {
	while (p_count > 0) {
		const int run = p_count < MAX_COPY ? p_count : MAX_COPY;
		*op++ = (uint8_t)(run - 1);
		memcpy(op, p_src, run);
		op += run;
		p_src += run;
		p_count -= run;
	}
	return op;
}

// p_offset is the distance minus 1.
uint8_t *emit_match(uint8_t *op, int p_level, int p_length, int p_offset) {
	const int len = p_length - 2;
	if (p_level == 1) {
		if (len < 7) {
			*op++ = (uint8_t)((len << 5) + (p_offset >> 8));
		} else {
			*op++ = (uint8_t)((7 << 5) + (p_offset >> 8));
			*op++ = (uint8_t)(len - 7);
		}
		*op++ = (uint8_t)(p_offset & 255);
		return op;
	}

	const bool far = p_offset >= MAX_L2_DISTANCE;
	const int high = far ? 31 : (p_offset >> 8);
	if (len < 7) {
		*op++ = (uint8_t)((len << 5) + high);
	} else {
		*op++ = (uint8_t)((7 << 5) + high);
		int extra = len - 7;
		while (extra >= 255) {
			*op++ = 255;
			extra -= 255;
		}
		*op++ = (uint8_t)extra;
	}
	if (far) {
		const int far_offset = p_offset - MAX_L2_DISTANCE;
		*op++ = 255;
		*op++ = (uint8_t)(far_offset >> 8);
		*op++ = (uint8_t)(far_offset & 255);
	} else {
		*op++ = (uint8_t)(p_offset & 255);
	}
	return op;
}

} // namespace

int fastlz_compress_level(int p_level, const void *p_input, int p_length, void *p_output) {
	if ((p_level != 1 && p_level != 2) || p_length <= 0 || !p_input || !p_output) {
		return 0;
	}
	const uint8_t *in = (const uint8_t *)p_input;
	uint8_t *out = (uint8_t *)p_output;
	uint8_t *op = out;

	const int max_distance = p_level == 1 ? MAX_L1_DISTANCE : MAX_FAR_DISTANCE + 1;
	const int max_length = p_level == 1 ? MAX_L1_LEN : INT32_MAX;

	int32_t table[HASH_SIZE];
	for (int i = 0; i < HASH_SIZE; i++) {
		table[i] = -1;
	}

	int anchor = 0;
	int ip = 0;
	while (ip + 3 <= p_length) {
		const uint32_t seq = read3(in + ip);
		const uint32_t h = hash3(seq);
		const int ref = table[h];
		table[h] = ip;

		const int distance = ip - ref;
		if (ref < 0 || distance > max_distance || read3(in + ref) != seq) {
			ip++;
			continue;
		}

		int length = 3;
		const int limit = MIN(p_length - ip, max_length);
		while (length < limit && in[ref + length] == in[ip + length]) {
			length++;
		}
		// A far match costs four bytes: shorter ones would grow the output.
		if (p_level == 2 && distance - 1 >= MAX_L2_DISTANCE && length < 5) {
			ip++;
			continue;
		}

		op = emit_literals(op, in + anchor, ip - anchor);
		op = emit_match(op, p_level, length, distance - 1);

		// Keep the table warm at the end of the match for the next search.
		const int end = ip + length;
		if (end + 3 <= p_length && end >= 2) {
			table[hash3(read3(in + end - 2))] = end - 2;
			table[hash3(read3(in + end - 1))] = end - 1;
		}
		ip = end;
		anchor = ip;
	}
	op = emit_literals(op, in + anchor, p_length - anchor);

	// The first instruction is always a literal run; its top bits name the
	// level.
	out[0] |= (uint8_t)((p_level - 1) << 5);
	return (int)(op - out);
}

int fastlz_decompress(const void *p_input, int p_length, void *p_output, int p_max_output) {
	if (p_length <= 0 || !p_input || !p_output || p_max_output < 0) {
		return 0;
	}
	const uint8_t *ip = (const uint8_t *)p_input;
	const uint8_t *ip_end = ip + p_length;
	uint8_t *out = (uint8_t *)p_output;
	uint8_t *op = out;
	uint8_t *op_end = out + p_max_output;

	const int level = (*ip >> 5) + 1;
	if (level != 1 && level != 2) {
		return 0;
	}

	uint32_t ctrl = *ip++ & 31;
	while (true) {
		if (ctrl >= 32) {
			uint32_t len = (ctrl >> 5) - 1;
			uint32_t offset = (ctrl & 31) << 8;
			if (len == 6) {
				if (level == 1) {
					if (ip >= ip_end) {
						return 0;
					}
					len += *ip++;
				} else {
					uint8_t code;
					do {
						if (ip >= ip_end) {
							return 0;
						}
						code = *ip++;
						len += code;
						// Longer than any output could hold.
						if (len > (uint32_t)p_max_output) {
							return 0;
						}
					} while (code == 255);
				}
			}
			if (ip >= ip_end) {
				return 0;
			}
			const uint8_t code = *ip++;
			uint32_t distance = offset + code + 1;
			if (level == 2 && code == 255 && offset == (31 << 8)) {
				if (ip + 2 > ip_end) {
					return 0;
				}
				const uint32_t far_offset = ((uint32_t)ip[0] << 8) | ip[1];
				ip += 2;
				distance = far_offset + MAX_L2_DISTANCE + 1;
			}
			len += 3;

			if (distance > (uint32_t)(op - out) || len > (uint32_t)(op_end - op)) {
				return 0;
			}
			const uint8_t *ref = op - distance;
			if (distance >= len) {
				memcpy(op, ref, len);
				op += len;
			} else {
				// Overlapping: the copy repeats the bytes it has just written.
				for (uint32_t i = 0; i < len; i++) {
					*op++ = *ref++;
				}
			}
		} else {
			const uint32_t run = ctrl + 1;
			if (run > (uint32_t)(ip_end - ip) || run > (uint32_t)(op_end - op)) {
				return 0;
			}
			memcpy(op, ip, run);
			ip += run;
			op += run;
		}

		if (ip >= ip_end) {
			break;
		}
		ctrl = *ip++;
	}
	return (int)(op - out);
}
