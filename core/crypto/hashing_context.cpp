/*
 * Computes MD5, SHA-1 or SHA-256 digests piece by piece with mbed TLS. start allocates a library
 * context for the chosen type, update feeds it chunks, and finish returns the digest and frees the
 * context, after which the object can be started again. A non-null ctx marks a digest in progress:
 * start refuses while there is one, update and finish refuse when there is none. The type field
 * selects the library calls and must stay the one ctx was made for.
 */
#include "core/crypto/hashing_context.h"

#include "core/class_db.h"
#include "core/error_macros.h"
#include "core/method_bind_ext.inc"
#include "core/os/memory.h"
#include "core/variant.h"

#include <mbedtls/md5.h>
#include <mbedtls/sha1.h>
#include <mbedtls/sha256.h>
#include <mbedtls/version.h>

#include <cstring>

// The null checks report the condition the way the rest of the engine
// spells a null pointer.
#define HASHING_FAIL_CTX(m_cond, m_cond_text, m_retval)                                        \
	do {                                                                                       \
		if (unlikely(m_cond)) {                                                                \
			_ERR_REPORT("Condition \"" m_cond_text "\" is true. Returned: " _MKSTR(m_retval)); \
			return m_retval;                                                                   \
		}                                                                                      \
	} while (0)

// mbed TLS 3 dropped the "_ret" suffix of the 2.x digest names.
#if MBEDTLS_VERSION_MAJOR >= 3
#define HASHING_MBED(m_name) m_name
#else
// Joins the suffix to the name, so the calls below are written once for both naming schemes.
#define HASHING_MBED(m_name) m_name##_ret
#endif

namespace {

// Owns the library context of the running digest.
struct DigestHolder {
	// Untyped here: the type field of the owning HashingContext decides which cast is valid.
	void *library_ctx = nullptr;
};

size_t library_ctx_size(HashingContext::HashType p_type) {
	switch (p_type) {
		case HashingContext::HASH_MD5:
			return sizeof(mbedtls_md5_context);
		case HashingContext::HASH_SHA1:
			return sizeof(mbedtls_sha1_context);
		case HashingContext::HASH_SHA256:
			return sizeof(mbedtls_sha256_context);
	}
	// A value outside the enum gives 0, which makes create_ctx stop and start return
	// ERR_UNAVAILABLE.
	return 0;
}

} // namespace

void HashingContext::create_ctx(HashType p_type) {
	size_t size = library_ctx_size(p_type);
	if (size == 0) {
		return;
	}
	DigestHolder *holder = static_cast<DigestHolder *>(memalloc(sizeof(DigestHolder)));
	if (!holder) {
		return;
	}
	// A zero-filled context is the library's initial one.
	holder->library_ctx = memalloc(size);
	if (!holder->library_ctx) {
		// The holder is not in ctx yet, so destroy_ctx could not release it later.
		memfree(holder);
		return;
	}
	memset(holder->library_ctx, 0, size);
	// Assigned last, so the early returns leave ctx null, which is how start learns of a failure.
	ctx = holder;
}

void HashingContext::destroy_ctx() {
	if (!ctx) {
		return;
	}
	DigestHolder *holder = static_cast<DigestHolder *>(ctx);
	// The library's own free must run first, since it wipes the context while the memory is still
	// owned.
	switch (type) {
		case HASH_MD5:
			mbedtls_md5_free(static_cast<mbedtls_md5_context *>(holder->library_ctx));
			break;
		case HASH_SHA1:
			mbedtls_sha1_free(static_cast<mbedtls_sha1_context *>(holder->library_ctx));
			break;
		case HASH_SHA256:
			mbedtls_sha256_free(static_cast<mbedtls_sha256_context *>(holder->library_ctx));
			break;
	}
	memfree(holder->library_ctx);
	memfree(holder);
	// Null lets the destructor call this again after finish and lets start accept a new digest.
	ctx = nullptr;
}

