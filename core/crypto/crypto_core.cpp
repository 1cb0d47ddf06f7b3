/*
 * Wraps the AES block functions and MD5 of mbed TLS, turning nonzero library results into FAILED.
 * An AES context is allocated with its object and needs a key set for the wanted direction before
 * it processes a block. MD5 runs start to finish in one call and keeps no state.
 */
#include "core/crypto/crypto_core.h"

#include "core/error_macros.h"
#include "core/os/memory.h"

#include <mbedtls/aes.h>
#include <mbedtls/md5.h>
#include <mbedtls/version.h>

// mbed TLS 3 dropped the "_ret" suffix of the 2.x digest names.
#if MBEDTLS_VERSION_MAJOR >= 3
#define CRYPTO_MBED(m_name) m_name
#else
// Pastes the suffix on: mbedtls_md5_starts becomes mbedtls_md5_starts_ret.
#define CRYPTO_MBED(m_name) m_name##_ret
#endif

CryptoCore::AESContext::AESContext() {
	// A constructor cannot return an error, so a failed allocation leaves ctx null and the methods
	// answer ERR_OUT_OF_MEMORY.
	ctx = memalloc(sizeof(mbedtls_aes_context));
	if (ctx) {
		mbedtls_aes_init(static_cast<mbedtls_aes_context *>(ctx));
	}
}

CryptoCore::AESContext::~AESContext() {
	if (ctx) {
		// Wipes the key schedule.
		mbedtls_aes_free(static_cast<mbedtls_aes_context *>(ctx));
		memfree(ctx);
	}
}

Error CryptoCore::AESContext::set_encode_key(const uint8_t *p_key, int p_bits) {
	ERR_FAIL_NULL_V(ctx, ERR_OUT_OF_MEMORY);
	int ret = mbedtls_aes_setkey_enc(static_cast<mbedtls_aes_context *>(ctx), p_key, unsigned(p_bits));
	return ret ? FAILED : OK;
}

Error CryptoCore::AESContext::set_decode_key(const uint8_t *p_key, int p_bits) {
	ERR_FAIL_NULL_V(ctx, ERR_OUT_OF_MEMORY);
	// Decryption needs its own key schedule, which replaces one set for encryption, so a context
	// serves one direction at a time.
	int ret = mbedtls_aes_setkey_dec(static_cast<mbedtls_aes_context *>(ctx), p_key, unsigned(p_bits));
	return ret ? FAILED : OK;
}

Error CryptoCore::AESContext::encrypt_ecb(const uint8_t p_src[16], uint8_t r_dst[16]) {
	ERR_FAIL_NULL_V(ctx, ERR_OUT_OF_MEMORY);
	int ret = mbedtls_aes_crypt_ecb(static_cast<mbedtls_aes_context *>(ctx), MBEDTLS_AES_ENCRYPT, p_src, r_dst);
	return ret ? FAILED : OK;
}

Error CryptoCore::AESContext::decrypt_ecb(const uint8_t p_src[16], uint8_t r_dst[16]) {
	ERR_FAIL_NULL_V(ctx, ERR_OUT_OF_MEMORY);
	int ret = mbedtls_aes_crypt_ecb(static_cast<mbedtls_aes_context *>(ctx), MBEDTLS_AES_DECRYPT, p_src, r_dst);
	return ret ? FAILED : OK;
}

Error CryptoCore::md5(const uint8_t *p_src, int p_src_len, uint8_t r_hash[16]) {
	mbedtls_md5_context ctx;
	mbedtls_md5_init(&ctx);
	int ret = CRYPTO_MBED(mbedtls_md5_starts)(&ctx);
	// A step runs only if the one before succeeded, but the context is freed either way.
	if (!ret) {
		ret = CRYPTO_MBED(mbedtls_md5_update)(&ctx, p_src, size_t(p_src_len));
	}
	if (!ret) {
		ret = CRYPTO_MBED(mbedtls_md5_finish)(&ctx, r_hash);
	}
	mbedtls_md5_free(&ctx);
	return ret ? FAILED : OK;
}
