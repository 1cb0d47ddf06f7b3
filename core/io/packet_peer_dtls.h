#pragma once

// The interfaces of a DTLS connection over a connected UDP peer and of the
// server that turns UDP peers into DTLS connections. The TLS module installs
// the creation functions; without it creation gives null.

#include "core/crypto/crypto.h"
#include "core/io/packet_peer_udp.h"

class PacketPeerDTLS : public PacketPeer {
	OVCLASS(PacketPeerDTLS, PacketPeer);

protected:
	static PacketPeerDTLS *(*_create)();
	static void register_bindings();

public:
	enum Status {
		STATUS_DISCONNECTED,
		STATUS_HANDSHAKING,
		STATUS_CONNECTED,
		STATUS_ERROR,
		STATUS_ERROR_HOSTNAME_MISMATCH,
	};

	static PacketPeerDTLS *create();
	static void set_create_hook(PacketPeerDTLS *(*p_hook)()) { _create = p_hook; }

	virtual void poll() = 0;
	virtual Error connect_to_peer(Ref<PacketPeerUDP> p_base, bool p_validate_certs = true, const String &p_for_hostname = String(), Ref<X509Certificate> p_ca_certs = Ref<X509Certificate>()) = 0;
	virtual void disconnect_from_peer() = 0;
	virtual Status get_status() const = 0;

	PacketPeerDTLS() {}
};

class DTLSServer : public Reference {
	OVCLASS(DTLSServer, Reference);

protected:
	static DTLSServer *(*_create)();
	static void register_bindings();

public:
	static DTLSServer *create();
	static void set_create_hook(DTLSServer *(*p_hook)()) { _create = p_hook; }

	virtual Error setup(Ref<CryptoKey> p_key, Ref<X509Certificate> p_cert, Ref<X509Certificate> p_ca_chain = Ref<X509Certificate>()) = 0;
	virtual void stop() = 0;
	virtual Ref<PacketPeerDTLS> take_connection(Ref<PacketPeerUDP> p_peer) = 0;

	DTLSServer() {}
};
