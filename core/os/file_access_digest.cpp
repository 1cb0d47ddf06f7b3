// MD5 and SHA-256 digests of whole files, read in blocks through the file
// access layer (so files inside packs work too).

#include "core/os/file_access.h"

#include <mbedtls/md5.h>
#include <mbedtls/sha256.h>
#include <mbedtls/version.h>

#include <cstring>

// mbed TLS 3 dropped the "_ret" suffix of the 2.x names.
#if MBEDTLS_VERSION_MAJOR >= 3
#define ORVIK_MBED(m_name) m_name
#else
#define ORVIK_MBED(m_name) m_name##_ret
#endif

namespace {

constexpr int DIGEST_BLOCK = 32768;

struct Md5Digest {
	static constexpr int SIZE = 16;
	mbedtls_md5_context ctx;
	Md5Digest() {
		mbedtls_md5_init(&ctx);
		ORVIK_MBED(mbedtls_md5_starts)
		(&ctx);
	}
	void update(const uint8_t *p_data, size_t p_len) {
		ORVIK_MBED(mbedtls_md5_update)
		(&ctx, p_data, p_len);
	}
	void finish(uint8_t *r_digest) {
		ORVIK_MBED(mbedtls_md5_finish)
		(&ctx, r_digest);
	}
	~Md5Digest() { mbedtls_md5_free(&ctx); }
};

struct Sha256Digest {
	static constexpr int SIZE = 32;
	mbedtls_sha256_context ctx;
	Sha256Digest() {
		mbedtls_sha256_init(&ctx);
		ORVIK_MBED(mbedtls_sha256_starts)
		(&ctx, 0);
	}
	void update(const uint8_t *p_data, size_t p_len) {
		ORVIK_MBED(mbedtls_sha256_update)
		(&ctx, p_data, p_len);
	}
	void finish(uint8_t *r_digest) {
		ORVIK_MBED(mbedtls_sha256_finish)
		(&ctx, r_digest);
	}
	~Sha256Digest() { mbedtls_sha256_free(&ctx); } // also wipes the state
};

template <class D>
String file_digest(const String &p_path) {
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	if (!f) {
		return String();
	}
	D digest;
	uint8_t block[DIGEST_BLOCK];
	// Until a read gives nothing: a source may deliver less than a full
	// block before its end.
	while (true) {
		const int got = f->get_buffer(block, DIGEST_BLOCK);
		if (got <= 0) {
			break;
		}
		digest.update(block, size_t(got));
	}
	memdelete(f);

	uint8_t hash[D::SIZE];
	digest.finish(hash);
	static const char hex[] = "0123456789abcdef";
	String out;
	out.resize(D::SIZE * 2 + 1);
	CharType *dst = out.ptrw();
	for (int i = 0; i < D::SIZE; i++) {
		*dst++ = hex[hash[i] >> 4];
		*dst++ = hex[hash[i] & 0xF];
	}
	*dst = 0;
	memset(hash, 0, sizeof(hash));
	return out;
}

} // namespace

String FileAccess::get_md5(const String &p_path) {
	return file_digest<Md5Digest>(p_path);
}

String FileAccess::get_sha256(const String &p_path) {
	return file_digest<Sha256Digest>(p_path);
}
