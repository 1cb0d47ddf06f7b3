#pragma once

// An MD5, SHA-1 or SHA-256 digest over data fed in chunks.
//
//     Ref<HashingContext> hash;
//     hash.instance();
//     hash->start(HashingContext::HASH_SHA256);
//     hash->update(chunk);
//     PoolByteArray digest = hash->finish(); // 32 bytes

#include "core/pool_vector.h"
#include "core/reference.h"

class HashingContext : public Reference {
	OVCLASS(HashingContext, Reference);

public:
	enum HashType {
		HASH_MD5,
		HASH_SHA1,
		HASH_SHA256
	};

private:
	void *ctx = nullptr;
	HashType type = HASH_MD5;

	void create_ctx(HashType p_type);
	void destroy_ctx();

protected:
	static void register_bindings();

public:
	// ERR_ALREADY_IN_USE while a digest runs, ERR_UNAVAILABLE for an unknown type.
	Error start(HashType p_type);
	// ERR_UNCONFIGURED before start; FAILED for an empty chunk.
	Error update(PoolVector<uint8_t> p_chunk);
	// The digest (16, 20 or 32 bytes); the context is released in any case.
	PoolVector<uint8_t> finish();

	HashingContext() {}
	~HashingContext() override;
};
