#pragma once

// Thin wrappers over the TLS library's digests and block cipher.

#include "core/error_list.h"
#include "core/typedefs.h"

class CryptoCore {
public:
	// An AES context; its key schedule is wiped when it is released.
	class AESContext {
		void *ctx = nullptr;

	public:
		// Keys are 256 bits (32 bytes here) or 128 or 192.
		Error set_encode_key(const uint8_t *p_key, int p_bits);
		Error set_decode_key(const uint8_t *p_key, int p_bits);
		// One 16-byte block; input and output may be the same buffer.
		Error encrypt_ecb(const uint8_t p_src[16], uint8_t r_dst[16]);
		Error decrypt_ecb(const uint8_t p_src[16], uint8_t r_dst[16]);

		AESContext();
		~AESContext();
	};

	// The MD5 digest (RFC 1321) of the bytes into 16 bytes.
	static Error md5(const uint8_t *p_src, int p_src_len, uint8_t r_hash[16]);
};
