/*
 * Routes creation of keys, certificates and the crypto service through installable function
 * pointers, so this code calls no cryptography library itself.
 */
#include "core/crypto/crypto.h"

#include "core/method_bind_ext.inc"

CryptoKey *(*CryptoKey::_create)() = nullptr;
X509Certificate *(*X509Certificate::_create)() = nullptr;
Crypto *(*Crypto::_create)() = nullptr;

CryptoKey *CryptoKey::create() {
	return _create ? _create() : nullptr;
}

X509Certificate *X509Certificate::create() {
	return _create ? _create() : nullptr;
}

Crypto *Crypto::create() {
	if (_create) {
		return _create();
	}
	// Only the service reports a missing hook; keys and certificates just return null.
	report_error("create", "core/crypto/crypto", __LINE__, "Method failed. Returning: __null");
	return nullptr;
}

void Crypto::register_bindings() {
	ClassDB::bind_native_method("generate_random_bytes", &Crypto::generate_random_bytes);
	ClassDB::bind_native_method("generate_rsa", &Crypto::generate_rsa);
	// The three defaults fill the issuer name and the validity dates; the key has none.
	ClassDB::bind_native_method("generate_self_signed_certificate", &Crypto::generate_self_signed_certificate, String("CN=myserver,O=myorganisation,C=IT"), String("20140101000000"), String("20340101000000"));
}