Error HashingContext::start(HashType p_type) {
	// Checked before type changes: a new type during a running digest would make later casts treat
	// its context as the wrong structure.
	HASHING_FAIL_CTX(ctx != nullptr, "ctx != __null", ERR_ALREADY_IN_USE);
	type = p_type;
	create_ctx(p_type);
	HASHING_FAIL_CTX(ctx == nullptr, "ctx == __null", ERR_UNAVAILABLE);

	void *library_ctx = static_cast<DigestHolder *>(ctx)->library_ctx;
	int ret = 0;
	switch (type) {
		case HASH_MD5:
			ret = HASHING_MBED(mbedtls_md5_starts)(static_cast<mbedtls_md5_context *>(library_ctx));
			break;
		case HASH_SHA1:
			ret = HASHING_MBED(mbedtls_sha1_starts)(static_cast<mbedtls_sha1_context *>(library_ctx));
			break;
		case HASH_SHA256:
			// The final 0 selects SHA-256; 1 would select SHA-224, whose digest has 28 bytes
			// instead of 32.
			ret = HASHING_MBED(mbedtls_sha256_starts)(static_cast<mbedtls_sha256_context *>(library_ctx), 0);
			break;
	}
	if (ret != 0) {
		// A digest that never started must not be fed.
		destroy_ctx();
		return FAILED;
	}
	return OK;
}

Error HashingContext::update(PoolVector<uint8_t> p_chunk) {
	HASHING_FAIL_CTX(ctx == nullptr, "ctx == __null", ERR_UNCONFIGURED);
	size_t len = p_chunk.size();
	// An empty chunk is an error rather than a no-op, but the running digest is untouched and can
	// still be fed.
	ERR_FAIL_COND_V(len == 0, FAILED);

	void *library_ctx = static_cast<DigestHolder *>(ctx)->library_ctx;
	PoolVector<uint8_t>::Read r = p_chunk.read();
	int ret = 0;
	switch (type) {
		case HASH_MD5:
			ret = HASHING_MBED(mbedtls_md5_update)(static_cast<mbedtls_md5_context *>(library_ctx), r.ptr(), len);
			break;
		case HASH_SHA1:
			ret = HASHING_MBED(mbedtls_sha1_update)(static_cast<mbedtls_sha1_context *>(library_ctx), r.ptr(), len);
			break;
		case HASH_SHA256:
			ret = HASHING_MBED(mbedtls_sha256_update)(static_cast<mbedtls_sha256_context *>(library_ctx), r.ptr(), len);
			break;
		default:
			return ERR_UNAVAILABLE;
	}
	// A failed update keeps the context, so finish or the destructor still has to release it.
	return ret == 0 ? OK : FAILED;
}

PoolVector<uint8_t> HashingContext::finish() {
	HASHING_FAIL_CTX(ctx == nullptr, "ctx == __null", PoolByteArray());

	void *library_ctx = static_cast<DigestHolder *>(ctx)->library_ctx;
	PoolVector<uint8_t> out;
	Error err = FAILED;
	// The library writes the whole digest without being told the buffer's size, so the length must
	// match the type: 128, 160 or 256 bits.
	int length = type == HASH_MD5 ? 16 : (type == HASH_SHA1 ? 20 : 32);
	if (out.resize(length) == OK) {
		// The write access closes at the end of this block, before out is returned.
		PoolVector<uint8_t>::Write w = out.write();
		int ret = 0;
		switch (type) {
			case HASH_MD5:
				ret = HASHING_MBED(mbedtls_md5_finish)(static_cast<mbedtls_md5_context *>(library_ctx), w.ptr());
				break;
			case HASH_SHA1:
				ret = HASHING_MBED(mbedtls_sha1_finish)(static_cast<mbedtls_sha1_context *>(library_ctx), w.ptr());
				break;
			case HASH_SHA256:
				ret = HASHING_MBED(mbedtls_sha256_finish)(static_cast<mbedtls_sha256_context *>(library_ctx), w.ptr());
				break;
			default:
				ret = -1;
				break;
		}
		err = ret == 0 ? OK : FAILED;
	}
	// Runs before the error check, so a failed finish also ends the digest and a new start is
	// needed in either case.
	destroy_ctx();
	ERR_FAIL_COND_V(err != OK, PoolByteArray());
	return out;
}

HashingContext::~HashingContext() {
	// Releases a digest that was started but never finished.
	destroy_ctx();
}

void HashingContext::register_bindings() {
	ClassDB::bind_native_method("start", &HashingContext::start);
	ClassDB::bind_native_method("update", &HashingContext::update);
	ClassDB::bind_native_method("finish", &HashingContext::finish);

	// Bound so that scripts can name the type they pass to start.
	ClassDB::bind_integer_constant("HashingContext", "", "HASH_MD5", HASH_MD5);
	ClassDB::bind_integer_constant("HashingContext", "", "HASH_SHA1", HASH_SHA1);
	ClassDB::bind_integer_constant("HashingContext", "", "HASH_SHA256", HASH_SHA256);
}
