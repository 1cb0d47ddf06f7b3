#pragma once

// Interfaces of the cryptography service and its key and certificate
// resources. The TLS module installs the creation hooks; without it every
// creation gives null.

#include "core/resource.h"

class CryptoKey : public Resource {
	OVCLASS(CryptoKey, Resource);

protected:
	static CryptoKey *(*_create)();

public:
	static CryptoKey *create();
	static void set_create_hook(CryptoKey *(*p_hook)()) { _create = p_hook; }
};

class X509Certificate : public Resource {
	OVCLASS(X509Certificate, Resource);

protected:
	static X509Certificate *(*_create)();

public:
	static X509Certificate *create();
	static void set_create_hook(X509Certificate *(*p_hook)()) { _create = p_hook; }
};

class Crypto : public Reference {
	OVCLASS(Crypto, Reference);

protected:
	static Crypto *(*_create)();
	static void register_bindings();

public:
	// Reports when no cryptography back end is installed.
	static Crypto *create();
	static void set_create_hook(Crypto *(*p_hook)()) { _create = p_hook; }

	virtual PoolByteArray generate_random_bytes(int p_bytes) = 0;
	virtual Ref<CryptoKey> generate_rsa(int p_bytes) = 0;
	virtual Ref<X509Certificate> generate_self_signed_certificate(Ref<CryptoKey> p_key, String p_issuer_name, String p_not_before, String p_not_after) = 0;

	Crypto() {}
};
