/*
 * Adds handshake control and a status to StreamPeer, leaving the protocol work to a subclass
 * reached through a replaceable creation function.
 */
#pragma once

// The interface of a TLS connection over another stream peer. The TLS
// module installs the creation function; without it creation gives null.

#include "core/crypto/crypto.h"
#include "core/io/stream_peer.h"

class StreamPeerSSL : public StreamPeer {
	OVCLASS(StreamPeerSSL, StreamPeer);

protected:
	// One pointer shared by the whole program; installing another hook replaces the earlier one.
	static StreamPeerSSL *(*_create)();
	static void register_bindings();

	// Only stored here, and on unless switched off; a subclass has to read it for it to take
	// effect.
	bool blocking_handshake = true;

public:
	enum Status {
		STATUS_DISCONNECTED,
		STATUS_HANDSHAKING,
		STATUS_CONNECTED,
		STATUS_ERROR,
		STATUS_ERROR_HOSTNAME_MISMATCH,
	};

	static StreamPeerSSL *create();
	// Must run before create() can give an object; passing null turns creation off again.
	static void set_create_hook(StreamPeerSSL *(*p_hook)()) { _create = p_hook; }

	void set_blocking_handshake_enabled(bool p_enabled) { blocking_handshake = p_enabled; }
	bool is_blocking_handshake_enabled() const { return blocking_handshake; }

	virtual void poll() = 0;
	virtual Error accept_stream(Ref<StreamPeer> p_base, Ref<CryptoKey> p_key, Ref<X509Certificate> p_cert, Ref<X509Certificate> p_ca_chain = Ref<X509Certificate>()) = 0;
	virtual Error connect_to_stream(Ref<StreamPeer> p_base, bool p_validate_certs = false, const String &p_for_hostname = String(), Ref<X509Certificate> p_valid_cert = Ref<X509Certificate>()) = 0;
	virtual Status get_status() const = 0;
	virtual void disconnect_from_stream() = 0;

	StreamPeerSSL() {}
};
