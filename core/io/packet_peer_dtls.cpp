/*
 * Holds the creation hooks behind the DTLS peer and server interfaces and binds their methods for
 * scripts. Each create() calls the function stored by set_create_hook(), so callers get a working
 * object without knowing the class that implements it.
 */
#include "core/io/packet_peer_dtls.h"

#include "core/method_bind_ext.inc"

// A create() that runs before set_create_hook() finds null here and gives null, so callers must
// test the result.
PacketPeerDTLS *(*PacketPeerDTLS::_create)() = nullptr;
DTLSServer *(*DTLSServer::_create)() = nullptr;

PacketPeerDTLS *PacketPeerDTLS::create() {
	return _create ? _create() : nullptr;
}

void PacketPeerDTLS::register_bindings() {
	ClassDB::bind_native_method("poll", &PacketPeerDTLS::poll);
	// The trailing values are the defaults of the last three parameters, matching those in the
	// header.
	ClassDB::bind_native_method("connect_to_peer", &PacketPeerDTLS::connect_to_peer, true, String(), Ref<X509Certificate>());
	ClassDB::bind_native_method("get_status", &PacketPeerDTLS::get_status);
	ClassDB::bind_native_method("disconnect_from_peer", &PacketPeerDTLS::disconnect_from_peer);

	const StringName cls = get_class_static();
	ClassDB::bind_integer_constant(cls, "Status", "STATUS_DISCONNECTED", STATUS_DISCONNECTED);
	ClassDB::bind_integer_constant(cls, "Status", "STATUS_HANDSHAKING", STATUS_HANDSHAKING);
	ClassDB::bind_integer_constant(cls, "Status", "STATUS_CONNECTED", STATUS_CONNECTED);
	ClassDB::bind_integer_constant(cls, "Status", "STATUS_ERROR", STATUS_ERROR);
	ClassDB::bind_integer_constant(cls, "Status", "STATUS_ERROR_HOSTNAME_MISMATCH", STATUS_ERROR_HOSTNAME_MISMATCH);
}

DTLSServer *DTLSServer::create() {
	return _create ? _create() : nullptr;
}

void DTLSServer::register_bindings() {
	ClassDB::bind_native_method("setup", &DTLSServer::setup, Ref<X509Certificate>());
	ClassDB::bind_native_method("take_connection", &DTLSServer::take_connection);
}
